#pragma once
// The life of the process on Linux: the heap trimmed back to the system, and the termination
// signals (the session ending, a service manager, Ctrl+C) turned into a quit.
#include <glib.h>

#include <functional>
#include <vector>

#include "platform/process_port.h"

namespace tovo::platform::linux_os {

class LinuxProcess final : public ProcessPort {
public:
    ~LinuxProcess() override;
    void ReleaseMemory() override;
    /// SIGTERM, SIGHUP and SIGINT close every open box (EndModalLoops) and call `quit` from
    /// whichever loop runs; `saveNow` is not needed (the session's end arrives as one of those
    /// signals).
    void WatchEnd(std::function<void()> quit, std::function<void()> saveNow) override;

private:
    std::function<void()> quit_;
    std::vector<guint> sources_;
};

}  // namespace tovo::platform::linux_os
