#pragma once
// Global hotkeys on X11: passive key grabs on the root window, one per combination and per state
// of the lock keys (Caps Lock, Num Lock, Scroll Lock), so a hotkey works whatever locks are on.
// Also the keyboard grab of key capture, the translation of key events into virtual-key codes,
// and desktop notifications over the session bus.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <memory>
#include <utility>

#include "platform/hotkey_port.h"

typedef struct _XDisplay Display;

namespace tovo::platform::linux_os {

/// The keysym of a virtual-key code of the hotkey texts, or 0 for a code that has none.
unsigned long KeysymForVirtualKey(unsigned keyCode);
/// The virtual-key code of a keysym (letters in either case), or 0 when it has none.
unsigned VirtualKeyForKeysym(unsigned long keysym);

/// The virtual-key code and hotkey modifier flags of a GDK key event: the key as it reads without
/// Shift (Shift+1 is D1), keypad digits only while Num Lock is on, as on the other platform.
std::pair<unsigned, unsigned> VirtualKeyOfEvent(const GdkEventKey* event);

class X11Hotkeys final : public HotkeyPort {
public:
    /// Works on GDK's default display; nothing when it is not an X11 display.
    static std::unique_ptr<X11Hotkeys> Create();
    ~X11Hotkeys() override;

    HotkeyGrab Register(int id, unsigned modifiers, unsigned keyCode) override;
    void Unregister(int id) override;
    void SetPressHandler(std::function<void(int id)> handler) override {
        handler_ = std::move(handler);
    }

private:
    X11Hotkeys() = default;
    struct Grab {
        int keycode;
        unsigned mask;
    };
    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
    void ReadModifierMasks();
    bool Ungrab(const Grab& grab);

    Display* display_ = nullptr;
    GdkWindow* root_ = nullptr;
    unsigned long rootId_ = 0;
    unsigned altMask_ = 0, superMask_ = 0, numLockMask_ = 0, scrollLockMask_ = 0;
    std::map<int, Grab> grabs_;
    std::function<void(int)> handler_;
};

/// Holds the whole keyboard for one window while it captures keys.
class GtkKeyboardGrab final : public KeyboardGrabPort {
public:
    explicit GtkKeyboardGrab(GtkWidget* window) : window_(window) {}
    ~GtkKeyboardGrab() override { Release(); }
    bool Grab() override;
    void Release() override;
    bool held() const { return held_; }

private:
    GtkWidget* window_;
    bool held_ = false;
};

/// Routes the key events of a window to key capture: while `capturing()` answers true, every key
/// press but a modifier alone goes to `keyDown` as a virtual-key code and modifier flags, and no
/// key event reaches the window's content. Disconnects when destroyed.
class KeyCaptureHook {
public:
    KeyCaptureHook(GtkWidget* window, std::function<bool()> capturing,
                   std::function<void(unsigned keyCode, unsigned modifiers)> keyDown);
    ~KeyCaptureHook();
    KeyCaptureHook(const KeyCaptureHook&) = delete;
    KeyCaptureHook& operator=(const KeyCaptureHook&) = delete;

private:
    static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
    GtkWidget* window_;
    std::function<bool()> capturing_;
    std::function<void(unsigned, unsigned)> keyDown_;
    gulong press_ = 0, release_ = 0;
};

/// Notifications through the desktop's notification service (org.freedesktop.Notifications) on
/// the session bus; silent when there is none.
class DbusNotifier final : public NotifierPort {
public:
    void Notify(const std::string& title, const std::string& body) override;
};

}  // namespace tovo::platform::linux_os

namespace tovo::platform::linux_os {
/// True when the window that has the focus (other than `ownWindow`) fills the screen: it says so
/// (_NET_WM_STATE_FULLSCREEN) or covers the whole primary monitor, and is not the desktop.
bool ActiveWindowIsFullScreen(unsigned long ownWindow);
/// True when a window stacked above `ownWindow` overlaps or touches it: a visible, ordinary
/// window (not kept above others, not a dock or the desktop, not owned by another window).
bool WindowIsCovered(unsigned long ownWindow);
/// Raises `window` above the other windows and activates it, asking the window manager as a pager
/// would (which window managers follow even against their focus-stealing rules).
void RaiseAndActivate(unsigned long window);
}  // namespace tovo::platform::linux_os
