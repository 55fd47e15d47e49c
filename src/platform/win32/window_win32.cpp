#include "platform/win32/window_win32.h"

#include <vector>

#include "platform/win32/dialog_template_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

constexpr int kBorder = 5;       // resize band along each edge
constexpr int kGripCorner = 10;  // the bottom-right corner zone

UINT IconFlags(NoticeIcon icon) {
    switch (icon) {
        case NoticeIcon::Information: return MB_ICONINFORMATION;
        case NoticeIcon::Warning: return MB_ICONWARNING;
        case NoticeIcon::Error: return MB_ICONERROR;
        case NoticeIcon::None: break;
    }
    return 0;
}

std::wstring CaptionOf(const std::string& caption) {
    return caption.empty() ? std::wstring(L" ") : sys::Wide(caption);
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* out = reinterpret_cast<std::vector<WindowRect>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    WindowRect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        out->insert(out->begin(), rect);
    else
        out->push_back(rect);
    return TRUE;
}

// --- input box: a dialog built in memory --------------------------------------------------

struct InputState {
    std::wstring message;
    std::wstring title;
    std::wstring text;
};

constexpr WORD kMessageId = 100;
constexpr WORD kEditId = 101;

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* state = reinterpret_cast<InputState*>(lParam);
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            ::SetWindowTextW(dialog, state->title.c_str());
            ::SetDlgItemTextW(dialog, kMessageId, state->message.c_str());
            ::SetDlgItemTextW(dialog, kEditId, state->text.c_str());
            ::SetDlgItemTextW(dialog, IDOK, L"OK");
            ::SetDlgItemTextW(dialog, IDCANCEL, L"Cancel");
            ::SendDlgItemMessageW(dialog, kEditId, EM_SETSEL, 0, -1);
            ::SetForegroundWindow(dialog);
            return TRUE;  // focus goes to the first tab stop, the edit field
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                auto* state = reinterpret_cast<InputState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
                HWND edit = ::GetDlgItem(dialog, kEditId);
                int n = ::GetWindowTextLengthW(edit);
                std::wstring text(static_cast<size_t>(n) + 1, L'\0');
                n = ::GetWindowTextW(edit, text.data(), n + 1);
                text.resize(static_cast<size_t>(n > 0 ? n : 0));
                state->text = std::move(text);
                ::EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        default: break;
    }
    return FALSE;
}

}  // namespace

std::optional<std::string> InputBox(HWND owner, const std::string& message,
                                    const std::string& title, const std::string& initial) {
    DialogTemplate t(4, 230, 82);
    t.Item(SS_LEFT, 7, 7, 216, 26, kMessageId, 0x0082);
    t.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 37, 216, 14, kEditId, 0x0081);
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 119, 60, 50, 15, IDOK, 0x0080);
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 173, 60, 50, 15, IDCANCEL, 0x0080);

    InputState state{sys::Wide(message), sys::Wide(title), sys::Wide(initial)};
    INT_PTR r = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.get(), owner, InputProc,
                                          reinterpret_cast<LPARAM>(&state));
    if (r != IDOK) return std::nullopt;
    return sys::Narrow(state.text);
}

void MakeProcessDpiAware() {
    if (HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        using Fn = HRESULT(WINAPI*)(int);
        auto fn = reinterpret_cast<Fn>(
            reinterpret_cast<void*>(::GetProcAddress(shcore, "SetProcessDpiAwareness")));
        const bool done = fn && SUCCEEDED(fn(2));  // per-monitor aware
        ::FreeLibrary(shcore);
        if (done) return;
    }
    using Fn = BOOL(WINAPI*)();
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware")));
    if (fn) fn();
}

int PrimaryMonitorDpi() {
    if (HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        auto fn = reinterpret_cast<Fn>(
            reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        HMONITOR monitor = ::MonitorFromWindow(::GetDesktopWindow(), MONITOR_DEFAULTTOPRIMARY);
        const bool ok = fn && SUCCEEDED(fn(monitor, 0 /* effective DPI */, &x, &y)) && x > 0;
        ::FreeLibrary(shcore);
        if (ok) return static_cast<int>(x);
    }
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

std::unique_ptr<Win32HostWindow> Win32HostWindow::Create(const std::string& className,
                                                         const std::string& title, int width,
                                                         int height) {
    std::unique_ptr<Win32HostWindow> w(new Win32HostWindow());
    w->className_ = sys::Wide(className);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Win32HostWindow::Proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = w->className_.c_str();
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

    const int screenW = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenH = ::GetSystemMetrics(SM_CYSCREEN);
    HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, w->className_.c_str(), sys::Wide(title).c_str(),
                                  WS_POPUP, screenW / 2 - width / 2, screenH / 2 - height / 2,
                                  width, height, nullptr, nullptr, instance, w.get());
    if (!hwnd) return nullptr;
    // Dropped files and the show request of a second start also reach an elevated copy.
    for (UINT m : {UINT(WM_DROPFILES), UINT(WM_COPYDATA), UINT(0x0049), UINT(0x0031)})
        ::ChangeWindowMessageFilterEx(hwnd, m, MSGFLT_ALLOW, nullptr);
    return w;
}

Win32HostWindow::~Win32HostWindow() {
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

LRESULT CALLBACK Win32HostWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32HostWindow*>(cs->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32HostWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Win32HostWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (filter_ && message != WM_NCDESTROY) {
        LRESULT filtered = 0;
        if (filter_(message, wParam, lParam, &filtered)) return filtered;
    }
    switch (message) {
        case WM_NCHITTEST: return HitTest(lParam);
        case WM_COPYDATA: {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (cds && onCopyData_ && onCopyData_(cds->dwData, cds->lpData, cds->cbData)) return 1;
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
        }
        case WM_CLOSE:
            if (onClose_)
                onClose_();
            else
                Hide();
            return 0;
        case WM_DPICHANGED: {
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            if (r)
                ::SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left,
                               r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
            if (onDpiChanged_) onDpiChanged_(LOWORD(wParam));
            return 0;
        }
        case WM_NCDESTROY: hwnd_ = nullptr; break;
        default: break;
    }
    LRESULT result = 0;
    if (sink_ && sink_->OnWindowMessage(hwnd_, message, wParam, lParam, &result)) return result;
    switch (message) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            ::BeginPaint(hwnd_, &ps);
            ::EndPaint(hwnd_, &ps);
            return 0;
        }
        default: break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT Win32HostWindow::HitTest(LPARAM lParam) {
    if (!resizable_ || ::IsZoomed(hwnd_)) return HTCLIENT;
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(hwnd_, &p);
    RECT rc;
    ::GetClientRect(hwnd_, &rc);
    const int w = rc.right, h = rc.bottom;
    if (p.x >= w - kGripCorner && p.y >= h - kGripCorner) return HTBOTTOMRIGHT;
    const bool left = p.x < kBorder, right = p.x >= w - kBorder;
    const bool top = p.y < kBorder, bottom = p.y >= h - kBorder;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return HTCLIENT;
}

bool Win32HostWindow::IsLayered() const {
    return hwnd_ && (::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

void Win32HostWindow::SetFrame(const WindowRect& r) {
    ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32HostWindow::Move(int left, int top) {
    ::SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowRect Win32HostWindow::Frame() const {
    RECT r{};
    ::GetWindowRect(hwnd_, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::vector<WindowRect> Win32HostWindow::Monitors() const {
    std::vector<WindowRect> out;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&out));
    return out;
}

WindowRect Win32HostWindow::PrimaryScreen() const {
    return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

void Win32HostWindow::Show(bool activate) {
    ::ShowWindow(hwnd_, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (activate) ::SetForegroundWindow(hwnd_);
}

void Win32HostWindow::Hide() {
    ::ShowWindow(hwnd_, SW_HIDE);
}

bool Win32HostWindow::IsVisible() const {
    return hwnd_ && ::IsWindowVisible(hwnd_);
}

void Win32HostWindow::SetTopmost(bool topmost) {
    ::SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Win32HostWindow::BeginMoveDrag(std::function<void()> ended) {
    const int button = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (!(::GetAsyncKeyState(button) & 0x8000)) return false;
    ::ReleaseCapture();
    // The system's move loop runs inside this call until the button is released.
    ::SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    if (ended) ended();
    return true;
}

bool Win32HostWindow::SetTransparent(bool transparent) {
    LONG_PTR ex = ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    ex = transparent ? (ex | WS_EX_LAYERED) : (ex & ~LONG_PTR(WS_EX_LAYERED));
    ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex);
    return true;
}

unsigned long Win32HostWindow::NativeId() const {
    // Window handles carry 32 significant bits, also in 64-bit processes.
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hwnd_));
}

void Win32HostWindow::ShowNotice(const std::string& text, const std::string& caption,
                                 NoticeIcon icon) {
    ::MessageBoxW(hwnd_, sys::Wide(text).c_str(), CaptionOf(caption).c_str(),
                  MB_OK | IconFlags(icon) | MB_TOPMOST);
}

bool Win32HostWindow::AskYesNo(const std::string& text, const std::string& caption) {
    return ::MessageBoxW(hwnd_, sys::Wide(text).c_str(), CaptionOf(caption).c_str(),
                         MB_YESNO | MB_TOPMOST) == IDYES;
}

std::optional<std::string> Win32HostWindow::AskText(const std::string& message,
                                                    const std::string& title,
                                                    const std::string& initial) {
    return InputBox(hwnd_, message, title, initial);
}

}  // namespace tovo::platform::win32
