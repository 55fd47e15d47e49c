#pragma once
// The UI thread's helpers: window timers, hand-over of tasks from other threads, and detached
// worker threads.
#include <windows.h>

#include <functional>
#include <map>

#include "platform/timer_port.h"
#include "platform/worker_threads.h"

namespace tovo::platform::win32 {

/// Creates the hidden window that runs posted tasks; call once on the UI thread before Post.
bool InitUiThread();

/// Runs `task` on the UI thread (at its next message), from any thread. False when the UI thread
/// is not set up or the task could not be queued (it is then dropped).
bool PostToUiThread(std::function<void()> task);

/// Timers on a hidden window of the UI thread.
class Win32Timers final : public TimerPort {
public:
    Win32Timers();
    ~Win32Timers() override;
    Win32Timers(const Win32Timers&) = delete;
    Win32Timers& operator=(const Win32Timers&) = delete;

    bool Arm(unsigned id, unsigned intervalMs, std::function<void()> onFire) override;
    void Kill(unsigned id) override;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    std::map<unsigned, std::function<void()>> timers_;
};

class Win32WorkerThreads final : public WorkerThreads {
public:
    bool Start(std::function<void()> work) override;
};

}  // namespace tovo::platform::win32
