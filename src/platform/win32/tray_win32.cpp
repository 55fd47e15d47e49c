#include "platform/win32/tray_win32.h"

#include <shellapi.h>

#include <cwchar>
#include <vector>

#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

constexpr UINT kIconId = 0;

void CopyText(wchar_t* to, size_t capacity, const std::wstring& text) {
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::wmemcpy(to, text.data(), n);
    to[n] = L'\0';
}

}  // namespace

HICON IconFromPng(std::string_view png, int size) {
    if (png.size() < 8 || png.size() > (1u << 24)) return nullptr;
    // The system reads PNG-compressed icon images itself; it wants a writable copy.
    std::vector<BYTE> bytes(png.begin(), png.end());
    return ::CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE,
                                      0x00030000, size, size, LR_DEFAULTCOLOR);
}

Win32Tray::Win32Tray(HWND window)
    : window_(window), taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")) {
    // An elevated copy still hears of a new taskbar.
    if (taskbarCreated_)
        ::ChangeWindowMessageFilterEx(window_, taskbarCreated_, MSGFLT_ALLOW, nullptr);
}

Win32Tray::~Win32Tray() {
    if (added_) {
        NOTIFYICONDATAW r = Record(0);
        ::Shell_NotifyIconW(NIM_DELETE, &r);
    }
    if (icon_ && ownsIcon_) ::DestroyIcon(icon_);
}

NOTIFYICONDATAW Win32Tray::Record(UINT flags) const {
    NOTIFYICONDATAW r{};
    r.cbSize = sizeof(r);
    r.hWnd = window_;
    r.uID = kIconId;
    r.uFlags = flags;
    r.uCallbackMessage = kTrayMessage;
    r.hIcon = icon_;
    CopyText(r.szTip, sizeof(r.szTip) / sizeof(r.szTip[0]), tooltip_);
    return r;
}

bool Win32Tray::Add() {
    NOTIFYICONDATAW r = Record(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    added_ = ::Shell_NotifyIconW(NIM_ADD, &r) != FALSE;
    return added_;
}

void Win32Tray::Show(std::string_view png, const std::string& tooltip) {
    HICON old = ownsIcon_ ? icon_ : nullptr;
    const int size = ::GetSystemMetrics(SM_CXSMICON);
    icon_ = IconFromPng(png, size);
    // Without a picture: the program's own icon (resource 1), else the system's shared one.
    if (!icon_)
        icon_ = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                                IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ownsIcon_ = icon_ != nullptr;
    if (!icon_) icon_ = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    tooltip_ = sys::Wide(tooltip);
    wanted_ = true;
    forBalloon_ = false;
    if (added_) {
        NOTIFYICONDATAW r = Record(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        ::Shell_NotifyIconW(NIM_MODIFY, &r);
    } else {
        Add();
    }
    if (old) ::DestroyIcon(old);
}

void Win32Tray::Remove() {
    wanted_ = false;
    if (!added_) return;
    NOTIFYICONDATAW r = Record(0);
    ::Shell_NotifyIconW(NIM_DELETE, &r);
    added_ = false;
    forBalloon_ = false;
}

void Win32Tray::Notify(const std::string& title, const std::string& body) {
    if (!added_) {
        if (!icon_) icon_ = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
        if (!Add()) return;
        forBalloon_ = true;
    }
    NOTIFYICONDATAW r = Record(NIF_INFO);
    CopyText(r.szInfoTitle, sizeof(r.szInfoTitle) / sizeof(r.szInfoTitle[0]), sys::Wide(title));
    CopyText(r.szInfo, sizeof(r.szInfo) / sizeof(r.szInfo[0]), sys::Wide(body));
    r.dwInfoFlags = NIIF_WARNING;
    ::Shell_NotifyIconW(NIM_MODIFY, &r);
}

bool Win32Tray::OnMessage(UINT message, WPARAM, LPARAM lParam) {
    if (taskbarCreated_ && message == taskbarCreated_) {
        // The shell forgot every icon: ours comes back if it was shown.
        added_ = false;
        forBalloon_ = false;
        if (wanted_ && !Add()) {
            // A shell that kept the icon after all refuses the second add: it is there.
            NOTIFYICONDATAW r = Record(NIF_MESSAGE | NIF_ICON | NIF_TIP);
            added_ = ::Shell_NotifyIconW(NIM_MODIFY, &r) != FALSE;
        }
        return true;
    }
    if (message != kTrayMessage) return false;
    switch (LOWORD(lParam)) {
        case WM_MOUSEMOVE:
            if (handlers_.hover) handlers_.hover();
            break;
        case WM_LBUTTONUP:
            if (handlers_.activate) handlers_.activate();
            break;
        case WM_RBUTTONUP:
            if (handlers_.menu) handlers_.menu();
            break;
        case NIN_BALLOONTIMEOUT:
        case NIN_BALLOONUSERCLICK:
        case NIN_BALLOONHIDE:
            if (forBalloon_) Remove();
            break;
        default: break;
    }
    return true;
}

}  // namespace tovo::platform::win32
