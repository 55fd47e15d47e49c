#pragma once
// The native effects of the configuration on Linux. Effects that belong to features not built
// yet (global hotkey, tray icon, mouse hook, screen-corner and edge polls, memory trimming) do
// nothing; those that report a result report success, so no false error is shown.
#include <functional>
#include <string>

#include "platform/settings_port.h"
#include "platform/web_engine.h"
#include "platform/window_port.h"

namespace tovo::platform::gtk {

class GtkSettingsPort final : public SettingsPort {
public:
    /// `window` must outlive the port; `keepOnScreen` moves the panel onto its monitor.
    GtkSettingsPort(HostWindow& window, std::function<void()> keepOnScreen)
        : window_(window), keepOnScreen_(std::move(keepOnScreen)) {}
    /// The panel's view once it exists (null before).
    void SetView(WebView* view) { view_ = view; }
    /// Starts or stops the database backups (the store owns the timer's work).
    void SetBackupHandler(std::function<void(bool armed)> handler) {
        backupTimer_ = std::move(handler);
    }

    std::string AutoStartShortcutPath(std::string_view name) override;
    bool ShortcutExists(const std::string& path) override;
    bool CreateAutoStartShortcut(const AutoStartShortcut& shortcut) override;
    bool RemoveAutoStartShortcut(const std::string& path) override;
    void SetPanelTopmost(bool topmost) override { window_.SetTopmost(topmost); }
    void RaiseSettingsWindow() override {
        if (raiseSettings_) raiseSettings_();
    }
    /// What keeps the settings window above the panel after a reload.
    void SetSettingsRaiser(std::function<void()> raise) { raiseSettings_ = std::move(raise); }
    void RegisterPanelHotKey(bool, const std::string&) override {}
    void UpdateTrayIcon(bool, int) override {}
    void SetViewZoom(double factor) override {
        if (view_) view_->SetZoomFactor(factor);
    }
    void SetBorderResize(bool allowed) override { window_.SetResizable(allowed); }
    void ReevaluateTrimming() override {}
    void StartMouseHook() override {}
    // Corner and edge docking are stored and shown but do nothing yet; no false error box.
    bool SetCornerPoll(bool) override { return true; }
    bool SetEdgeDocking(bool) override { return true; }
    void KeepPanelOnScreen() override {
        if (keepOnScreen_) keepOnScreen_();
    }
    void SetBackupTimer(bool armed) override {
        if (backupTimer_) backupTimer_(armed);
    }
    void RunPanelScript(const std::string& script) override {
        if (view_) view_->RunScript(script);
    }
    void ShowNotice(const std::string& text, const std::string& caption) override {
        window_.ShowNotice(text, caption, NoticeIcon::None);
    }

private:
    HostWindow& window_;
    std::function<void()> keepOnScreen_;
    WebView* view_ = nullptr;
    std::function<void(bool)> backupTimer_;
    std::function<void()> raiseSettings_;
};

/// The text of a desktop entry that starts `shortcut.target` with its arguments at log-in.
std::string AutoStartDesktopEntry(const AutoStartShortcut& shortcut);

}  // namespace tovo::platform::gtk
