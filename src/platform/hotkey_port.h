#pragma once
// System-wide key combinations, the keyboard grab behind key capture, and desktop notifications.
// Key codes are the virtual-key codes of the hotkey texts, modifiers the flags below; the adapter
// maps them onto the keys of its own system.
#include <functional>
#include <string>

namespace tovo::platform {

/// Modifier flags of a key combination, with the values of the Windows hotkey registration.
enum HotKeyModifier : unsigned {
    kModAlt = 1,
    kModCtrl = 2,
    kModShift = 4,
    kModWin = 8,
};

/// The outcome of one registration.
enum class HotkeyGrab {
    Registered,   ///< the combination now arrives here
    Taken,        ///< another program holds the combination
    NoKey,        ///< this keyboard has no key for the code
    Unsupported,  ///< the desktop offers no such hotkey (item hotkeys where keys cannot be grabbed)
};

class HotkeyPort {
public:
    virtual ~HotkeyPort() = default;
    /// Registers the combination under `id`, replacing what `id` held before. Nothing stays
    /// registered for `id` unless the result is Registered.
    virtual HotkeyGrab Register(int id, unsigned modifiers, unsigned keyCode) = 0;
    /// Releases `id`; an id that holds nothing is no error.
    virtual void Unregister(int id) = 0;
    /// `handler` receives the id of every registered combination pressed (on the UI thread).
    virtual void SetPressHandler(std::function<void(int id)> handler) = 0;
    /// `handler` receives the id of a combination reported Registered that the desktop refused
    /// afterwards (a desktop that asks its user, who declined); the id then holds nothing. Ports
    /// whose answer is final at Register never call it.
    virtual void SetRefusedHandler(std::function<void(int id)> handler) { (void)handler; }
};

/// The keyboard of the whole screen, held by one of our windows while a hotkey field captures.
class KeyboardGrabPort {
public:
    virtual ~KeyboardGrabPort() = default;
    /// Sends every key press to our window. Returns false when the grab was refused (keys then
    /// arrive only while our window has the focus).
    virtual bool Grab() = 0;
    /// Ends the grab; without one it does nothing.
    virtual void Release() = 0;
};

/// Short desktop notifications ("toasts"); never modal.
class NotifierPort {
public:
    virtual ~NotifierPort() = default;
    /// Sends one notification; failures are silent.
    virtual void Notify(const std::string& title, const std::string& body) = 0;
};

}  // namespace tovo::platform
