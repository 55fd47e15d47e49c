#pragma once
// The program's icon in the desktop's notification area.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/popup_menu_port.h"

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
    /// Whether the desktop has somewhere to show the icon (a notification area or a watcher of
    /// status items). Systems that always have one keep this answer.
    virtual bool HostPresent() const { return true; }
};

}  // namespace tovo::platform
