#pragma once
// What the life of the process asks of the system beyond windows: giving memory back while the
// panel is hidden, and hearing that the program is asked to end.
#include <functional>

namespace tovo::platform {

class ProcessPort {
public:
    virtual ~ProcessPort() = default;
    /// Gives unused memory of the process back to the system (the heap, the working set).
    virtual void ReleaseMemory() = 0;
    /// `quit` is called when the system asks the program to end and waits for it (termination
    /// signals); `saveNow` when the session ends and the program may be ended as soon as it
    /// returns (the files must be written before). Both on the UI thread. Set once.
    virtual void WatchEnd(std::function<void()> quit, std::function<void()> saveNow) = 0;
};

}  // namespace tovo::platform
