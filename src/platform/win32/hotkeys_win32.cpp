#include "platform/win32/hotkeys_win32.h"

#include "desktop/hotkey_text.h"

namespace tovo::platform::win32 {

Win32Hotkeys::~Win32Hotkeys() {
    for (int id : ids_) ::UnregisterHotKey(window_, id);
}

HotkeyGrab Win32Hotkeys::Register(int id, unsigned modifiers, unsigned keyCode) {
    Unregister(id);
    if (keyCode == 0 || keyCode > 0xFE) return HotkeyGrab::NoKey;
    const UINT mods = modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    if (!::RegisterHotKey(window_, id, mods, keyCode)) return HotkeyGrab::Taken;
    ids_.insert(id);
    return HotkeyGrab::Registered;
}

void Win32Hotkeys::Unregister(int id) {
    if (ids_.erase(id)) ::UnregisterHotKey(window_, id);
}

bool Win32Hotkeys::OnHotkeyMessage(WPARAM id) {
    const int n = static_cast<int>(id);
    if (!ids_.count(n)) return false;
    if (handler_) handler_(n);
    return true;
}

unsigned HeldModifiers() {
    // The state as of the key message being handled, or held right now.
    auto held = [](int key) {
        return (::GetKeyState(key) & 0x8000) != 0 || (::GetAsyncKeyState(key) & 0x8000) != 0;
    };
    unsigned m = 0;
    if (held(VK_CONTROL)) m |= desktop::kModCtrl;
    if (held(VK_SHIFT)) m |= desktop::kModShift;
    if (held(VK_MENU)) m |= desktop::kModAlt;
    if (held(VK_LWIN) || held(VK_RWIN)) m |= desktop::kModWin;
    return m;
}

}  // namespace tovo::platform::win32
