#pragma once
// Global hotkeys on Windows: RegisterHotKey on one of our windows, whose WM_HOTKEY messages are
// handed to the press handler. Also the modifier state read for key capture.
#include <windows.h>

#include <functional>
#include <set>

#include "platform/hotkey_port.h"

namespace tovo::platform::win32 {

class Win32Hotkeys final : public HotkeyPort {
public:
    /// Registers on `window`, which must pass its WM_HOTKEY messages to OnHotkeyMessage.
    explicit Win32Hotkeys(HWND window) : window_(window) {}
    ~Win32Hotkeys() override;
    Win32Hotkeys(const Win32Hotkeys&) = delete;
    Win32Hotkeys& operator=(const Win32Hotkeys&) = delete;

    /// A combination another program (or another id of ours) holds fails with
    /// ERROR_HOTKEY_ALREADY_REGISTERED and counts as Taken; so does any other refusal.
    HotkeyGrab Register(int id, unsigned modifiers, unsigned keyCode) override;
    void Unregister(int id) override;
    void SetPressHandler(std::function<void(int id)> handler) override {
        handler_ = std::move(handler);
    }
    /// The window's WM_HOTKEY: true when the id is one of ours and was handed on.
    bool OnHotkeyMessage(WPARAM id);

private:
    HWND window_;
    std::set<int> ids_;
    std::function<void(int)> handler_;
};

/// The hotkey modifier flags held with the key message being handled (or now): Ctrl, Shift and
/// Alt (either side), and Win (either side).
unsigned HeldModifiers();

}  // namespace tovo::platform::win32
