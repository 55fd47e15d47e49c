#include "support/fake_settings_port.h"

namespace tovo::test {
namespace {
std::string Flag(bool b) {
    return b ? "1" : "0";
}
}  // namespace

std::vector<std::string> FakeSettingsPort::CallsTo(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.starts_with(prefix)) out.push_back(c);
    return out;
}

int FakeSettingsPort::IndexOf(const std::string& prefix) const {
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].starts_with(prefix)) return static_cast<int>(i);
    return -1;
}

std::string FakeSettingsPort::AutoStartShortcutPath(std::string_view name) {
    calls.push_back("AutoStartShortcutPath " + std::string(name));
    return autoStartFolder.empty() ? std::string()
                                   : autoStartFolder + std::string(name) + ".desktop";
}

bool FakeSettingsPort::ShortcutExists(const std::string& path) {
    calls.push_back("ShortcutExists " + path);
    return existingFiles.count(path) != 0;
}

bool FakeSettingsPort::CreateAutoStartShortcut(const platform::AutoStartShortcut& shortcut) {
    calls.push_back("CreateAutoStartShortcut " + shortcut.path);
    createdShortcuts.push_back(shortcut);
    if (createShortcutResult) existingFiles.insert(shortcut.path);
    return createShortcutResult;
}

bool FakeSettingsPort::RemoveAutoStartShortcut(const std::string& path) {
    calls.push_back("RemoveAutoStartShortcut " + path);
    existingFiles.erase(path);
    return true;
}

void FakeSettingsPort::SetPanelTopmost(bool topmost) {
    calls.push_back("SetPanelTopmost " + Flag(topmost));
}
void FakeSettingsPort::RaiseSettingsWindow() {
    calls.push_back("RaiseSettingsWindow");
}
void FakeSettingsPort::RegisterPanelHotKey(bool enabled, const std::string& hotKey) {
    calls.push_back("RegisterPanelHotKey " + Flag(enabled) + " " + hotKey);
}
void FakeSettingsPort::UpdateTrayIcon(bool hidden, int colour) {
    calls.push_back("UpdateTrayIcon " + Flag(hidden) + " " + std::to_string(colour));
}
void FakeSettingsPort::SetViewZoom(double factor) {
    calls.push_back("SetViewZoom " + std::to_string(static_cast<int>(factor * 100 + 0.5)));
}
void FakeSettingsPort::SetBorderResize(bool allowed) {
    calls.push_back("SetBorderResize " + Flag(allowed));
}
void FakeSettingsPort::ReevaluateTrimming() {
    calls.push_back("ReevaluateTrimming");
}
void FakeSettingsPort::StartMouseHook() {
    calls.push_back("StartMouseHook");
}
bool FakeSettingsPort::SetCornerPoll(bool armed) {
    calls.push_back("SetCornerPoll " + Flag(armed));
    return !armed || cornerPollResult;
}
bool FakeSettingsPort::SetEdgeDocking(bool docked) {
    calls.push_back("SetEdgeDocking " + Flag(docked));
    return !docked || edgeDockingResult;
}
void FakeSettingsPort::KeepPanelOnScreen() {
    calls.push_back("KeepPanelOnScreen");
}
void FakeSettingsPort::SetBackupTimer(bool armed) {
    calls.push_back("SetBackupTimer " + Flag(armed));
}
void FakeSettingsPort::RunPanelScript(const std::string& script) {
    calls.push_back("RunPanelScript " + script);
}
void FakeSettingsPort::ShowNotice(const std::string& text, const std::string& caption) {
    calls.push_back("ShowNotice " + text + "|" + caption);
}

bool FakeTimerPort::Arm(unsigned id, unsigned intervalMs, std::function<void()> onFire) {
    calls.push_back("Arm " + std::to_string(id) + " " + std::to_string(intervalMs));
    if (!armResult) return false;
    armed[id] = Timer{intervalMs, std::move(onFire)};
    return true;
}

void FakeTimerPort::Kill(unsigned id) {
    calls.push_back("Kill " + std::to_string(id));
    armed.erase(id);
}

bool FakeTimerPort::Fire(unsigned id) {
    auto it = armed.find(id);
    if (it == armed.end()) return false;
    auto callback = it->second.onFire;  // the callback may kill (erase) its own timer
    callback();
    return true;
}

}  // namespace tovo::test
