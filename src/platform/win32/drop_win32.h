#pragma once
// Files dropped on a window from the Explorer (WM_DROPFILES): the window is made to accept them
// and its procedure is wrapped so that each drop hands its paths, in the order given, to a
// handler. Paths of any length are read (no fixed buffers).
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovo::platform::win32 {

/// The paths of a drop, in order (UTF-8). The drop handle stays the caller's.
std::vector<std::string> DroppedPaths(HDROP drop);

class Win32DropTarget {
public:
    using Handler = std::function<void(const std::vector<std::string>& paths)>;
    /// Accepts drops on `window` from now on; nothing when the window is invalid.
    static std::unique_ptr<Win32DropTarget> Attach(HWND window, Handler handler);
    ~Win32DropTarget();
    Win32DropTarget(const Win32DropTarget&) = delete;
    Win32DropTarget& operator=(const Win32DropTarget&) = delete;

private:
    Win32DropTarget() = default;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    WNDPROC previous_ = nullptr;
    Handler handler_;
};

}  // namespace tovo::platform::win32
