#pragma once
// The mouse triggers of the desktop: a button pressed anywhere on the screen, or a double click on
// the task list, toggles the panel. The adapter watches the buttons (a passive grab, a low-level
// hook) and asks the decisions declared here, which are defined once in the core
// (desktop/mouse_triggers.cpp) for both systems.
#include <functional>
#include <optional>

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

/// The button of a `mouseHotKey` value (a mouse message number of the other platform) in X
/// numbering: 514 left release, 517 right release, 519 middle press, 520 middle release, 523 the
/// forward side button 9, 524 the back side button 8, released. Nothing for any other value.
struct TriggerButton {
    int button = 0;          ///< X button number
    bool onRelease = false;  ///< the toggle comes with the release (else with the press)
    bool operator==(const TriggerButton&) const = default;
};
std::optional<TriggerButton> TriggerButtonFor(int mouseHotKey);

/// The button to take from the desktop while the settings ask for a button trigger; nothing when
/// none is asked for (the double click on the task list replaces the button triggers), so the
/// grab must be released.
std::optional<TriggerButton> ArmedTriggerButton(const MouseTriggerSettings& settings);

/// What to do with one press or release of the armed button.
struct MouseDecision {
    bool toggle = false;   ///< hand a toggle to the panel
    bool consume = false;  ///< keep the event from the window under the pointer
    bool operator==(const MouseDecision&) const = default;
};

/// The decision for a press of the armed button: a click over the program's own windows, while a
/// full-screen window keeps the triggers quiet, or (with the desktop trigger only) over any other
/// window than the desktop passes on untouched. A claimed press is consumed, and toggles when the
/// trigger acts on the press.
MouseDecision DecideButtonPress(const MouseTriggerSettings& settings, PointerOver over, bool quiet);

/// The decision for the release that follows a press: consumed exactly when the press was
/// claimed, and then toggling when the trigger acts on the release.
MouseDecision DecideButtonRelease(const MouseTriggerSettings& settings, bool pressClaimed);

/// The double click on the task list: left releases no more than 200 ms apart, the second over
/// the task list. Nothing is ever consumed.
class TaskListDoubleClick {
public:
    static constexpr long long kIntervalMs = 200;
    /// One left-button release at `nowMs`; true when it completes a double click.
    bool OnLeftRelease(long long nowMs, PointerOver over, bool quiet);

private:
    long long last_ = -1;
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
