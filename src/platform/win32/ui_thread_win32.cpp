#include "platform/win32/ui_thread_win32.h"

#include <memory>

namespace tovo::platform::win32 {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
HWND g_dispatcher = nullptr;

LRESULT CALLBACK DispatcherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunTask) {
        std::unique_ptr<std::function<void()>> task(
            reinterpret_cast<std::function<void()>*>(lParam));
        if (task && *task) (*task)();
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MessageWindow(const wchar_t* className, WNDPROC proc, void* self) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    HWND hwnd = ::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    if (hwnd && self) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return hwnd;
}

DWORD WINAPI WorkerMain(LPVOID param) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(param));
    (*work)();
    return 0;
}

}  // namespace

bool InitUiThread() {
    if (!g_dispatcher) g_dispatcher = MessageWindow(L"TovoUiTasks", DispatcherProc, nullptr);
    return g_dispatcher != nullptr;
}

bool PostToUiThread(std::function<void()> task) {
    if (!g_dispatcher) return false;
    auto* heap = new std::function<void()>(std::move(task));
    if (::PostMessageW(g_dispatcher, kRunTask, 0, reinterpret_cast<LPARAM>(heap))) return true;
    delete heap;
    return false;
}

Win32Timers::Win32Timers() {
    hwnd_ = MessageWindow(L"TovoTimers", &Win32Timers::Proc, this);
}

Win32Timers::~Win32Timers() {
    if (hwnd_) ::DestroyWindow(hwnd_);
}

bool Win32Timers::Arm(unsigned id, unsigned intervalMs, std::function<void()> onFire) {
    if (!hwnd_ || id == 0) return false;
    timers_[id] = std::move(onFire);
    if (::SetTimer(hwnd_, id, intervalMs, nullptr) == 0) {
        timers_.erase(id);
        return false;
    }
    return true;
}

void Win32Timers::Kill(unsigned id) {
    if (hwnd_) ::KillTimer(hwnd_, id);
    timers_.erase(id);
}

LRESULT CALLBACK Win32Timers::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        auto* self = reinterpret_cast<Win32Timers*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) {
            auto it = self->timers_.find(static_cast<unsigned>(wParam));
            if (it != self->timers_.end()) {
                std::function<void()> fire = it->second;  // the callback may re-arm or kill
                if (fire) fire();
            }
        }
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Win32WorkerThreads::Start(std::function<void()> work) {
    auto* heap = new std::function<void()>(std::move(work));
    HANDLE thread = ::CreateThread(nullptr, 0, WorkerMain, heap, 0, nullptr);
    if (!thread) {
        delete heap;
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

}  // namespace tovo::platform::win32
