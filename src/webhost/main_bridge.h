#pragma once
// The launcher page's bridge: every `sendMessage(type, action, a, b, c, d)` call of the page is
// dispatched here by exact type and action to the service that owns it, and answered with a
// boolean, a text or no value. A request that matches nothing, or whose service is not present,
// answers no value and does nothing.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "webhost/bridge_services.h"
#include "webhost/host_services.h"

namespace tovo::shell {
struct AppState;
struct Config;
class ConfigFile;
class LanguageStore;
}  // namespace tovo::shell

namespace tovo::store {
class JdbStore;
class UsageStore;
}  // namespace tovo::store

namespace tovo::webhost {

/// The answer of one bridge call.
struct BridgeReply {
    enum class Kind { None, Bool, Text };
    Kind kind = Kind::None;
    bool boolean = false;
    std::string text;

    static BridgeReply Nothing() { return {}; }
    static BridgeReply Bool(bool value) { return {Kind::Bool, value, {}}; }
    static BridgeReply Text(std::string value) { return {Kind::Text, false, std::move(value)}; }
    bool operator==(const BridgeReply&) const = default;
};

/// The reply as JSON: true, false, a string (bytes that are not UTF-8 become U+FFFD) or null.
std::string ToJson(const BridgeReply& reply);

/// One call: type, action and four text arguments. An argument the page left out is the text
/// "undefined", a null one "null" (as the page's script engine turns them into text).
struct BridgeRequest {
    std::string type;
    std::string action;
    std::array<std::string, 4> args{"undefined", "undefined", "undefined", "undefined"};
};

/// A request from the JSON array of the call's arguments ([type, action, a, b, c, d]): strings as
/// they are, null as "null", booleans and numbers as their text, arrays and objects as JSON text;
/// missing elements are "undefined", elements past the sixth are ignored. Nothing when `json` is
/// not a JSON array.
std::optional<BridgeRequest> BridgeRequestFromJson(std::string_view json);

/// What the bridge answers from. Every pointer may be null; the requests that need it then answer
/// no value. All pointees must outlive the bridge.
struct MainBridgeServices {
    const shell::AppState* app = nullptr;           ///< version, isAdmin, data folder
    const shell::Config* config = nullptr;          ///< the settings as last loaded
    const shell::ConfigFile* configFile = nullptr;  ///< cfg.ini, for `lastCheckUpdateTime`
    const shell::LanguageStore* language = nullptr;
    store::JdbStore* jdb = nullptr;
    /// "usage" "load" / "save": what search has learned.
    const store::UsageStore* usage = nullptr;
    /// "search" "answer" token list: the page's answer to a question of the command line; may be
    /// empty (the request then answers no value).
    std::function<void(std::string_view token, std::string_view list)> searchAnswer;
    LaunchService* launch = nullptr;
    const PathService* paths = nullptr;
    PanelService* panel = nullptr;
    IconService* icons = nullptr;
    CustomIconService* customIcons = nullptr;
    ItemHotkeyService* hotkeys = nullptr;
    DeveloperService* developer = nullptr;
    /// Today's local date as "yyyyMMdd"; the system clock when empty.
    std::function<std::string()> today;
    /// Runs a script in the launcher page. When given, a page that asked for an icon cache file
    /// is told when its making has ended: `Fn.o.iconCacheDone(id, written)`.
    std::function<void(const std::string& script)> runPageScript;
    /// Whether the system can draw a font family; when empty, "loadCfg" "fontFamily" answers no
    /// value and the page keeps its style's whole list.
    std::function<bool(std::string_view family)> fontUsable;
    /// "cmd" "installedApps": the applications of the desktop's menu as the JSON text
    /// [{"c": category, "g": folder, "items": [{"n", "u", "p", "d", "t", "ico"}, ...]}, ...] ("g"
    /// only for a start menu folder, whose name is shown as it is); when empty, the
    /// request answers no value.
    std::function<std::string()> installedApps;
    /// "cmd" "trayHost": whether the desktop has a place to show the tray icon in; when empty, the
    /// request answers no value (the page then takes it that there is one).
    std::function<bool()> trayHost;
    /// "cmd" "hotkeyDialog": why the page should offer to change the panel hotkey now ("taken",
    /// "unsupported") or "" (answered once a run); when empty, the request answers no value.
    std::function<std::string()> hotkeyDialog;
    /// "cmd" "setPanelHotKey" TEXT: registers TEXT as the panel hotkey and stores it when it could
    /// be had; answers the state word of the attempt ("registered", "taken", ...); when empty, the
    /// request answers no value.
    std::function<std::string(std::string_view text)> setPanelHotKey;
};

class MainBridge {
public:
    explicit MainBridge(MainBridgeServices services) : s_(std::move(services)) {}

    /// Answers one `sendMessage` call.
    BridgeReply Handle(const BridgeRequest& request);
    BridgeReply Handle(std::string_view type, std::string_view action,
                       std::string_view a = "undefined", std::string_view b = "undefined",
                       std::string_view c = "undefined", std::string_view d = "undefined");

    /// Answers the developer function `Debug(first, second, ...)`: "debug" with "6001" reloads the
    /// page, with "6002" opens the developer tools (no value); any other first argument answers
    /// false. While `debug` is off nothing happens and there is no value.
    BridgeReply HandleDebug(std::string_view first, std::string_view second);

    MainBridgeServices& services() { return s_; }

private:
    BridgeReply Language(std::string_view action);
    BridgeReply Database(std::string_view action, std::string_view a);
    BridgeReply Usage(std::string_view action, std::string_view a);
    BridgeReply LoadCfg(std::string_view action);
    BridgeReply Resize(std::string_view action);
    BridgeReply Button(std::string_view action);
    BridgeReply ButtonMenu(std::string_view action);
    BridgeReply ListIcon(std::string_view action, std::string_view a, std::string_view b,
                         std::string_view c, std::string_view d);
    BridgeReply Command(std::string_view action, std::string_view a, std::string_view b);
    std::string Today() const;

    MainBridgeServices s_;
};

}  // namespace tovo::webhost
