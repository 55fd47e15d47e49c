#include "platform/win32/popup_menu_win32.h"

#include <cstdint>

#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/wide_win32.h"
#include "platform/window_port.h"

namespace tovo::platform::win32 {

HMENU BuildPopupMenu(const std::vector<MenuEntry>& entries) {
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return nullptr;
    for (const MenuEntry& e : entries) {
        if (e.command == 0) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT flags = MF_STRING | (e.checked ? MF_CHECKED : MF_UNCHECKED);
        ::AppendMenuW(menu, flags, static_cast<UINT_PTR>(e.command), sys::Wide(e.caption).c_str());
    }
    return menu;
}

bool Win32PopupMenus::Track(HWND owner, const std::vector<MenuEntry>& entries,
                            std::function<void(int command)> chosen) {
    if (entries.empty()) return false;
    HMENU menu = BuildPopupMenu(entries);
    if (!menu) return false;
    POINT at{};
    ::GetCursorPos(&at);
    // The owner must be in front, or the menu stays open after a click elsewhere.
    if (owner) ::SetForegroundWindow(owner);
    // The menu's own loop runs inside this call; the command comes back as its result.
    const int command = static_cast<int>(::TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, owner, nullptr));
    ::DestroyMenu(menu);
    if (owner) ::PostMessageW(owner, WM_NULL, 0, 0);  // lets the menu close cleanly
    if (command != 0 && chosen) {
        // Carried out after the menu has gone, from the UI thread's own loop.
        if (!PostToUiThread([chosen, command] { chosen(command); })) chosen(command);
    }
    return true;
}

bool Win32PopupMenus::ShowAtPointer(HostWindow& owner, const std::vector<MenuEntry>& entries,
                                    std::function<void(int command)> chosen) {
    HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner.NativeId()));
    if (!::IsWindow(hwnd)) hwnd = fallbackOwner_;
    return Track(hwnd, entries, std::move(chosen));
}

void Win32PopupMenus::Popup(const std::vector<MenuEntry>& entries,
                            std::function<void(int command)> chosen) {
    Track(fallbackOwner_, entries, std::move(chosen));
}

}  // namespace tovo::platform::win32
