#include "platform/win32/drop_win32.h"

#include <shellapi.h>

#include "platform/win32/wide.h"

namespace tovo::platform::win32 {
namespace {

constexpr const wchar_t* kProperty = L"TovoDropTarget";

}  // namespace

std::vector<std::string> DroppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        std::wstring path(static_cast<size_t>(length) + 1, L'\0');
        const UINT got = ::DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(got);
        if (!path.empty()) paths.push_back(sys::Narrow(path));
    }
    return paths;
}

std::unique_ptr<Win32DropTarget> Win32DropTarget::Attach(HWND window, Handler handler) {
    if (!window || !::IsWindow(window) || ::GetPropW(window, kProperty)) return nullptr;
    std::unique_ptr<Win32DropTarget> t(new Win32DropTarget());
    t->window_ = window;
    t->handler_ = std::move(handler);
    if (!::SetPropW(window, kProperty, t.get())) return nullptr;
    t->previous_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32DropTarget::Proc)));
    if (!t->previous_) {
        ::RemovePropW(window, kProperty);
        return nullptr;
    }
    ::DragAcceptFiles(window, TRUE);
    return t;
}

Win32DropTarget::~Win32DropTarget() {
    if (!window_ || !::IsWindow(window_)) return;
    ::DragAcceptFiles(window_, FALSE);
    // Put the old procedure back only while ours is the one in place.
    if (::GetWindowLongPtrW(window_, GWLP_WNDPROC) ==
        reinterpret_cast<LONG_PTR>(&Win32DropTarget::Proc))
        ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    ::RemovePropW(window_, kProperty);
}

LRESULT CALLBACK Win32DropTarget::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<Win32DropTarget*>(::GetPropW(hwnd, kProperty));
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::string> paths = DroppedPaths(drop);
        ::DragFinish(drop);
        if (self->handler_ && !paths.empty()) self->handler_(paths);
        return 0;
    }
    WNDPROC previous = self->previous_;
    if (message == WM_NCDESTROY) {
        // The window goes: leave it as it was before.
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        ::RemovePropW(hwnd, kProperty);
        self->window_ = nullptr;
    }
    return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

}  // namespace tovo::platform::win32
