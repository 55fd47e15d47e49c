#include "app/win32_desktop.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "desktop/hotkeys.h"
#include "desktop/mouse_triggers.h"
#include "desktop/panel_commands.h"
#include "desktop/panel_requests.h"
#include "platform/timer_port.h"
#include "platform/win32/hotkeys_win32.h"
#include "platform/win32/mouse_win32.h"
#include "platform/win32/popup_menu_win32.h"
#include "platform/win32/tray_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/window_win32.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/jdb_store.h"
#include "webhost/main_bridge.h"
#include "webhost/panel_window.h"

namespace tovo::app {

namespace win32 = platform::win32;

namespace {

constexpr unsigned kTrayHoverTimer = 61401;

desktop::MouseTriggerSettings TriggerSettings(const shell::Config& cfg) {
    desktop::MouseTriggerSettings s;
    s.hotKeyEnable = cfg.mouseHotKeyEnable == 1;
    s.toggleAnywhere = cfg.mouseMiddleTogglePanel == 1;
    s.desktopShow = cfg.mouseMiddleDesktopShow == 1;
    s.taskListDouble = cfg.dblclickShowTask == 1;
    s.mouseHotKey = cfg.mouseHotKey;
    return s;
}

bool OwnedByUs(HWND w) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    return pid == ::GetCurrentProcessId();
}

// True when an ordinary window of another program lies above the panel and overlaps it.
bool PanelCovered(HWND panel) {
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

}  // namespace

struct Win32Desktop::State {
    explicit State(Win32DesktopParts p)
        : parts(p), hotkeyPort(p.window.hwnd()), tray(p.window.hwnd()), menus(p.window.hwnd()) {}

    Win32DesktopParts parts;
    win32::Win32Hotkeys hotkeyPort;
    std::unique_ptr<win32::Win32KeyboardGrab> keyboard;
    std::unique_ptr<desktop::Hotkeys> hotkeys;
    win32::Win32Tray tray;
    win32::Win32PopupMenus menus;
    std::unique_ptr<desktop::PanelCommands> commands;
    desktop::PanelRequestHandlers requests;
    win32::Win32Screen screen;
    std::atomic<bool> fullScreenMode{false};
    std::atomic<bool> undisturbed{false};
    std::atomic<bool> togglePending{false};
    bool trackingLeave = false;
    POINT hoverAt{};
    bool hoverArmed = false;
    // Last: its thread reads the members above until it has ended.
    win32::Win32MouseHook mouseHook;

    const shell::Config& cfg() const { return parts.config.config(); }

    void RunPageScript(const std::string& script) {
        if (platform::WebView* view = parts.panel.view()) view->RunScript(script);
    }

    void Command(int id) {
        if (commands) commands->Run(id);
        undisturbed = commands && commands->undisturbed();
    }

    bool Quiet() const { return fullScreenMode && (undisturbed || screen.FrontWindowFullScreen()); }

    // The mouse hook's thread hands over one toggle; triggers before it runs give that same one.
    void HandOverToggle() {
        if (togglePending.exchange(true)) return;
        if (!win32::PostToUiThread([this] {
                togglePending = false;
                parts.panel.TogglePanel(false);
            }))
            togglePending = false;
    }

    void ApplyMouse() {
        fullScreenMode = cfg().fullScreenMode == 1;
        mouseHook.SetSettings(TriggerSettings(cfg()));
    }

    void StartMouseHook() {
        ApplyMouse();
        DWORD error = 0;
        if (mouseHook.Start(&error) || error == 0) return;
        // Told once; the triggers stay dead until the next start of the program.
        static bool told = false;
        if (told) return;
        told = true;
        win32::Win32HostWindow* window = &parts.window;
        win32::PostToUiThread([window, error] {
            window->ShowNotice("MouseHookErrorCode：" + std::to_string(error), " ",
                               platform::NoticeIcon::None);
        });
    }

    // The cursor rests on the tray icon: with the option on, a hidden panel shows when the cursor
    // has not moved for the set delay.
    void OnTrayHover() {
        if (cfg().mouseNotifyIconShow != 1 || parts.panel.IsVisible() || hoverArmed) return;
        if (!::GetCursorPos(&hoverAt)) return;
        hoverArmed = true;
        const unsigned delay = static_cast<unsigned>(std::max(cfg().mouseNotifyIconShowDelay, 1));
        parts.timers.Arm(kTrayHoverTimer, delay, [this] {
            parts.timers.Kill(kTrayHoverTimer);
            hoverArmed = false;
            POINT now{};
            if (::GetCursorPos(&now) && now.x == hoverAt.x && now.y == hoverAt.y &&
                !parts.panel.IsVisible())
                parts.panel.TogglePanel(true);
        });
    }

    void ShowTrayMenu() {
        std::vector<platform::MenuEntry> entries =
            desktop::TrayMenu(parts.language, cfg().debug == 1, commands->undisturbed());
        menus.Popup(entries, [this](int id) { Command(id); });
    }

    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        HWND hwnd = parts.window.hwnd();
        switch (message) {
            case WM_HOTKEY:
                if (hotkeyPort.OnHotkeyMessage(wParam)) {
                    *result = 0;
                    return true;
                }
                return false;
            case win32::kTrayMessage:
                tray.OnMessage(message, wParam, lParam);
                *result = 0;
                return true;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (!hotkeys || !hotkeys->capturing()) return false;
                // While the keyboard is held, its hook hands on every key but the modifiers,
                // which arrive here and are dropped (they would clear the field after the key).
                if (!keyboard || !keyboard->held())
                    hotkeys->OnKeyDown(static_cast<unsigned>(wParam), win32::HeldModifiers());
                *result = 0;
                return true;
            case WM_CHAR:
            case WM_SYSCHAR:
                if (!hotkeys || !hotkeys->capturing()) return false;
                *result = 0;
                return true;
            case WM_COMMAND:
                // Menu commands (no control, not an accelerator).
                if (lParam != 0 || HIWORD(wParam) != 0) return false;
                Command(LOWORD(wParam));
                *result = 0;
                return true;
            case WM_ACTIVATE:
                // Focus going to one of our own windows (a box, a menu, the settings) is no loss.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    HWND to = reinterpret_cast<HWND>(lParam);
                    if (!to || !OwnedByUs(to)) {
                        // Never keep the keyboard of another program's window.
                        if (hotkeys) hotkeys->EndCapture();
                        parts.panel.OnFocusLost();
                    }
                }
                return false;
            case WM_MOUSEMOVE:
                if (!trackingLeave) {
                    TRACKMOUSEEVENT t{};
                    t.cbSize = sizeof(t);
                    t.dwFlags = TME_LEAVE;
                    t.hwndTrack = hwnd;
                    trackingLeave = ::TrackMouseEvent(&t) != FALSE;
                }
                return false;
            case WM_MOUSELEAVE: {
                trackingLeave = false;
                // Still over the panel, or over one of our own menus or boxes: not left.
                POINT at{};
                if (::GetCursorPos(&at) &&
                    win32::ClassifyPoint(at) == desktop::PointerOver::OwnWindow)
                    return false;
                parts.panel.OnPointerLeft();
                return false;
            }
            case WM_MOVE:
            case WM_SIZE: parts.panel.OnFrameChanged(); return false;
            case WM_NCHITTEST:
                // Clicks during a slide at an edge do nothing.
                if (parts.panel.sliding() && cfg().edgeHide == 1) {
                    *result = HTNOWHERE;
                    return true;
                }
                return false;
            default: break;
        }
        if (message == tray.taskbarCreatedMessage() && message != 0) {
            // A new taskbar: the icon comes back, and the panel hotkey is registered again.
            tray.OnMessage(message, wParam, lParam);
            if (hotkeys) hotkeys->RegisterPanelHotKey(cfg().HotKeyEnable == 1, cfg().HotKey);
            *result = 0;
            return true;
        }
        return false;
    }
};

Win32Desktop::Win32Desktop(Win32DesktopParts parts) : s_(std::make_unique<State>(parts)) {
    State& s = *s_;
    webhost::PanelWindow& panel = parts.panel;

    desktop::HotkeyActions actions;
    actions.togglePanel = [&panel] { panel.TogglePanel(false); };
    actions.runPageScript = [&s](const std::string& script) { s.RunPageScript(script); };
    actions.quiet = [&s] { return s.cfg().fullScreenMode == 1 && s.Quiet(); };
    actions.reportTaken = [&s](const std::string& combination) {
        std::string text = s.parts.language.Caption("tips.hotkeyTaken", {{"key", combination}});
        if (text.empty())
            text = "The hotkey " + combination + " cannot be used: another program holds it.";
        s.tray.Notify(s.parts.app.productName, text);
    };
    // While a hotkey field captures, the keyboard is held so that combinations other programs
    // registered still reach the field; each key is handled after the hook has returned.
    s.keyboard = std::make_unique<win32::Win32KeyboardGrab>([&s](unsigned key, unsigned mods) {
        win32::PostToUiThread([&s, key, mods] {
            if (s.hotkeys) s.hotkeys->OnKeyDown(key, mods);
        });
    });
    s.hotkeys = std::make_unique<desktop::Hotkeys>(s.hotkeyPort, s.keyboard.get(), actions);
    s.hotkeyPort.SetPressHandler([&s](int id) { s.hotkeys->OnHotkey(id); });
    parts.settings.onHotKey = [&s](bool enabled, const std::string& text) {
        s.hotkeys->RegisterPanelHotKey(enabled, text);
    };
    parts.bridge.services().hotkeys = s.hotkeys.get();
    // Never keep capturing once the panel hides.
    panel.SetVisibilityListener([&s](bool visible) {
        if (!visible && s.hotkeys) s.hotkeys->EndCapture();
    });

    // The command dispatcher behind the tray menu and the page's menu buttons.
    s.commands = std::make_unique<desktop::PanelCommands>(
        desktop::PanelTargets(panel, [&s](const std::string& script) { s.RunPageScript(script); }));
    panel.SetMenus(&s.menus);

    s.tray.SetHandlers(platform::TrayHandlers{[&panel] { panel.TogglePanel(false); },
                                              [&s] { s.ShowTrayMenu(); },
                                              [&s] { s.OnTrayHover(); }});
    parts.settings.onTray = [&s](bool hidden, int colour) {
        if (hidden)
            s.tray.Remove();
        else
            s.tray.Show(desktop::TrayIconImage(colour), s.parts.app.productName);
    };

    // Visibility: the desktop facts, the quiet rule, the polls and the mouse triggers.
    panel.SetDesktop(&parts.timers, &s.screen);
    panel.SetDoNotDisturb([&s] { return s.commands && s.commands->undisturbed(); });
    panel.SetCoverTest([&s] { return PanelCovered(s.parts.window.hwnd()); });
    s.mouseHook.SetQuietTest([&s] { return s.Quiet(); });
    s.mouseHook.SetToggleHandler([&s] { s.HandOverToggle(); });
    parts.settings.onStartMouseHook = [&s] { s.StartMouseHook(); };
    parts.settings.onApplyMouse = [&s] { s.ApplyMouse(); };
    parts.settings.onCornerPoll = [&panel](bool armed) { return panel.SetCornerPoll(armed); };
    parts.settings.onEdgeDocking = [&panel](bool docked) { return panel.SetEdgeDocking(docked); };

    parts.window.SetMessageFilter(
        [&s](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return s.OnMessage(message, wParam, lParam, result);
        });

    s.requests.toggle = [&panel](bool showOnly) { panel.TogglePanel(showOnly); };
    s.requests.hide = [&panel] { panel.Hide(); };
    // Opening a window or quitting happens after the requester has its answer.
    s.requests.openSettings = [&panel] {
        win32::PostToUiThread([&panel] { panel.OpenSettings(); });
    };
    s.requests.quit = [&panel] { win32::PostToUiThread([&panel] { panel.Quit(false); }); };
    s.requests.itemDatabase = [&jdb = parts.jdb] { return jdb.Load(); };
    s.requests.runPageScript = [&s](const std::string& script) { s.RunPageScript(script); };
    s.requests.hotkeyReport = [&s] { return desktop::FormatHotkeyReport(s.hotkeys->Report()); };
}

platform::PopupMenuPort& Win32Desktop::menus() {
    return s_->menus;
}

Win32Desktop::~Win32Desktop() {
    State& s = *s_;
    s.hotkeys->EndCapture();
    s.parts.window.SetMessageFilter(nullptr);
    s.parts.timers.Kill(kTrayHoverTimer);
    s.parts.panel.SetVisibilityListener(nullptr);
    s.parts.panel.SetMenus(nullptr);
    s.parts.panel.SetCoverTest(nullptr);
    s.parts.panel.SetDoNotDisturb(nullptr);
    s.parts.panel.SetDesktop(&s.parts.timers, nullptr);
    s.parts.bridge.services().hotkeys = nullptr;
    s.parts.settings.onHotKey = nullptr;
    s.parts.settings.onTray = nullptr;
    s.parts.settings.onStartMouseHook = nullptr;
    s.parts.settings.onApplyMouse = nullptr;
    s.parts.settings.onCornerPoll = nullptr;
    s.parts.settings.onEdgeDocking = nullptr;
}

std::string Win32Desktop::AnswerRequest(const std::string& text) {
    return desktop::AnswerPanelRequest(text, s_->requests);
}

}  // namespace tovo::app
