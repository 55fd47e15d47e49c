#include "store/stored_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace tovo::store {
namespace {

// "中文" in GBK and in UTF-8.
constexpr std::string_view kGbkChinese = "\xD6\xD0\xCE\xC4";
constexpr std::string_view kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(StoredText, DecodesEachStoredForm) {
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {std::string(kGbkChinese), std::string(kUtf8Chinese)},
        {std::string(kUtf8Chinese), std::string(kUtf8Chinese)},
        {"\xEF\xBB\xBF" + std::string(kUtf8Chinese), std::string(kUtf8Chinese)},
        // Neither UTF-8 nor GBK: invalid bytes become U+FFFD instead of vanishing the whole text.
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeStoredText(c.bytes), c.text) << c.bytes;
}

TEST(StoredText, WritesGbkWhenEveryCharacterFitsElseUtf8WithBom) {
    EXPECT_EQ(EncodeStoredText(kUtf8Chinese), kGbkChinese);
    EXPECT_EQ(EncodeStoredText("abc"), "abc");
    // U+1F600 and U+00E9 + Korean have no GBK form: the whole text goes out as UTF-8 with a BOM.
    const std::string outside = "x\xF0\x9F\x98\x80 \xED\x95\x9C " + std::string(kUtf8Chinese);
    const std::string stored = EncodeStoredText(outside);
    EXPECT_EQ(stored, "\xEF\xBB\xBF" + outside);
    EXPECT_EQ(DecodeStoredText(stored), outside);
}

TEST(StoredText, RoundTripsThroughAFile) {
    test::TempDir dir;
    const std::string path = dir.path() + "text.txt";
    for (std::string text : {std::string(kUtf8Chinese), std::string("\xF0\x9F\x98\x80 emoji")}) {
        ASSERT_TRUE(sys::WriteFileAtomic(path, EncodeStoredText(text)));
        auto bytes = sys::ReadFile(path);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(DecodeStoredText(*bytes), text);
    }
}

TEST(StoredText, Utf8Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"\xE4\xB8\xAD", true},
        {"\xC0\x80", false},          // overlong NUL
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE4\xB8", false},          // truncated
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
}

}  // namespace
}  // namespace tovo::store
