#pragma once
// The launcher panel's window messages on Windows: hotkeys, the tray icon's messages, keys while
// a hotkey field captures, menu commands, focus loss, the pointer leaving, moves and resizes,
// clicks during a slide, and a new taskbar; and the window-stack question (is the panel covered).
#include <windows.h>

#include <memory>

#include "platform/panel_events.h"
#include "platform/win32/hotkeys_win32.h"
#include "platform/win32/tray_win32.h"
#include "platform/win32/window_win32.h"

namespace tovo::platform::win32 {

class Win32PanelEvents final : public PanelEventsPort {
public:
    /// Every reference must outlive the object; the window's message filter is ours meanwhile.
    Win32PanelEvents(Win32HostWindow& window, Win32Hotkeys& hotkeys, Win32Tray& tray);
    ~Win32PanelEvents() override;
    Win32PanelEvents(const Win32PanelEvents&) = delete;
    Win32PanelEvents& operator=(const Win32PanelEvents&) = delete;

    void Connect(PanelEventHandlers handlers) override;
    KeyboardGrabPort& PanelKeyboard() override { return keyboard_; }
    bool PanelCovered() override;
    /// The system offers nothing better than showing the panel again: false.
    bool RaisePanel() override { return false; }
    std::unique_ptr<KeyboardGrabPort> KeyGrabFor(
        HostWindow& window, std::function<void(unsigned, unsigned)> keyDown) override;

private:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool Capturing() const { return h_.capturing && h_.capturing(); }

    Win32HostWindow& window_;
    Win32Hotkeys& hotkeys_;
    Win32Tray& tray_;
    PanelEventHandlers h_;
    // While a hotkey field captures, the keyboard is held so that combinations other programs
    // registered still reach the field; each key is handled after the hook has returned.
    Win32KeyboardGrab keyboard_;
    bool trackingLeave_ = false;
};

}  // namespace tovo::platform::win32
