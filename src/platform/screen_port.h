#pragma once
// Facts of the desktop the panel's visibility rules read: the pointer and the window in front.
#include <functional>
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
    /// Reads the pointer every `intervalMs` away from the UI thread and calls `moved` on the UI
    /// thread after it moved, so a still pointer costs the UI nothing. Returns false when the
    /// adapter cannot watch; the caller then polls with its own timer.
    virtual bool WatchPointer(unsigned intervalMs, std::function<void()> moved) {
        (void)intervalMs;
        (void)moved;
        return false;
    }
    virtual void StopWatchingPointer() {}
};

}  // namespace tovo::platform
