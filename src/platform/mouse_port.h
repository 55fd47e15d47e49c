#pragma once
// The mouse triggers of the desktop: a button pressed anywhere on the screen, or a double click on
// the task list, toggles the panel. The adapter watches the buttons (a passive grab, a low-level
// hook) and applies the core's decisions; the words both sides need are defined here.
#include <functional>

namespace tovo::platform {

/// What lies under the pointer when a button goes down or up.
enum class PointerOver { Desktop, TaskList, OwnWindow, Other };

/// The switches the triggers read.
struct MouseTriggerSettings {
    bool hotKeyEnable = false;    ///< mouseHotKeyEnable
    bool toggleAnywhere = false;  ///< mouseMiddleTogglePanel
    bool desktopShow = false;     ///< mouseMiddleDesktopShow
    bool taskListDouble = false;  ///< dblclickShowTask
    int mouseHotKey = 519;
};

class MouseTriggerPort {
public:
    virtual ~MouseTriggerPort() = default;
    /// `toggle` is called for each trigger, `quiet` asked for a click that would count (true keeps
    /// the triggers quiet). Both may be called on a thread of the adapter. Set once, before Start.
    virtual void SetHandlers(std::function<void()> toggle, std::function<bool()> quiet) = 0;
    /// The settings the triggers follow from now on (UI thread, at every apply of the settings).
    virtual void Apply(const MouseTriggerSettings& settings) = 0;
    /// Starts watching the buttons where that needs a start of its own (once; later calls return
    /// the first result). Returns 0, or the system's error code when the watch could not start.
    virtual unsigned long Start() = 0;
};

}  // namespace tovo::platform
