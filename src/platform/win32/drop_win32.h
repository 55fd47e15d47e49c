#pragma once
// Things dropped on a window: files and folders from the Explorer, links from a browser. The window
// takes OLE drags (files as CF_HDROP, links as "UniformResourceLocatorW" with the title the browser
// gives in "FileGroupDescriptorW"), never as a move, and none while a modal dialog has disabled it;
// drops sent the older way (WM_DROPFILES) are taken too. Each drop hands its entries, in the order
// given, to a handler. Paths of any length are read (no fixed buffers).
#include <windows.h>
#include <shellapi.h>
#include <oleidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dropped_entry.h"

namespace tovo::platform::win32 {

/// The paths of a drop, in order (UTF-8). The drop handle stays the caller's.
std::vector<std::string> DroppedPaths(HDROP drop);

/// What a drag carries: its files, or else its link with the link's title; empty when it carries
/// neither.
std::vector<DroppedEntry> DroppedEntries(IDataObject* data);

class Win32DropTarget {
public:
    using Handler = std::function<void(const std::vector<DroppedEntry>& entries)>;
    /// Accepts drops on `window` from now on; nothing when the window is invalid or already has a
    /// target. Call on the window's thread.
    static std::unique_ptr<Win32DropTarget> Attach(HWND window, Handler handler);
    ~Win32DropTarget();
    Win32DropTarget(const Win32DropTarget&) = delete;
    Win32DropTarget& operator=(const Win32DropTarget&) = delete;

    /// The OLE drop target registered for the window; null when OLE drags could not be taken.
    IDropTarget* ole() const { return ole_; }

private:
    Win32DropTarget() = default;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    WNDPROC previous_ = nullptr;
    Handler handler_;
    IDropTarget* ole_ = nullptr;
    bool oleStarted_ = false;
};

}  // namespace tovo::platform::win32
