#pragma once
// The launcher panel's window as the system reports it: the adapter translates the native events
// (pointer leaving, focus loss, moves, clicks during a slide, keys while a hotkey field captures)
// into the handlers below, and answers the questions only the window system can (is the panel
// covered, raise it). It also makes the key grabs of the settings window's hotkey field.
#include <functional>
#include <memory>

#include "platform/hotkey_port.h"

namespace tovo::platform {

class HostWindow;

/// What the core does with the panel's events. All are called on the UI thread.
struct PanelEventHandlers {
    std::function<void()> pointerLeft;   ///< the pointer left the panel (not into our own menus)
    std::function<void()> focusLost;     ///< the focus went to a window of another program
    std::function<void()> frameChanged;  ///< the window was moved or resized
    /// True while clicks must not reach the page (an edge slide runs).
    std::function<bool()> swallowClicks;
    /// True while the panel's hotkey field captures keys; the page then sees no key.
    std::function<bool()> capturing;
    /// A key went down while capturing (key code and modifier flags of the hotkey texts).
    std::function<void(unsigned keyCode, unsigned modifiers)> keyDown;
    /// A command of a native menu owned by the panel (where menus report through the window).
    std::function<void(int command)> menuCommand;
    /// The desktop's shell came back (the taskbar restarted): system registrations are renewed.
    std::function<void()> shellRestarted;
};

class PanelEventsPort {
public:
    virtual ~PanelEventsPort() = default;
    /// Starts translating the panel's events into `handlers`; called once, before the panel is
    /// created (its view arrives inside the creation).
    virtual void Connect(PanelEventHandlers handlers) = 0;
    /// The keyboard grab of the panel while its hotkey field captures.
    virtual KeyboardGrabPort& PanelKeyboard() = 0;
    /// True when an ordinary window of another program lies above the visible panel.
    virtual bool PanelCovered() = 0;
    /// Brings the shown panel above the other windows and gives it the focus; false when the
    /// system offers nothing better than showing it again.
    virtual bool RaisePanel() = 0;
    /// A keyboard grab for the hotkey field of another of our windows (the settings window): while
    /// grabbed, every key pressed reaches `keyDown` on the UI thread.
    virtual std::unique_ptr<KeyboardGrabPort> KeyGrabFor(
        HostWindow& window, std::function<void(unsigned keyCode, unsigned modifiers)> keyDown) = 0;
};

}  // namespace tovo::platform
