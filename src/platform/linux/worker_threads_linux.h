#pragma once
// Worker threads (POSIX threads, detached) and hand-over of tasks to the toolkit's thread (the
// default GLib main context).
#include <functional>

#include "platform/worker_threads.h"

namespace tovo::platform::linux_os {

class PosixWorkerThreads final : public platform::WorkerThreads {
public:
    bool Start(std::function<void()> work) override;
};

/// Runs `task` on the thread that runs the default GLib main context: at once when called there,
/// otherwise on its next iteration. Never blocks the caller.
void PostToUiThread(std::function<void()> task);

/// Runs `task` on that thread's next iteration, after the event being handled, even when called
/// there. Never blocks the caller.
void PostLaterToUiThread(std::function<void()> task);

}  // namespace tovo::platform::linux_os
