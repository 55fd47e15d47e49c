#pragma once
// Facts of the desktop the panel's visibility rules read: the pointer and the window in front.
#include <optional>

namespace tovo::platform {

struct PointerPosition {
    int x = 0;
    int y = 0;
};

class ScreenPort {
public:
    virtual ~ScreenPort() = default;
    /// The pointer in screen pixels; nothing when it cannot be read.
    virtual std::optional<PointerPosition> Pointer() const = 0;
    /// True when the active window, other than the program's own, fills its monitor (it says so,
    /// or covers it whole) and is not the desktop.
    virtual bool FrontWindowFullScreen() const = 0;
};

}  // namespace tovo::platform
