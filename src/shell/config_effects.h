#pragma once
// The native effects of applying the configuration. The core decides what to apply and in which
// order (shell/config.h); an adapter per platform carries each effect out on the launcher panel,
// the settings window, the tray, the timers and the shell.
#include <string>
#include <string_view>
#include <vector>

#include "platform/autostart_port.h"

namespace tovo::platform {

class SettingsPort {
public:
    virtual ~SettingsPort() = default;

    /// Full path of the auto-start shortcut called `name` in the user's auto-start folder (the
    /// adapter adds the extension of its shortcut format). Returns "" when the folder is unknown.
    virtual std::string AutoStartShortcutPath(std::string_view name) = 0;
    /// True when a file exists at `path`.
    virtual bool ShortcutExists(const std::string& path) = 0;
    /// Writes the shortcut, creating its folder when missing. Returns false when nothing was
    /// written.
    virtual bool CreateAutoStartShortcut(const AutoStartShortcut& shortcut) = 0;
    /// Deletes the shortcut. Returns true when it is gone afterwards (a missing file is no error).
    virtual bool RemoveAutoStartShortcut(const std::string& path) = 0;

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

}  // namespace tovo::platform
