#pragma once
// Window timers on the GLib main loop.
#include <functional>
#include <map>
#include <memory>

#include "platform/timer_port.h"

namespace tovo::platform::linux_os {

class GlibTimers final : public TimerPort {
public:
    GlibTimers() = default;
    /// Removes every timer still armed.
    ~GlibTimers() override;
    GlibTimers(const GlibTimers&) = delete;
    GlibTimers& operator=(const GlibTimers&) = delete;

    bool Arm(unsigned id, unsigned intervalMs, std::function<void()> onFire) override;
    void Kill(unsigned id) override;

private:
    struct Timer {
        unsigned source = 0;  // GLib source id
        std::function<void()> onFire;
    };
    std::map<unsigned, std::unique_ptr<Timer>> timers_;
};

}  // namespace tovo::platform::linux_os
