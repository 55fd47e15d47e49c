#pragma once
// The life of the process on Windows: the working set emptied, and the end of the session, which
// reaches top-level windows only and may end the process as soon as they have answered.
#include <windows.h>

#include <functional>

#include "platform/process_port.h"

namespace tovo::platform::win32 {

class Win32Process final : public ProcessPort {
public:
    Win32Process() = default;
    ~Win32Process() override;
    Win32Process(const Win32Process&) = delete;
    Win32Process& operator=(const Win32Process&) = delete;

    void ReleaseMemory() override;
    /// A hidden window of our own calls `saveNow` when the session ends, synchronously; `quit` is
    /// not needed (no other end request reaches a window program).
    void WatchEnd(std::function<void()> quit, std::function<void()> saveNow) override;

private:
    static LRESULT CALLBACK SessionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
    std::function<void()> saveNow_;
};

}  // namespace tovo::platform::win32
