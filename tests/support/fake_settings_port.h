#pragma once
// Test doubles of the configuration's effects (with the auto-start port) and the timer port: every
// call is recorded as one line of text, results are injected through public fields.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/autostart_port.h"
#include "platform/timer_port.h"
#include "shell/config_effects.h"

namespace tovo::test {

/// The auto-start port and the configuration effects in one, recording both in one call log (the
/// order of the apply steps crosses them).
class FakeSettingsPort : public platform::AutoStartPort, public shell::ConfigEffects {
public:
    // Injected results.
    std::string autoStartFolder = "/autostart/";  ///< "" plays an unknown folder
    std::set<std::string> existingFiles;          ///< what ShortcutExists answers true for
    bool createShortcutResult = true;
    bool cornerPollResult = true;
    bool edgeDockingResult = true;

    // Recorded calls, e.g. "SetPanelTopmost 1", "ShowNotice 定时器创建失败！| ".
    std::vector<std::string> calls;
    std::vector<platform::AutoStartShortcut> createdShortcuts;

    /// Recorded calls whose text starts with `prefix`.
    std::vector<std::string> CallsTo(const std::string& prefix) const;
    /// Index of the first call starting with `prefix`, or -1.
    int IndexOf(const std::string& prefix) const;

    std::string AutoStartShortcutPath(std::string_view name) override;
    bool ShortcutExists(const std::string& path) override;
    bool CreateAutoStartShortcut(const platform::AutoStartShortcut& shortcut) override;
    bool RemoveAutoStartShortcut(const std::string& path) override;
    void SetPanelTopmost(bool topmost) override;
    void RaiseSettingsWindow() override;
    void RegisterPanelHotKey(bool enabled, const std::string& hotKey) override;
    void UpdateTrayIcon(bool hidden, int colour) override;
    void SetViewZoom(double factor) override;
    void SetBorderResize(bool allowed) override;
    void ReevaluateTrimming() override;
    void StartMouseHook() override;
    bool SetCornerPoll(bool armed) override;
    bool SetEdgeDocking(bool docked) override;
    void KeepPanelOnScreen() override;
    void SetBackupTimer(bool armed) override;
    void RunPanelScript(const std::string& script) override;
    void ShowNotice(const std::string& text, const std::string& caption) override;
};

class FakeTimerPort : public platform::TimerPort {
public:
    struct Timer {
        unsigned intervalMs = 0;
        std::function<void()> onFire;
    };
    bool armResult = true;            ///< injected result of Arm
    std::map<unsigned, Timer> armed;  ///< timers currently armed
    std::vector<std::string> calls;   ///< "Arm 60356 1", "Kill 60356"

    bool Arm(unsigned id, unsigned intervalMs, std::function<void()> onFire) override;
    void Kill(unsigned id) override;

    /// Runs the callback of timer `id` as the message loop would. Returns false when not armed.
    bool Fire(unsigned id);
};

}  // namespace tovo::test
