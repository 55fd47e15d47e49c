#pragma once
// "mini" for a program started as a process: X11 has no way to start a program minimised, so the
// first top-level window that the process shows (found by its _NET_WM_PID among the window
// manager's clients) is minimised as soon as it appears, within a few seconds of the start.

namespace tovo::platform::linux_os {

/// How long after the start the first window is looked for.
inline constexpr unsigned kStartMinimizedMs = 5000;

/// Watches the default X display (on the main loop's thread, from any thread) for the first window
/// of process `pid` and asks the window manager to minimise it. Returns at once; false when there
/// is no X11 display to watch (nothing happens then).
bool MinimizeFirstWindow(long pid);

}  // namespace tovo::platform::linux_os
