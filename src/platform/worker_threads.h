#pragma once
// Detached worker threads for work that must not block the UI thread.
#include <functional>

namespace tovo::platform {

class WorkerThreads {
public:
    virtual ~WorkerThreads() = default;
    /// Runs `work` on a new thread that nobody joins. False when no thread could be created (the
    /// work is then not run).
    virtual bool Start(std::function<void()> work) = 0;
};

}  // namespace tovo::platform
