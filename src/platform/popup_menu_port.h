#pragma once
// Native popup menus: a list of entries shown at the mouse pointer over a window; the chosen
// entry's command number comes back once the user has picked it.
#include <functional>
#include <string>
#include <vector>

namespace tovo::platform {

class HostWindow;

/// One entry of a popup menu. Command 0 is a separator. The caption may mark its access key
/// with "&" ("复制(&C)"); "&&" stands for a literal "&".
struct MenuEntry {
    int command = 0;
    std::string caption;
    bool checked = false;  ///< shown with a check mark
    bool operator==(const MenuEntry&) const = default;
};

class PopupMenuPort {
public:
    virtual ~PopupMenuPort() = default;
    /// Brings `owner` to the front and shows the menu at the pointer. Returns at once; `chosen`
    /// is called later (on the UI thread) with the picked command, and never when the menu is
    /// dismissed. Returns false when no menu could be shown.
    virtual bool ShowAtPointer(HostWindow& owner, const std::vector<MenuEntry>& entries,
                               std::function<void(int command)> chosen) = 0;
    /// Shows the menu at the pointer without an owner window (the tray icon's menu); `chosen`
    /// as above.
    virtual void Popup(const std::vector<MenuEntry>& entries,
                       std::function<void(int command)> chosen) = 0;
};

}  // namespace tovo::platform
