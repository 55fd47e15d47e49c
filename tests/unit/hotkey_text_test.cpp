#include "desktop/hotkey_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace tovo::desktop {
namespace {

TEST(HotKeyText, ParsesTexts) {
    struct Case {
        std::string text;
        unsigned modifiers;
        unsigned keyCode;
    } cases[] = {
        {"Alt+Space", kModAlt, 32},
        {"ctrl+alt+x", kModCtrl | kModAlt, 88},
        {"Alt+Ctrl+X", kModCtrl | kModAlt, 88},
        {"Shift+Alt+F5", kModShift | kModAlt, 116},
        {"WIN+cTrL+sHiFt+aLt+Z", kModWin | kModCtrl | kModShift | kModAlt, 90},
        {"Win+D", kModWin, 68},
        {"F12", 0, 123},
        {"Ctrl+Num+", kModCtrl, 107},  // the trailing "+" belongs to the key name
        {"Alt+Num-", kModAlt, 109},
        {"Ctrl+D5", kModCtrl, 53},
        {"Ctrl+5", kModCtrl, 0},  // main-block digits are named D0..D9
        {"Ctrl+\\", kModCtrl, 220},
        {"Shift+'", kModShift, 222},
        {"Alt+Alt+A", kModAlt, 65},  // repeated prefix counts once
        {"A+Alt+", kModAlt, 0},      // "a+" is left over, which names no key
        {"Ctrl + A", 0, 0},          // spaces: nothing matches
        {"Alt+", kModAlt, 0},        // empty key name
        {"", 0, 0},
        {"Escape", 0, 0},
        {"Ctrl+Delete", kModCtrl, 0},
        {"F13", 0, 0},
        {"Num*Num*", 0, 0},              // exactly one key name
        {"Ctrl+\xC3\x84", kModCtrl, 0},  // non-ASCII never matches a letter
    };
    for (const auto& c : cases) {
        const HotKey key = ParseHotKey(c.text);
        EXPECT_EQ(key.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(key.keyCode, c.keyCode) << c.text;
    }
}

TEST(HotKeyText, FormatsKeyPresses) {
    struct Case {
        unsigned keyCode;
        unsigned modifiers;
        std::string text;
    } cases[] = {
        {49, kModCtrl | kModShift, "Ctrl+Shift+D1"},
        {65, kModAlt | kModShift | kModCtrl | kModWin, "Win+Ctrl+Shift+Alt+A"},
        {32, kModAlt, "Alt+Space"},
        {103, 0, "Num7"},
        {222, 0, "'"},
        {192, kModCtrl, "Ctrl+~"},
        {116, kModShift | kModAlt, "Shift+Alt+F5"},
        {17, kModCtrl, ""},  // Ctrl on its own
        {27, 0, ""},         // Escape
        {46, kModCtrl, ""},  // Delete
        {108, 0, ""},        // keypad separator
        {124, 0, ""},        // F13
        {0, kModAlt, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatHotKey(c.keyCode, c.modifiers), c.text) << c.keyCode;
}

TEST(HotKeyText, EveryNamedKeyRoundTripsWithEveryModifierSet) {
    const auto keys = HotKeyNames();
    ASSERT_EQ(keys.size(), 82u);
    std::set<unsigned> codes;
    std::set<std::string> names;
    for (const auto& key : keys) {
        ASSERT_TRUE(codes.insert(key.keyCode).second) << key.keyCode;
        ASSERT_TRUE(names.insert(std::string(key.name)).second) << key.name;
        EXPECT_EQ(HotKeyNameOf(key.keyCode), key.name);
        for (unsigned mods = 0; mods < 16; ++mods) {
            const std::string text = FormatHotKey(key.keyCode, mods);
            ASSERT_FALSE(text.empty()) << key.name;
            const HotKey parsed = ParseHotKey(text);
            EXPECT_EQ(parsed.keyCode, key.keyCode) << text;
            EXPECT_EQ(parsed.modifiers, mods) << text;
        }
        std::string lower(key.name);
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(ParseHotKey("shift+" + lower).keyCode, key.keyCode) << lower;
    }
    // Spot checks that the table carries the right codes, not only consistent ones.
    EXPECT_EQ(HotKeyNameOf(8), "Backspace");
    EXPECT_EQ(HotKeyNameOf(57), "D9");
    EXPECT_EQ(HotKeyNameOf(105), "Num9");
    EXPECT_EQ(HotKeyNameOf(111), "Num/");
    EXPECT_EQ(HotKeyNameOf(186), ";");
    EXPECT_EQ(HotKeyNameOf(191), "/");
    EXPECT_EQ(HotKeyNameOf(221), "]");
}

TEST(HotKeyText, KeysWithoutNameFormatEmpty) {
    const auto keys = HotKeyNames();
    for (unsigned code = 0; code < 256; ++code) {
        bool named = false;
        for (const auto& key : keys) named = named || key.keyCode == code;
        if (!named) {
            EXPECT_EQ(FormatHotKey(code, kModCtrl), "") << code;
        }
    }
}

}  // namespace
}  // namespace tovo::desktop
