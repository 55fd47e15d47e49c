#include "platform/win32/panel_events_win32.h"

#include "platform/win32/mouse_win32.h"
#include "platform/win32/ui_thread_win32.h"

namespace tovo::platform::win32 {
namespace {

bool OwnedByUs(HWND w) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    return pid == ::GetCurrentProcessId();
}

// The keyboard held for the hotkey field of another of our windows. Keys are handed to the UI
// thread after the hook has returned, and only while this grab lives.
class WindowKeyGrab final : public KeyboardGrabPort {
public:
    explicit WindowKeyGrab(std::function<void(unsigned, unsigned)> keyDown)
        : alive_(std::make_shared<std::function<void(unsigned, unsigned)>>(std::move(keyDown))),
          grab_([weak = std::weak_ptr(alive_)](unsigned key, unsigned mods) {
              PostToUiThread([weak, key, mods] {
                  if (auto handler = weak.lock()) (*handler)(key, mods);
              });
          }) {}
    bool Grab() override { return grab_.Grab(); }
    void Release() override { grab_.Release(); }

private:
    std::shared_ptr<std::function<void(unsigned, unsigned)>> alive_;
    Win32KeyboardGrab grab_;
};

}  // namespace

Win32PanelEvents::Win32PanelEvents(Win32HostWindow& window, Win32Hotkeys& hotkeys, Win32Tray& tray)
    : window_(window),
      hotkeys_(hotkeys),
      tray_(tray),
      keyboard_([this](unsigned key, unsigned mods) {
          PostToUiThread([this, key, mods] {
              if (h_.keyDown) h_.keyDown(key, mods);
          });
      }) {}

Win32PanelEvents::~Win32PanelEvents() {
    window_.SetMessageFilter(nullptr);
}

void Win32PanelEvents::Connect(PanelEventHandlers handlers) {
    h_ = std::move(handlers);
    window_.SetMessageFilter([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return OnMessage(message, wParam, lParam, result);
    });
}

// True when an ordinary window of another program lies above the panel and overlaps it.
bool Win32PanelEvents::PanelCovered() {
    HWND panel = window_.hwnd();
    RECT mine{};
    if (!::GetWindowRect(panel, &mine)) return false;
    for (HWND w = ::GetWindow(panel, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV)) {
        if (!::IsWindowVisible(w) || OwnedByUs(w)) continue;
        const LONG_PTR ex = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
        if (ex & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) continue;
        if (::GetWindow(w, GW_OWNER)) continue;
        RECT r{}, both{};
        if (::GetWindowRect(w, &r) && ::IntersectRect(&both, &r, &mine)) return true;
    }
    return false;
}

std::unique_ptr<KeyboardGrabPort> Win32PanelEvents::KeyGrabFor(
    HostWindow&, std::function<void(unsigned, unsigned)> keyDown) {
    return std::make_unique<WindowKeyGrab>(std::move(keyDown));
}

bool Win32PanelEvents::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND hwnd = window_.hwnd();
    switch (message) {
        case WM_HOTKEY:
            if (hotkeys_.OnHotkeyMessage(wParam)) {
                *result = 0;
                return true;
            }
            return false;
        case kTrayMessage:
            tray_.OnMessage(message, wParam, lParam);
            *result = 0;
            return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (!Capturing()) return false;
            // While the keyboard is held, its hook hands on every key but the modifiers, which
            // arrive here and are dropped (they would clear the field after the key).
            if (!keyboard_.held() && h_.keyDown)
                h_.keyDown(static_cast<unsigned>(wParam), HeldModifiers());
            *result = 0;
            return true;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (!Capturing()) return false;
            *result = 0;
            return true;
        case WM_COMMAND:
            // Menu commands (no control, not an accelerator).
            if (lParam != 0 || HIWORD(wParam) != 0) return false;
            if (h_.menuCommand) h_.menuCommand(LOWORD(wParam));
            *result = 0;
            return true;
        case WM_ACTIVATE:
            // Focus going to one of our own windows (a box, a menu, the settings) is no loss.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND to = reinterpret_cast<HWND>(lParam);
                if ((!to || !OwnedByUs(to)) && h_.focusLost) h_.focusLost();
            }
            return false;
        case WM_MOUSEMOVE:
            if (!trackingLeave_) {
                TRACKMOUSEEVENT t{};
                t.cbSize = sizeof(t);
                t.dwFlags = TME_LEAVE;
                t.hwndTrack = hwnd;
                trackingLeave_ = ::TrackMouseEvent(&t) != FALSE;
            }
            return false;
        case WM_MOUSELEAVE: {
            trackingLeave_ = false;
            // Still over the panel, or over one of our own menus or boxes: not left.
            POINT at{};
            if (::GetCursorPos(&at) && ClassifyPoint(at) == PointerOver::OwnWindow) return false;
            if (h_.pointerLeft) h_.pointerLeft();
            return false;
        }
        case WM_MOVE:
        case WM_SIZE:
            if (h_.frameChanged) h_.frameChanged();
            return false;
        case WM_NCHITTEST:
            // Clicks during a slide at an edge do nothing.
            if (h_.swallowClicks && h_.swallowClicks()) {
                *result = HTNOWHERE;
                return true;
            }
            return false;
        default: break;
    }
    if (message == tray_.taskbarCreatedMessage() && message != 0) {
        // A new taskbar: the icon comes back, and the panel hotkey is registered again.
        tray_.OnMessage(message, wParam, lParam);
        if (h_.shellRestarted) h_.shellRestarted();
        *result = 0;
        return true;
    }
    return false;
}

}  // namespace tovo::platform::win32
