#pragma once
// Popup menus on Windows: a menu built from the entries, tracked at the cursor with an owner window
// in front (so a click elsewhere closes it); the chosen command is handed on afterwards.
#include <windows.h>

#include "platform/popup_menu_port.h"

namespace tovo::platform::win32 {

/// A popup menu of `entries`: command 0 a separator, captions with their "&" access keys, check
/// marks. The caller destroys it; null when the system refuses.
HMENU BuildPopupMenu(const std::vector<MenuEntry>& entries);

class Win32PopupMenus final : public PopupMenuPort {
public:
    /// `fallbackOwner` owns the menus shown without an owner (the tray menu).
    explicit Win32PopupMenus(HWND fallbackOwner) : fallbackOwner_(fallbackOwner) {}
    bool ShowAtPointer(HostWindow& owner, const std::vector<MenuEntry>& entries,
                       std::function<void(int command)> chosen) override;
    void Popup(const std::vector<MenuEntry>& entries,
               std::function<void(int command)> chosen) override;

    /// Shows the menu at the cursor with `owner` in front; false when it could not be shown.
    static bool Track(HWND owner, const std::vector<MenuEntry>& entries,
                      std::function<void(int command)> chosen);

private:
    HWND fallbackOwner_;
};

}  // namespace tovo::platform::win32
