#pragma once
// The settings window of the Linux program: its native window, menus, reload after a save, and
// the connections to the panel (open from the page's menu, text-field menu) and to the reload.
#include <memory>

#include "platform/linux/popup_menu_gtk.h"
#include "platform/linux/settings_gtk.h"
#include "platform/linux/timers_glib.h"
#include "platform/linux/web_engine_gtk.h"
#include "shell/config.h"
#include "webhost/panel_window.h"
#include "webhost/settings_window.h"

namespace tovo::app {

struct LinuxSettingsParts {
    shell::AppState& app;
    shell::ConfigStore& config;
    shell::LanguageStore& language;
    platform::gtk::GtkWebEngine& engine;
    platform::gtk::GlibTimers& timers;
    platform::gtk::GtkSettingsPort& settingsPort;
    webhost::PanelWindow& panel;
    webhost::ResourceContext resources;
    webhost::LaunchService* launcher = nullptr;
};

/// Owns the settings window and its helpers; lives as long as the panel.
class LinuxSettings {
public:
    explicit LinuxSettings(LinuxSettingsParts parts);
    ~LinuxSettings();
    webhost::SettingsWindow& window() { return *window_; }

private:
    LinuxSettingsParts p_;
    platform::gtk::GtkPopupMenus menus_;
    shell::ReloadScheduler reload_;
    std::unique_ptr<webhost::SettingsWindow> window_;
};

}  // namespace tovo::app
