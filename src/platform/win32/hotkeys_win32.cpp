#include "platform/win32/hotkeys_win32.h"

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

namespace {

Win32KeyboardGrab* g_grab = nullptr;  // the grab holding the hook (its procedure has no context)

// The modifier flag of a key of the low-level hook (which names the left and right keys), or 0.
unsigned ModifierOf(DWORD vk) {
    switch (vk) {
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: return kModCtrl;
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: return kModShift;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: return kModAlt;
        case VK_LWIN:
        case VK_RWIN: return kModWin;
        default: return 0;
    }
}

}  // namespace

bool Win32KeyboardGrab::Grab() {
    if (hook_) return true;
    if (g_grab) return false;  // another grab holds the keyboard
    modifiers_ = HeldModifiers();
    g_grab = this;
    hook_ = ::SetWindowsHookExW(WH_KEYBOARD_LL, &Win32KeyboardGrab::Proc,
                                ::GetModuleHandleW(nullptr), 0);
    if (!hook_) g_grab = nullptr;
    return hook_ != nullptr;
}

void Win32KeyboardGrab::Release() {
    if (!hook_) return;
    ::UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    if (g_grab == this) g_grab = nullptr;
}

LRESULT CALLBACK Win32KeyboardGrab::Proc(int code, WPARAM wParam, LPARAM lParam) {
    Win32KeyboardGrab* self = g_grab;
    if (code != HC_ACTION || !self) return ::CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    if (const unsigned flag = ModifierOf(key->vkCode)) {
        if (down)
            self->modifiers_ |= flag;
        else
            self->modifiers_ &= ~flag;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    if (!down) return ::CallNextHookEx(nullptr, code, wParam, lParam);
    if (self->keyDown_) self->keyDown_(key->vkCode, self->modifiers_);
    return 1;  // taken: neither another program's hotkey nor the window sees it
}

unsigned HeldModifiers() {
    // The state as of the key message being handled, or held right now.
    auto held = [](int key) {
        return (::GetKeyState(key) & 0x8000) != 0 || (::GetAsyncKeyState(key) & 0x8000) != 0;
    };
    unsigned m = 0;
    if (held(VK_CONTROL)) m |= kModCtrl;
    if (held(VK_SHIFT)) m |= kModShift;
    if (held(VK_MENU)) m |= kModAlt;
    if (held(VK_LWIN) || held(VK_RWIN)) m |= kModWin;
    return m;
}

}  // namespace tovo::platform::win32
