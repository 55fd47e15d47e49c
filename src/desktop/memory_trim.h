#pragma once
// Giving memory back while the panel is hidden: at once when it is hidden, then every
// kTrimIntervalMs until it is shown again (with `enableActiveMemoryManagement` on).
#include <functional>

#include "platform/timer_port.h"

namespace tovo::desktop {

inline constexpr unsigned kTrimTimerId = 7201;
inline constexpr unsigned kTrimIntervalMs = 10000;

class MemoryTrim {
public:
    /// `trim` gives memory back (the process's heap, the web engine's caches).
    MemoryTrim(platform::TimerPort& timers, std::function<void()> trim)
        : timers_(timers), trim_(std::move(trim)) {}

    /// Arms the timer and trims at once while the panel is hidden and trimming is on; otherwise
    /// stops the timer.
    void Reevaluate(bool panelVisible, bool enabled);

private:
    platform::TimerPort& timers_;
    std::function<void()> trim_;
};

}  // namespace tovo::desktop
