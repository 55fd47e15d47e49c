#include "shell/ini_file.h"

#include <gtest/gtest.h>

namespace tovo {
namespace {

using shell::FindIniValue;
using shell::SetIniValue;

TEST(IniFile, ReadsFollowTheProfileRules) {
    struct Case {
        const char* what;
        std::string_view text;
        std::optional<std::string> value;  // of key "HotKey" in section "cfg"
    } cases[] = {
        {"plain", "[cfg]\nHotKey=Ctrl+A\n", "Ctrl+A"},
        {"CR LF and no final line feed", "[cfg]\r\nHotKey=Ctrl+A\r\nx=1", "Ctrl+A"},
        {"names ignore case", "[CFG]\nhotkey=Ctrl+A\n", "Ctrl+A"},
        {"blanks around names and value", "  [ cfg ]  \n\t HotKey \t=  Ctrl+A \t\r\n", "Ctrl+A"},
        {"one pair of quotes removed", "[cfg]\nHotKey=\" Ctrl+A \"\n", " Ctrl+A "},
        {"single quotes too", "[cfg]\nHotKey='x'\n", "x"},
        {"unmatched quotes kept", "[cfg]\nHotKey=\"x'\n", "\"x'"},
        {"a lone quote kept", "[cfg]\nHotKey=\"\n", "\""},
        {"empty value", "[cfg]\nHotKey=\n", ""},
        {"value holding =", "[cfg]\nHotKey=a=b\n", "a=b"},
        {"first occurrence wins", "[cfg]\nHotKey=one\nHotKey=two\n", "one"},
        {"first across repeated sections",
         "[cfg]\nx=1\n[o]\n[cfg]\nHotKey=two\n[cfg]\nHotKey=three", "two"},
        {"line without = holds no value", "[cfg]\nHotKey\nHotKey=later\n", "later"},
        {"other section", "[other]\nHotKey=x\n", std::nullopt},
        {"before any section", "HotKey=x\n[cfg]\n", std::nullopt},
        {"header without ]", "[cfg\nHotKey=x\n", std::nullopt},
        {"commented out", "[cfg]\n;HotKey=x\n", std::nullopt},
        {"empty text", "", std::nullopt},
        {"section only", "[cfg]", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindIniValue(c.text, "cfg", "HotKey"), c.value) << c.what;
        // The one-pass index answers the same.
        EXPECT_EQ(shell::IniSection::Parse(c.text, "cfg").Find("hotKEY"), c.value) << c.what;
    }
}

TEST(IniFile, WriteTouchesOnlyTheKeysLine) {
    struct Case {
        const char* what;
        std::string_view before;
        std::string_view key;
        std::string_view value;
        std::string_view after;
    } cases[] = {
        {"new file", "", "HotKey", "Ctrl+A", "[cfg]\r\nHotKey=Ctrl+A\r\n"},
        {"replaced in place, spelling and CR kept",
         "; top\r\n[other]\r\nHotKey=keep\r\n[CFG]\r\n  hotkey = old \r\nwinTop=1\r\n", "HotKey",
         "new", "; top\r\n[other]\r\nHotKey=keep\r\n[CFG]\r\n  hotkey=new\r\nwinTop=1\r\n"},
        {"only the first duplicate replaced", "[cfg]\nk=1\nk=2\n", "k", "3", "[cfg]\nk=3\nk=2\n"},
        {"added after the section's last entry", "[cfg]\na=1\n\n[x]\nb=2\n", "k", "v",
         "[cfg]\na=1\nk=v\n\n[x]\nb=2\n"},
        {"added to the first of repeated sections", "[cfg]\na=1\n[cfg]\nb=2\n", "k", "v",
         "[cfg]\na=1\nk=v\n[cfg]\nb=2\n"},
        {"added under a bare header at the end", "[x]\ny=1\n[cfg]", "k", "v",
         "[x]\ny=1\n[cfg]\nk=v\n"},
        {"added under a last line with no line feed", "[cfg]\na=1", "k", "v", "[cfg]\na=1\nk=v\n"},
        {"section added, LF file", "[x]\ny=1\n", "k", "v", "[x]\ny=1\n\n[cfg]\nk=v\n"},
        {"section added after a line without line feed", "[x]\r\ny=1", "k", "v",
         "[x]\r\ny=1\r\n\r\n[cfg]\r\nk=v\r\n"},
        {"value with blanks quoted", "", "k", " 1", "[cfg]\r\nk=\" 1\"\r\n"},
        {"quoted value quoted again", "", "k", "\"q\"", "[cfg]\r\nk=\"\"q\"\"\r\n"},
        {"value with CR at the end quoted", "", "k", "a\r", "[cfg]\r\nk=\"a\r\"\r\n"},
        {"empty value", "", "k", "", "[cfg]\r\nk=\r\n"},
    };
    for (const auto& c : cases) {
        auto out = SetIniValue(c.before, "cfg", c.key, c.value);
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(*out, c.after) << c.what;
        EXPECT_EQ(FindIniValue(*out, "cfg", c.key), std::string(c.value)) << c.what;
    }
}

TEST(IniFile, RefusesWhatWouldBreakTheFile) {
    const std::string_view keys[] = {"", "a=b", "x\nHotKey", "x\r", " x", "x ", "[x", "a\tb"};
    for (auto key : keys) {
        EXPECT_FALSE(shell::IsStorableIniKey(key)) << key;
        EXPECT_FALSE(SetIniValue("[cfg]\n", "cfg", key, "v")) << key;
    }
    EXPECT_FALSE(SetIniValue("", "cfg", "k", "two\nlines"));
    EXPECT_FALSE(SetIniValue("", "c]fg", "k", "v"));
    EXPECT_FALSE(SetIniValue("", "", "k", "v"));
    EXPECT_TRUE(shell::IsStorableIniKey("lastCheckUpdateTime"));
    EXPECT_TRUE(shell::IsStorableIniKey("键 名"));
}

}  // namespace
}  // namespace tovo
