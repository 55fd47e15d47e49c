#pragma once
// Wiring of the panel's visibility on Linux: the pointer leaving the panel, focus loss, moves and
// resizes (saved geometry), the edge and corner polls, and the mouse-button triggers over a
// passive root grab. The settings port below routes the apply steps of those features here, so
// every apply (the start and each reload) arms or releases them at once.
#include <functional>
#include <memory>
#include <string>

#include "platform/settings_port.h"

namespace tovo::shell {
class ConfigStore;
}
namespace tovo::webhost {
class PanelWindow;
}
namespace tovo::platform {
class TimerPort;
}
namespace tovo::platform::gtk {
class GtkHostWindow;
}

namespace tovo::app {

/// Forwards every effect to `inner`, except the mouse hook, the corner poll and edge docking,
/// which go to the handlers set by LinuxVisibility.
class VisibilitySettingsPort final : public platform::SettingsPort {
public:
    explicit VisibilitySettingsPort(platform::SettingsPort& inner) : inner_(inner) {}
    /// Called on every apply of the settings (mouse hook request or not).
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
        inner_.RegisterPanelHotKey(enabled, hotKey);
    }
    void UpdateTrayIcon(bool hidden, int colour) override { inner_.UpdateTrayIcon(hidden, colour); }
    void SetViewZoom(double factor) override { inner_.SetViewZoom(factor); }
    void SetBorderResize(bool allowed) override { inner_.SetBorderResize(allowed); }
    void ReevaluateTrimming() override { inner_.ReevaluateTrimming(); }
    void StartMouseHook() override {}  // the grab follows the settings in SetCornerPoll
    bool SetCornerPoll(bool armed) override {
        // Runs once in every apply, after the mouse hook step: the triggers follow the settings.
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

struct LinuxVisibilityParts {
    shell::ConfigStore& config;
    platform::gtk::GtkHostWindow& window;
    webhost::PanelWindow& panel;
    platform::TimerPort& timers;
    VisibilitySettingsPort& settings;
    /// The do-not-disturb flag of the tray menu.
    std::function<bool()> doNotDisturb;
};

class LinuxVisibility {
public:
    /// Call after the toolkit is up and before the panel is created.
    explicit LinuxVisibility(LinuxVisibilityParts parts);
    ~LinuxVisibility();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace tovo::app
