#include "platform/win32/mouse_win32.h"

#include <cwchar>

namespace tovo::platform::win32 {
namespace {

Win32MouseHook* g_hook = nullptr;  // the one hook of the process (its procedure has no context)

bool ClassIs(HWND w, const wchar_t* name) {
    wchar_t buf[64] = {};
    return w && ::GetClassNameW(w, buf, 64) > 0 && std::wcscmp(buf, name) == 0;
}

bool Ours(HWND w) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    return pid == ::GetCurrentProcessId();
}

bool IsDesktopWindow(HWND top) {
    return top == ::GetDesktopWindow() || ClassIs(top, L"Progman") || ClassIs(top, L"WorkerW");
}

// The armed button's identity: which message pair and, for the side buttons, which one.
struct ButtonOf {
    UINT down = 0, up = 0;
    WORD side = 0;  // XBUTTON1 / XBUTTON2 for the side buttons
};

ButtonOf ArmedButton(int mouseHotKey) {
    switch (mouseHotKey) {
        case 514: return {WM_LBUTTONDOWN, WM_LBUTTONUP, 0};
        case 517: return {WM_RBUTTONDOWN, WM_RBUTTONUP, 0};
        case 519:
        case 520: return {WM_MBUTTONDOWN, WM_MBUTTONUP, 0};
        case 523: return {WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON2};
        case 524: return {WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON1};
        default: return {};
    }
}

}  // namespace

PointerOver ClassifyPoint(POINT at) {
    HWND w = ::WindowFromPoint(at);
    if (!w) return PointerOver::Desktop;
    if (Ours(w)) return PointerOver::OwnWindow;
    HWND top = ::GetAncestor(w, GA_ROOTOWNER);
    if (!top) top = w;
    if (ClassIs(w, L"SysListView32") && IsDesktopWindow(top)) return PointerOver::Desktop;
    if (IsDesktopWindow(w)) return PointerOver::Desktop;
    if (ClassIs(w, L"MSTaskListWClass") && ClassIs(top, L"Shell_TrayWnd"))
        return PointerOver::TaskList;
    return PointerOver::Other;
}

bool MouseHookRules::OnButton(const MouseTriggerSettings& s, UINT message, DWORD mouseData,
                              long long nowMs, const std::function<PointerOver()>& over,
                              const std::function<bool()>& quiet, bool* toggle) {
    *toggle = false;
    if (s.taskListDouble) {
        // Only the double click on the task list counts; nothing is kept from anyone.
        if (message == WM_LBUTTONUP) {
            const PointerOver where = over();
            const bool q = where == PointerOver::TaskList && quiet();
            *toggle = doubleClick_.OnLeftRelease(nowMs, where, q);
        }
        return false;
    }
    if (!ArmedTriggerButton(s)) {
        claimed_ = false;
        return false;
    }
    const ButtonOf b = ArmedButton(s.mouseHotKey);
    if (b.side && HIWORD(mouseData) != b.side) return false;
    if (message == b.down) {
        MouseDecision d = DecideButtonPress(s, over(), false);
        // The full-screen test reads other windows: asked only for a press that counts.
        if (d.consume && quiet()) d = {};
        claimed_ = d.consume;
        *toggle = d.toggle;
        return d.consume;
    }
    if (message == b.up) {
        const MouseDecision d = DecideButtonRelease(s, claimed_);
        claimed_ = false;
        *toggle = d.toggle;
        return d.consume;
    }
    return false;
}

Win32MouseHook::~Win32MouseHook() {
    if (thread_.joinable()) {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    if (g_hook == this) g_hook = nullptr;
}

void Win32MouseHook::SetSettings(const MouseTriggerSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

bool Win32MouseHook::Start(DWORD* error) {
    if (started_) {
        if (error) *error = error_;
        return startResult_;
    }
    started_ = true;
    if (g_hook) {
        error_ = ERROR_ALREADY_EXISTS;  // one hook per process
    } else {
        g_hook = this;
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (ready) {
            thread_ = std::thread([this, ready] { Run(ready); });
            ::WaitForSingleObject(ready, 10000);
            ::CloseHandle(ready);
        }
        startResult_ = hook_.load() != nullptr;
        if (!ready) error_ = ::GetLastError();
    }
    if (error) *error = error_;
    return startResult_;
}

void Win32MouseHook::Run(HANDLE ready) {
    threadId_ = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue
    HHOOK hook =
        ::SetWindowsHookExW(WH_MOUSE_LL, &Win32MouseHook::Proc, ::GetModuleHandleW(nullptr), 0);
    if (!hook) error_ = ::GetLastError();
    hook_ = hook;
    ::SetEvent(ready);
    // The hook's callbacks come through this loop; without a hook it only waits for the end.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    if (hook) ::UnhookWindowsHookEx(hook);
    hook_ = nullptr;
}

LRESULT CALLBACK Win32MouseHook::Proc(int code, WPARAM wParam, LPARAM lParam) {
    Win32MouseHook* self = g_hook;
    const UINT message = static_cast<UINT>(wParam);
    if (code < 0 || !self || message == WM_MOUSEMOVE || message == WM_MOUSEWHEEL ||
        message == WM_MOUSEHWHEEL)
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* data = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    MouseTriggerSettings settings;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        settings = self->settings_;
    }
    const POINT at = data->pt;
    bool toggle = false;
    const bool keep = self->rules_.OnButton(
        settings, message, data->mouseData, static_cast<long long>(::GetTickCount64()),
        [at] { return ClassifyPoint(at); }, [self] { return self->quiet_ && self->quiet_(); },
        &toggle);
    if (toggle && self->toggle_) self->toggle_();
    if (keep) return 1;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

std::optional<PointerPosition> Win32Screen::Pointer() const {
    POINT p{};
    if (!::GetCursorPos(&p)) return std::nullopt;
    return PointerPosition{p.x, p.y};
}

bool Win32Screen::FrontWindowFullScreen() const {
    HWND front = ::GetForegroundWindow();
    if (!front || Ours(front) || IsDesktopWindow(front) || ClassIs(front, L"Shell_TrayWnd"))
        return false;
    RECT r{};
    if (!::GetWindowRect(front, &r)) return false;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(::MonitorFromWindow(front, MONITOR_DEFAULTTONEAREST), &info))
        return false;
    const RECT& m = info.rcMonitor;
    return r.left <= m.left && r.top <= m.top && r.right >= m.right && r.bottom >= m.bottom;
}

}  // namespace tovo::platform::win32
