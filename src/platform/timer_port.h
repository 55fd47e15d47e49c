#pragma once
// Window timers on the UI thread (the launcher panel's and the settings window's).
#include <functional>

namespace tovo::platform {

/// Timers identified by a number of the caller's choosing. Callbacks run on the UI thread, between
/// other events, never inside a bridge call; a timer fires again every `intervalMs` until killed.
class TimerPort {
public:
    virtual ~TimerPort() = default;
    /// Arms timer `id`; arming a running id replaces it, so its period starts again. Returns false
    /// when the timer could not be created.
    virtual bool Arm(unsigned id, unsigned intervalMs, std::function<void()> onFire) = 0;
    /// Stops timer `id`; an id that is not armed is no error.
    virtual void Kill(unsigned id) = 0;
};

}  // namespace tovo::platform
