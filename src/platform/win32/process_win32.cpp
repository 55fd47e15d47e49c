#include "platform/win32/process_win32.h"

namespace tovo::platform::win32 {
namespace {

constexpr const wchar_t* kSessionClass = L"TovoSessionEnd";

}  // namespace

Win32Process::~Win32Process() {
    if (window_) ::DestroyWindow(window_);
}

void Win32Process::ReleaseMemory() {
    ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1),
                               static_cast<SIZE_T>(-1));
}

LRESULT CALLBACK Win32Process::SessionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION || (message == WM_ENDSESSION && wParam)) {
        auto* self = reinterpret_cast<Win32Process*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && self->saveNow_) self->saveNow_();
        return message == WM_QUERYENDSESSION ? TRUE : 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32Process::WatchEnd(std::function<void()>, std::function<void()> saveNow) {
    saveNow_ = std::move(saveNow);
    if (window_) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = SessionProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kSessionClass;
    ::RegisterClassW(&wc);
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kSessionClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, wc.hInstance, nullptr);
    if (window_) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

}  // namespace tovo::platform::win32
