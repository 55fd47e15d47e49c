#pragma once
// The effects of applying the configuration. The core decides what to apply and in which order
// (shell/config.h); the desktop composition carries each effect out on the launcher panel, the
// settings window, the tray, the timers and the mouse triggers. The auto-start shortcut goes to
// its own port (platform/autostart_port.h).
#include <string>

namespace tovo::shell {

class ConfigEffects {
public:
    virtual ~ConfigEffects() = default;

    /// On: brings the panel to the front and keeps it above other windows; off: a normal window.
    virtual void SetPanelTopmost(bool topmost) = 0;
    /// Raises the settings window (when it exists) into the top-most band, without moving it.
    virtual void RaiseSettingsWindow() = 0;
    /// (Re)registers the global show/hide hotkey; failures are silent and retried next time.
    virtual void RegisterPanelHotKey(bool enabled, const std::string& hotKey) = 0;
    /// Creates, updates or removes the tray icon (`colour`: 0 colour, 1 white, 2 black).
    virtual void UpdateTrayIcon(bool hidden, int colour) = 0;

    /// Zoom factor of the panel's web view (1.0 = 100 %).
    virtual void SetViewZoom(double factor) = 0;
    /// Whether the panel can be resized from its border.
    virtual void SetBorderResize(bool allowed) = 0;
    /// Starts or stops the periodic memory trimming for the current settings and visibility.
    virtual void ReevaluateTrimming() = 0;

    /// Starts the mouse-hook thread unless it already runs.
    virtual void StartMouseHook() = 0;
    /// Arms (replacing a running one) or disarms the screen-corner poll. Returns false when the
    /// poll timer cannot be created; disarming always succeeds.
    virtual bool SetCornerPoll(bool armed) = 0;
    /// Arms the edge poll and slides the panel to its edge, or disarms it. Returns false when the
    /// poll timer cannot be created; disarming always succeeds.
    virtual bool SetEdgeDocking(bool docked) = 0;
    /// Moves the panel fully onto its monitor.
    virtual void KeepPanelOnScreen() = 0;
    /// Arms (restarting the interval) or disarms the automatic backup timer.
    virtual void SetBackupTimer(bool armed) = 0;

    /// Runs a "javascript:" text in the launcher page.
    virtual void RunPanelScript(const std::string& script) = 0;
    /// Top-most message box owned by the panel, OK button; `caption` " " when there is none.
    virtual void ShowNotice(const std::string& text, const std::string& caption) = 0;
};

}  // namespace tovo::shell
