#pragma once
// Wiring of the desktop triggers on Linux: the panel hotkey and item hotkeys (X11 key grabs), key
// capture on the launcher panel, the notification of hotkeys that cannot be had, and the requests
// of the command line that reach the running copy.
#include <functional>
#include <memory>
#include <string>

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
namespace tovo::platform::gtk {
class GtkHostWindow;
}
namespace tovo::desktop {
class Hotkeys;
}

namespace tovo::app {

/// The settings port of the program: every effect goes to `inner`, except the panel hotkey and
/// the tray icon, which go to the handlers set later (before the first load of the settings).
class DesktopSettingsPort final : public platform::SettingsPort {
public:
    explicit DesktopSettingsPort(platform::SettingsPort& inner) : inner_(inner) {}
    std::function<void(bool enabled, const std::string& hotKey)> onHotKey;
    std::function<void(bool hidden, int colour)> onTray;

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
    void StartMouseHook() override { inner_.StartMouseHook(); }
    bool SetCornerPoll(bool armed) override { return inner_.SetCornerPoll(armed); }
    bool SetEdgeDocking(bool docked) override { return inner_.SetEdgeDocking(docked); }
    void KeepPanelOnScreen() override { inner_.KeepPanelOnScreen(); }
    void SetBackupTimer(bool armed) override { inner_.SetBackupTimer(armed); }
    void RunPanelScript(const std::string& script) override { inner_.RunPanelScript(script); }
    void ShowNotice(const std::string& text, const std::string& caption) override {
        inner_.ShowNotice(text, caption);
    }

private:
    platform::SettingsPort& inner_;
};

/// What the desktop triggers work on. Every reference must outlive the object.
struct LinuxDesktopParts {
    shell::AppState& app;
    shell::ConfigStore& config;
    const shell::LanguageStore& language;
    platform::gtk::GtkHostWindow& window;
    webhost::PanelWindow& panel;
    webhost::MainBridge& bridge;
    store::JdbStore& jdb;
    DesktopSettingsPort& settings;
};

class LinuxDesktop {
public:
    /// Call after the toolkit is up and before the panel is created (its creation loads the
    /// settings, which register the panel hotkey).
    explicit LinuxDesktop(LinuxDesktopParts parts);
    ~LinuxDesktop();

    /// The answer to one request of the command line (see desktop/panel_requests.h).
    std::string AnswerRequest(const std::string& text);
    /// The do-not-disturb flag of the tray menu.
    bool DoNotDisturb() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace tovo::app
