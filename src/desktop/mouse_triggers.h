#pragma once
// The mouse triggers: which button the `mouseHotKey` setting names, and what each click of it
// does — toggle the panel, be taken from the window under the pointer, or pass on untouched.
#include <optional>

#include "platform/mouse_port.h"

namespace tovo::desktop {

/// The button of a `mouseHotKey` value (a mouse message number of the other platform) in X
/// numbering: 514 left release, 517 right release, 519 middle press, 520 middle release, 523 and
/// 524 the side buttons 8 and 9, released. Nothing for any other value.
struct TriggerButton {
    int button = 0;          ///< X button number
    bool onRelease = false;  ///< the toggle comes with the release (else with the press)
    bool operator==(const TriggerButton&) const = default;
};
std::optional<TriggerButton> TriggerButtonFor(int mouseHotKey);

/// The switches the triggers read.
using platform::MouseTriggerSettings;

/// The button to take from the desktop while the settings ask for a button trigger; nothing when
/// none is asked for (the double click on the task list replaces the button triggers), so the
/// grab must be released.
std::optional<TriggerButton> ArmedTriggerButton(const MouseTriggerSettings& settings);

/// What lies under the pointer when the button goes down.
using platform::PointerOver;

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

}  // namespace tovo::desktop
