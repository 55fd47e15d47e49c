// The key table of the X11 hotkeys: every key of the hotkey texts has a keysym, and the way back.
#include "platform/linux/hotkeys_linux.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "desktop/hotkey_text.h"
#include "platform/linux/hotkeys_portal_linux.h"

namespace tovo::platform::linux_os {
namespace {

TEST(X11Hotkeys, EveryNamedKeyHasAKeysymAndComesBack) {
    for (const desktop::HotKeyName& k : desktop::HotKeyNames()) {
        SCOPED_TRACE(std::string(k.name));
        unsigned long keysym = KeysymForVirtualKey(k.keyCode);
        EXPECT_NE(keysym, 0u);
        EXPECT_EQ(VirtualKeyForKeysym(keysym), k.keyCode);
    }
    // Codes without a name are refused.
    for (unsigned code : {0u, 27u, 46u, 36u, 124u, 16u, 17u, 18u, 91u, 255u, 100000u})
        EXPECT_EQ(KeysymForVirtualKey(code), 0u) << code;
    // Keys read back whatever their shifted form.
    EXPECT_EQ(VirtualKeyForKeysym(XK_A), 65u);
    EXPECT_EQ(VirtualKeyForKeysym(XK_KP_Enter), 13u);
    EXPECT_EQ(VirtualKeyForKeysym(XK_asciitilde), 192u);
    EXPECT_EQ(VirtualKeyForKeysym(XK_Escape), 0u);
    EXPECT_EQ(VirtualKeyForKeysym(XK_KP_Home), 0u);  // keypad 7 with Num Lock off
}

TEST(PortalShortcuts, TriggerTexts) {
    struct Case {
        const char* hotKey;
        const char* trigger;
    } cases[] = {
        {"Alt+Space", "ALT+space"},        {"Ctrl+Alt+T", "CTRL+ALT+t"},
        {"Win+Shift+F5", "SHIFT+LOGO+F5"}, {"Ctrl+Num7", "CTRL+KP_7"},
        {"Ctrl+'", "CTRL+apostrophe"},     {"Ctrl+5", ""},
    };
    for (const Case& c : cases) {
        desktop::HotKey k = desktop::ParseHotKey(c.hotKey);
        EXPECT_EQ(PortalTrigger(k.modifiers, k.keyCode), c.trigger) << c.hotKey;
    }
}

}  // namespace
}  // namespace tovo::platform::linux_os
