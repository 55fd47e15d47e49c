#pragma once
// Wiring of the desktop services on Windows: the panel hotkey and item hotkeys, key capture on the
// launcher panel, the tray icon with its menu and hover, the native popup menus, the mouse
// triggers of the low-level mouse hook, the panel's visibility rules (focus loss, pointer leaving,
// saved geometry, edge and corner polls, full-screen quiet), and the requests of the command line
// that reach the running copy.
#include <functional>
#include <memory>
#include <string>

#include "platform/popup_menu_port.h"
#include "platform/settings_port.h"

namespace tovo::shell {
struct AppState;
class ConfigStore;
class LanguageStore;
}  // namespace tovo::shell
namespace tovo::store {
class JdbStore;
}
namespace tovo::webhost {
class MainBridge;
class PanelWindow;
}  // namespace tovo::webhost
namespace tovo::platform {
class TimerPort;
}
namespace tovo::platform::win32 {
class Win32HostWindow;
}

namespace tovo::app {

/// The settings port of the Windows program: every effect goes to `inner`, except the panel
/// hotkey, the tray icon, the mouse hook and the edge and corner polls, which go to the handlers
/// set by Win32Desktop (before the first load of the settings).
class Win32DesktopSettingsPort final : public platform::SettingsPort {
public:
    explicit Win32DesktopSettingsPort(platform::SettingsPort& inner) : inner_(inner) {}
    std::function<void(bool enabled, const std::string& hotKey)> onHotKey;
    std::function<void(bool hidden, int colour)> onTray;
    std::function<void()> onStartMouseHook;
    /// Called on every apply of the settings, after the mouse hook step.
    std::function<void()> onApplyMouse;
    std::function<bool(bool)> onCornerPoll;
    std::function<bool(bool)> onEdgeDocking;

    std::string AutoStartShortcutPath(std::string_view name) override {
        return inner_.AutoStartShortcutPath(name);
    }
    bool ShortcutExists(const std::string& path) override { return inner_.ShortcutExists(path); }
    bool CreateAutoStartShortcut(const platform::AutoStartShortcut& s) override {
        return inner_.CreateAutoStartShortcut(s);
    }
    bool RemoveAutoStartShortcut(const std::string& path) override {
        return inner_.RemoveAutoStartShortcut(path);
    }
    void SetPanelTopmost(bool topmost) override { inner_.SetPanelTopmost(topmost); }
    void RaiseSettingsWindow() override { inner_.RaiseSettingsWindow(); }
    void RegisterPanelHotKey(bool enabled, const std::string& hotKey) override {
        if (onHotKey) onHotKey(enabled, hotKey);
        inner_.RegisterPanelHotKey(enabled, hotKey);
    }
    void UpdateTrayIcon(bool hidden, int colour) override {
        if (onTray) onTray(hidden, colour);
        inner_.UpdateTrayIcon(hidden, colour);
    }
    void SetViewZoom(double factor) override { inner_.SetViewZoom(factor); }
    void SetBorderResize(bool allowed) override { inner_.SetBorderResize(allowed); }
    void ReevaluateTrimming() override { inner_.ReevaluateTrimming(); }
    void StartMouseHook() override {
        if (onStartMouseHook)
            onStartMouseHook();
        else
            inner_.StartMouseHook();
    }
    bool SetCornerPoll(bool armed) override {
        if (onApplyMouse) onApplyMouse();
        return onCornerPoll ? onCornerPoll(armed) : inner_.SetCornerPoll(armed);
    }
    bool SetEdgeDocking(bool docked) override {
        return onEdgeDocking ? onEdgeDocking(docked) : inner_.SetEdgeDocking(docked);
    }
    void KeepPanelOnScreen() override { inner_.KeepPanelOnScreen(); }
    void SetBackupTimer(bool armed) override { inner_.SetBackupTimer(armed); }
    void RunPanelScript(const std::string& script) override { inner_.RunPanelScript(script); }
    void ShowNotice(const std::string& text, const std::string& caption) override {
        inner_.ShowNotice(text, caption);
    }

private:
    platform::SettingsPort& inner_;
};

/// What the desktop services work on. Every reference must outlive the object.
struct Win32DesktopParts {
    shell::AppState& app;
    shell::ConfigStore& config;
    const shell::LanguageStore& language;
    platform::win32::Win32HostWindow& window;
    webhost::PanelWindow& panel;
    webhost::MainBridge& bridge;
    store::JdbStore& jdb;
    platform::TimerPort& timers;
    Win32DesktopSettingsPort& settings;
};

class Win32Desktop {
public:
    /// Call on the UI thread after the panel window exists and before the panel is created (its
    /// creation loads the settings, which register the panel hotkey and show the tray icon).
    explicit Win32Desktop(Win32DesktopParts parts);
    ~Win32Desktop();
    Win32Desktop(const Win32Desktop&) = delete;
    Win32Desktop& operator=(const Win32Desktop&) = delete;

    /// The answer to one request of the command line (see desktop/panel_requests.h).
    std::string AnswerRequest(const std::string& text);
    /// The native popup menus (tray, text fields), shared with the settings window.
    platform::PopupMenuPort& menus();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace tovo::app
