#pragma once
// The settings page's bridge: every `sendMessage_set(type, action, a, b, c, d)` call of the page is
// answered here. Saving a value writes one key of cfg.ini and schedules the reload that applies
// the whole configuration once per burst of saves.
#include <functional>
#include <string>
#include <string_view>

#include "webhost/bridge_services.h"
#include "webhost/main_bridge.h"

namespace tovo::shell {
struct AppState;
class ConfigStore;
class LanguageStore;
}  // namespace tovo::shell

namespace tovo::webhost {

/// The settings window's own operations that its page asks for.
class SettingsWindowService {
public:
    virtual ~SettingsWindowService() = default;
    /// "resize" "move": starts a drag of the settings window; kept on screen when it ends.
    /// Returns false when no drag could start.
    virtual bool StartMove() = 0;
    /// "button" "1001": hides the window and closes it once the call has returned.
    virtual void Close() = 0;
    /// "button" "1002": the developer menu at the pointer.
    virtual void ShowDebugMenu() = 0;
    /// "menu" "text": the text-field menu at the pointer.
    virtual void ShowTextMenu() = 0;
};

/// What the settings bridge answers from. The pointers may be null: the requests that need them
/// then answer no value. All pointees must outlive the bridge.
struct SettingsBridgeServices {
    const shell::AppState* app = nullptr;  ///< version, data folder (skin/)
    shell::ConfigStore* config = nullptr;  ///< settings in memory and cfg.ini
    const shell::LanguageStore* language = nullptr;
    LaunchService* launch = nullptr;  ///< "cmd" "open"
    SettingsWindowService* window = nullptr;
    /// Schedules the reload after a save; may be empty.
    std::function<void()> scheduleReload;
    /// "cmd" "keyCapture": key capture for the settings window's hotkey field on or off; may be
    /// empty (then the request does nothing).
    std::function<void(bool on)> keyCapture;
    /// "cmd" "hotKeyState": the panel hotkey's state word ("registered", "taken", ...); may be
    /// empty (then the request answers no value).
    std::function<std::string()> hotkeyState;
    /// "usage" "clear": forgets what search has learned; true when it is gone. May be empty (then
    /// the request answers no value).
    std::function<bool()> clearUsage;
};

/// Why a "cfg" "save" was refused, or `Saved`.
enum class SettingsSaveResult {
    Saved,
    NoKey,         ///< "", "null" or "undefined": nothing written (a reload still follows)
    UnknownKey,    ///< not a setting of the settings page
    NotANumber,    ///< a switch that is not "0"/"1", a number that is not a decimal integer
    TooLong,       ///< longer than a read returns, so it would not read back whole
    BadThemeName,  ///< a theme name that would leave the skin folder
    WriteFailed,   ///< cfg.ini could not be written (read-only, unreadable, disk full)
};

/// Checks and writes one setting. Never schedules anything.
SettingsSaveResult SaveSetting(const shell::ConfigStore& config, std::string_view key,
                               std::string_view value);

class SettingsBridge {
public:
    explicit SettingsBridge(SettingsBridgeServices services) : s_(std::move(services)) {}

    /// Answers one `sendMessage_set` call. "cfg" "save" answers true when the value was stored
    /// and false when it was refused or could not be written, so the page can say so.
    BridgeReply Handle(const BridgeRequest& request);

    SettingsBridgeServices& services() { return s_; }

private:
    BridgeReply Cfg(const BridgeRequest& request);
    BridgeReply Command(const BridgeRequest& request);

    SettingsBridgeServices s_;
};

}  // namespace tovo::webhost
