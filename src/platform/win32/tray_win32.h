#pragma once
// The tray icon on Windows: Shell_NotifyIconW on one of our windows with the callback message
// WM_USER, the icon made from a PNG image, added again when the taskbar comes back
// ("TaskbarCreated"), and balloon notifications shown through it.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/hotkey_port.h"
#include "platform/tray_port.h"

namespace tovo::platform::win32 {

/// The callback message of the tray icon.
inline constexpr UINT kTrayMessage = WM_USER;

/// An icon handle made from PNG bytes (`size` pixels square); null when they cannot be read.
HICON IconFromPng(std::string_view png, int size);

class Win32Tray final : public TrayPort, public NotifierPort {
public:
    /// The icon belongs to `window`, which passes kTrayMessage and the "TaskbarCreated" message
    /// to OnMessage.
    explicit Win32Tray(HWND window);
    ~Win32Tray() override;
    Win32Tray(const Win32Tray&) = delete;
    Win32Tray& operator=(const Win32Tray&) = delete;

    void Show(std::string_view png, const std::string& tooltip) override;
    void Remove() override;
    void SetHandlers(TrayHandlers handlers) override { handlers_ = std::move(handlers); }
    /// A balloon on the tray icon; while no icon is shown, one is added for the balloon and taken
    /// away when the balloon goes.
    void Notify(const std::string& title, const std::string& body) override;

    /// True for the tray's messages (handled here) and for "TaskbarCreated" (the icon is added
    /// again; the caller may do more).
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    UINT taskbarCreatedMessage() const { return taskbarCreated_; }
    bool shown() const { return added_ && !forBalloon_; }

private:
    NOTIFYICONDATAW Record(UINT flags) const;
    bool Add();

    HWND window_;
    UINT taskbarCreated_ = 0;
    HICON icon_ = nullptr;
    bool ownsIcon_ = false;  // icon_ was made for us (a shared system icon is never destroyed)
    std::wstring tooltip_;
    bool wanted_ = false;      // Show was called and Remove not since
    bool added_ = false;       // the shell has our icon
    bool forBalloon_ = false;  // added only to carry a balloon
    TrayHandlers handlers_;
};

}  // namespace tovo::platform::win32
