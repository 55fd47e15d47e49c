#pragma once
// The settings window of the Windows program: a second top-level window of the host with its own
// engine view, its reload after a save, and its connections to the panel (opened from the page's
// menu and by a running copy's request) and to the configuration reload.
#include <memory>

#include "platform/popup_menu_port.h"
#include "platform/timer_port.h"
#include "platform/web_engine.h"
#include "shell/config.h"
#include "webhost/panel_window.h"
#include "webhost/settings_window.h"

namespace tovo::platform::win32 {
class Win32SettingsPort;
}

namespace tovo::app {

struct Win32SettingsParts {
    shell::AppState& app;
    shell::ConfigStore& config;
    shell::LanguageStore& language;
    platform::WebEngine& engine;
    platform::TimerPort& timers;
    platform::win32::Win32SettingsPort& settingsPort;
    webhost::PanelWindow& panel;
    webhost::ResourceContext resources;
    webhost::LaunchService* launcher = nullptr;
    /// The native menus (developer menu, text-field menu); none shows while this is null.
    platform::PopupMenuPort* menus = nullptr;
};

/// Owns the settings window; lives as long as the panel.
class Win32Settings {
public:
    explicit Win32Settings(Win32SettingsParts parts);
    ~Win32Settings();
    Win32Settings(const Win32Settings&) = delete;
    Win32Settings& operator=(const Win32Settings&) = delete;

    webhost::SettingsWindow& window() { return *window_; }

private:
    Win32SettingsParts p_;
    shell::ReloadScheduler reload_;
    std::unique_ptr<webhost::SettingsWindow> window_;
};

}  // namespace tovo::app
