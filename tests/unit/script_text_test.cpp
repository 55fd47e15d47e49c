#include "webhost/script_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tovo::webhost {
namespace {

TEST(ScriptText, EscapesTheByteTable) {
    struct Case {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"Alt+Space", "Alt+Space"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"it's \"quoted\"", "it\\'s \\\"quoted\\\""},
        {"C:\\Program Files\\a.exe", "C:\\\\Program Files\\\\a.exe"},
        {"Ctrl+\\", "Ctrl+\\\\"},
        {"\\'", "\\\\\\'"},  // a backslash before a quote must not end up escaping it
        // Multi-byte characters pass through byte for byte ("中文", "ä", an emoji).
        {"\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA4 \xF0\x9F\x98\x80",
         "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA4 \xF0\x9F\x98\x80"},
        // Line and paragraph separators would end the literal in older engines.
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\\u2028b\\u2029"},
        {"\xE2\x80\xA6 \xE2\x80",
         "\xE2\x80\xA6 \xE2\x80"},  // "…" and a cut-off sequence: unchanged
        {"\v", "\v"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeScriptText(c.text), c.escaped) << c.text;
}

TEST(ScriptText, EveryByteOutsideTheTableIsCopied) {
    const std::string escaped = "\b\t\n\f\r\"'\\";
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (escaped.find(c) != std::string::npos) continue;
        EXPECT_EQ(EscapeScriptText(std::string(1, c)), std::string(1, c)) << b;
    }
}

}  // namespace
}  // namespace tovo::webhost
