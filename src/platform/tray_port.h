#pragma once
// The program's icon in the desktop's notification area, and the native popup menus (the tray
// menu, the menu of the pages' text fields).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::platform {

/// What the user does with the tray icon.
struct TrayHandlers {
    std::function<void()> activate;  ///< primary click
    std::function<void()> menu;      ///< secondary click: the tray menu is wanted
    std::function<void()> hover;     ///< the cursor is over the icon (where the tray tells)
};

class TrayPort {
public:
    virtual ~TrayPort() = default;
    /// Shows the icon with the given PNG image and tooltip, or swaps the image of the icon shown.
    virtual void Show(std::string_view png, const std::string& tooltip) = 0;
    /// Takes the icon away; without one it does nothing.
    virtual void Remove() = 0;
    virtual void SetHandlers(TrayHandlers handlers) = 0;
};

/// One entry of a popup menu; id 0 is a separator.
struct MenuEntry {
    int id = 0;
    std::string label;  ///< "&" marks the access key ("撤销(&U)")
    bool checked = false;
    bool operator==(const MenuEntry&) const = default;
};

class PopupMenuPort {
public:
    virtual ~PopupMenuPort() = default;
    /// Shows the menu at the cursor; `chosen` later receives the id of the entry picked (never
    /// when the menu is dismissed).
    virtual void Popup(const std::vector<MenuEntry>& entries,
                       std::function<void(int id)> chosen) = 0;
};

}  // namespace tovo::platform
