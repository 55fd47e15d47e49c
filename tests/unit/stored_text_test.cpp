#include "store/stored_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_codec.h"
#include "support/temp_dir.h"

namespace tovo::store {
namespace {

// "中文" in GBK and in UTF-8.
constexpr std::string_view kGbkChinese = "\xD6\xD0\xCE\xC4";
constexpr std::string_view kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87";
// "住院" in GBK: also valid UTF-8 ("סԺ", Hebrew and Armenian letters).
constexpr std::string_view kGbkAmbiguous = "\xD7\xA1\xD4\xBA";

struct Gb2312 {
    std::vector<std::string> all;     // every character, as UTF-8
    std::vector<std::string> level1;  // the 3,755 most common hanzi (rows B0 to D7)
};

// The characters of GB2312 (symbol rows A1 to A9, hanzi rows B0 to F7), decoded from their GBK
// bytes by the system's code page 936.
const Gb2312& Characters() {
    static const Gb2312 chars = [] {
        Gb2312 c;
        for (int lead = 0xA1; lead <= 0xF7; ++lead) {
            if (lead > 0xA9 && lead < 0xB0) continue;  // not part of GB2312
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                if (lead == 0xD7 && trail > 0xF9) continue;  // the end of level 1 is unassigned
                const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
                auto text = sys::GbkToUtf8(std::string_view(bytes, 2));
                // Unassigned places (mapped to private use by some tables) are no characters.
                if (!text || text->starts_with("\xEE") ||
                    (text->starts_with("\xEF") && text->compare("\xEF\xA4\x80") < 0))
                    continue;
                c.all.push_back(*text);
                if (lead >= 0xB0 && lead <= 0xD7) c.level1.push_back(*text);
            }
        }
        return c;
    }();
    return chars;
}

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
        // GBK that is also valid UTF-8 of two-byte sequences only: GBK, as the program wrote it.
        {std::string(kGbkAmbiguous), "住院"},
        {"{\"n\":\"" + std::string(kGbkAmbiguous) + "\"}", "{\"n\":\"住院\"}"},
        // ...so a hand-written UTF-8 file without BOM whose only non-ASCII characters have
        // two-byte forms (here "é") reads as GBK; a three-byte character makes it UTF-8.
        {"caf\xC3\xA9", "caf茅"},
        {"caf\xC3\xA9 \xE4\xB8\xAD", "caf\xC3\xA9 \xE4\xB8\xAD"},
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
    EXPECT_EQ(EncodeStoredText("住院"), kGbkAmbiguous);
    EXPECT_EQ(EncodeStoredText("abc"), "abc");
    // Text whose GBK form would read back as something else goes out as UTF-8 with a BOM: here
    // the GBK bytes would themselves start with a BOM.
    const std::string bomLike = *sys::GbkToUtf8("\xEF\xBB\xBF\xA1");
    EXPECT_EQ(EncodeStoredText(bomLike), "\xEF\xBB\xBF" + bomLike);
    EXPECT_EQ(DecodeStoredText(EncodeStoredText(bomLike)), bomLike);
    // U+1F600 and U+00E9 + Korean have no GBK form: the whole text goes out as UTF-8 with a BOM.
    const std::string outside = "x\xF0\x9F\x98\x80 \xED\x95\x9C " + std::string(kUtf8Chinese);
    const std::string stored = EncodeStoredText(outside);
    EXPECT_EQ(stored, "\xEF\xBB\xBF" + outside);
    EXPECT_EQ(DecodeStoredText(stored), outside);
}

// Every GB2312 character, alone and amid ASCII: a save gives it back, the save is GBK (as the
// original program wrote, so that program can read our files), and the original program's GBK
// file of the same text loads exactly.
TEST(StoredText, EveryGb2312CharacterSurvivesASaveAndLoadsFromGbk) {
    const Gb2312& chars = Characters();
    ASSERT_EQ(chars.level1.size(), 3755u);
    ASSERT_GE(chars.all.size(), 7000u);
    for (const std::string& c : chars.all) {
        for (const std::string& text : {c, "{\"n\":\"" + c + "\"}"}) {
            const std::string stored = EncodeStoredText(text);
            ASSERT_EQ(DecodeStoredText(stored), text);
            ASSERT_EQ(stored, sys::Utf8ToGbk(text)) << text;
            ASSERT_EQ(DecodeStoredText(*sys::Utf8ToGbk(text)), text);
        }
    }
}

// A text of two level-1 hanzi is saved as the original program's GBK and loads back.
void ExpectPairSurvives(const std::string& a, const std::string& b) {
    const std::string text = a + b;
    const std::string stored = EncodeStoredText(text);
    ASSERT_EQ(DecodeStoredText(stored), text);
    ASSERT_EQ(stored, sys::Utf8ToGbk(text)) << text;  // still GBK: the original program's form
}

// Pairs of level-1 hanzi. Only the 682 x 682 pairs of characters whose GBK bytes are valid UTF-8
// have GBK bytes that are valid UTF-8 as a whole (checked for all 3,755 x 3,755 pairs), so only
// they meet the ambiguous case: all of them go through the codec, and every 97th of the others.
TEST(StoredText, PairsOfLevel1HanziSurviveASaveAndLoadFromGbk) {
    const Gb2312& chars = Characters();
    std::vector<std::string> gbk;
    std::vector<std::string> ambiguous;
    for (const std::string& c : chars.level1) {
        gbk.push_back(*sys::Utf8ToGbk(c));
        ASSERT_EQ(gbk.back().size(), 2u);
        if (IsValidUtf8(gbk.back())) ambiguous.push_back(c);
    }
    EXPECT_EQ(ambiguous.size(), 682u);
    for (const std::string& a : ambiguous) {
        for (const std::string& b : ambiguous) ExpectPairSurvives(a, b);
    }
    std::size_t validPairs = 0;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        for (std::size_t j = 0; j < gbk.size(); ++j) {
            const char bytes[] = {gbk[i][0], gbk[i][1], gbk[j][0], gbk[j][1]};
            if (IsValidUtf8(std::string_view(bytes, 4))) {
                ++validPairs;
            } else if ((i * gbk.size() + j) % 97 == 0) {
                ExpectPairSurvives(chars.level1[i], chars.level1[j]);
            }
        }
    }
    EXPECT_EQ(validPairs, ambiguous.size() * ambiguous.size());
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
