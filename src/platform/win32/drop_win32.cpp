#include "platform/win32/drop_win32.h"

#include <shellapi.h>

#include "platform/win32/wide.h"

namespace tovo::platform::win32 {
namespace {

constexpr const wchar_t* kProperty = L"TovoDropTarget";
// The procedure that was in place before ours; kept until the window goes, so a target removed
// while another wrapper sits above it still passes messages on.
constexpr const wchar_t* kNextProperty = L"TovoDropTargetNext";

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
    if (!window || !::IsWindow(window) || ::GetPropW(window, kProperty) ||
        ::GetPropW(window, kNextProperty))
        return nullptr;
    std::unique_ptr<Win32DropTarget> t(new Win32DropTarget());
    t->window_ = window;
    t->handler_ = std::move(handler);
    if (!::SetPropW(window, kProperty, t.get())) return nullptr;
    t->previous_ = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (!t->previous_ ||
        !::SetPropW(window, kNextProperty, reinterpret_cast<HANDLE>(t->previous_)) ||
        !::SetWindowLongPtrW(window, GWLP_WNDPROC,
                             reinterpret_cast<LONG_PTR>(&Win32DropTarget::Proc))) {
        ::RemovePropW(window, kProperty);
        ::RemovePropW(window, kNextProperty);
        return nullptr;
    }
    ::DragAcceptFiles(window, TRUE);
    return t;
}

Win32DropTarget::~Win32DropTarget() {
    if (!window_ || !::IsWindow(window_)) return;
    ::DragAcceptFiles(window_, FALSE);
    ::RemovePropW(window_, kProperty);
    // Put the old procedure back while ours is the one in place; otherwise ours stays in the
    // chain and only passes messages on.
    if (::GetWindowLongPtrW(window_, GWLP_WNDPROC) ==
        reinterpret_cast<LONG_PTR>(&Win32DropTarget::Proc)) {
        ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        ::RemovePropW(window_, kNextProperty);
    }
}

LRESULT CALLBACK Win32DropTarget::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<Win32DropTarget*>(::GetPropW(hwnd, kProperty));
    auto next = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kNextProperty));
    if (message == WM_DROPFILES && self) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::string> paths = DroppedPaths(drop);
        ::DragFinish(drop);
        if (self->handler_ && !paths.empty()) self->handler_(paths);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        // The window goes: leave it as it was before.
        if (next) ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
        ::RemovePropW(hwnd, kProperty);
        ::RemovePropW(hwnd, kNextProperty);
        if (self) self->window_ = nullptr;
    }
    if (!next) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return ::CallWindowProcW(next, hwnd, message, wParam, lParam);
}

}  // namespace tovo::platform::win32
