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

/// The keyboard of the whole desktop while a hotkey field captures: a low-level keyboard hook that
/// takes every key press (modifiers aside) before other programs' hotkeys see it and hands it to
/// `keyDown` with the modifiers held. Modifier keys and releases pass on untouched, so no key is
/// left held for the system.
class Win32KeyboardGrab final : public KeyboardGrabPort {
public:
    explicit Win32KeyboardGrab(std::function<void(unsigned keyCode, unsigned modifiers)> keyDown)
        : keyDown_(std::move(keyDown)) {}
    ~Win32KeyboardGrab() override { Release(); }
    Win32KeyboardGrab(const Win32KeyboardGrab&) = delete;
    Win32KeyboardGrab& operator=(const Win32KeyboardGrab&) = delete;
    /// Installs the hook on this (the UI) thread; false when the system refuses it.
    bool Grab() override;
    void Release() override;
    bool held() const { return hook_ != nullptr; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam);
    std::function<void(unsigned, unsigned)> keyDown_;
    HHOOK hook_ = nullptr;
    unsigned modifiers_ = 0;
};

/// The hotkey modifier flags held with the key message being handled (or now): Ctrl, Shift and
/// Alt (either side), and Win (either side).
unsigned HeldModifiers();

}  // namespace tovo::platform::win32
