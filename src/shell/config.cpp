#include "shell/config.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/autostart_port.h"
#include "platform/files.h"
#include "platform/timer_port.h"
#include "shell/app_state.h"
#include "shell/config_effects.h"
#include "shell/language.h"
#include "store/stored_text.h"

namespace tovo::shell {
namespace {

// What ConfigFile::Write last wrote, by path (writes may come from several threads).
std::mutex& WrittenMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::string, std::string>& WrittenBytes() {
    static std::map<std::string, std::string> written;
    return written;
}

constexpr std::string_view kSection = "cfg";
constexpr std::string_view kLineFeedMark = "#br#";

constexpr ConfigKey kKeys[] = {
    {"debug", ConfigKeyType::Bool, "0", &Config::debug, nullptr},
    {"MemoryCache", ConfigKeyType::Bool, "0", &Config::MemoryCache, nullptr},
    {"language", ConfigKeyType::Int, "0", &Config::language, nullptr},
    {"autoStart", ConfigKeyType::Bool, "1", &Config::autoStart, nullptr},
    {"newVersionCheck", ConfigKeyType::Bool, "1", &Config::newVersionCheck, nullptr},
    {"winName", ConfigKeyType::Text, "", nullptr, &Config::winName},
    {"theme", ConfigKeyType::Text, "", nullptr, &Config::theme},
    {"hidePanelStart", ConfigKeyType::Bool, "0", &Config::hidePanelStart, nullptr},
    {"hidePanelRun", ConfigKeyType::Bool, "0", &Config::hidePanelRun, nullptr},
    {"hidePanelKillFocus", ConfigKeyType::Bool, "0", &Config::hidePanelKillFocus, nullptr},
    {"notExitClose", ConfigKeyType::Bool, "0", &Config::notExitClose, nullptr},
    {"lockPanelPosition", ConfigKeyType::Bool, "0", &Config::lockPanelPosition, nullptr},
    {"lockPanelSize", ConfigKeyType::Bool, "0", &Config::lockPanelSize, nullptr},
    {"enableActiveMemoryManagement", ConfigKeyType::Bool, "1",
     &Config::enableActiveMemoryManagement, nullptr},
    {"autoBack", ConfigKeyType::Bool, "0", &Config::autoBack, nullptr},
    {"NotifyIcon", ConfigKeyType::Int, "0", &Config::NotifyIcon, nullptr},
    {"layoutType", ConfigKeyType::Int, "1", &Config::layoutType, nullptr},
    {"listType", ConfigKeyType::Int, "0", &Config::listType, nullptr},
    {"listTypeIcon", ConfigKeyType::Int, "0", &Config::listTypeIcon, nullptr},
    {"tipTool", ConfigKeyType::Bool, "1", &Config::tipTool, nullptr},
    {"tipToolName", ConfigKeyType::Bool, "1", &Config::tipToolName, nullptr},
    {"tipToolPath", ConfigKeyType::Bool, "1", &Config::tipToolPath, nullptr},
    {"tipToolParam", ConfigKeyType::Bool, "1", &Config::tipToolParam, nullptr},
    {"tipToolKey", ConfigKeyType::Bool, "1", &Config::tipToolKey, nullptr},
    {"tipToolPriority", ConfigKeyType::Bool, "1", &Config::tipToolPriority, nullptr},
    {"tipToolRemark", ConfigKeyType::Bool, "1", &Config::tipToolRemark, nullptr},
    {"ThreadRun", ConfigKeyType::Bool, "1", &Config::ThreadRun, nullptr},
    {"disableDoubleClick", ConfigKeyType::Bool, "0", &Config::disableDoubleClick, nullptr},
    {"mouseMiddleRunAll", ConfigKeyType::Bool, "0", &Config::mouseMiddleRunAll, nullptr},
    {"disableTabHover", ConfigKeyType::Bool, "0", &Config::disableTabHover, nullptr},
    {"mouseWheelTab", ConfigKeyType::Bool, "0", &Config::mouseWheelTab, nullptr},
    {"winTop", ConfigKeyType::Bool, "1", &Config::winTop, nullptr},
    {"mouseMiddleTogglePanel", ConfigKeyType::Bool, "0", &Config::mouseMiddleTogglePanel, nullptr},
    {"hideNotifyIcon", ConfigKeyType::Bool, "0", &Config::hideNotifyIcon, nullptr},
    {"edgeHide", ConfigKeyType::Bool, "0", &Config::edgeHide, nullptr},
    {"edgeShowDelay", ConfigKeyType::Int, "100", &Config::edgeShowDelay, nullptr},
    {"winFollowMouse", ConfigKeyType::Bool, "0", &Config::winFollowMouse, nullptr},
    {"enableTabHoverDelay", ConfigKeyType::Bool, "0", &Config::enableTabHoverDelay, nullptr},
    {"tabHoverDelay", ConfigKeyType::Int, "50", &Config::tabHoverDelay, nullptr},
    {"zoomLevel", ConfigKeyType::Int, "100", &Config::zoomLevel, nullptr},
    {"rightDoublelclickHide", ConfigKeyType::Bool, "0", &Config::rightDoublelclickHide, nullptr},
    {"layoutLeftWidth", ConfigKeyType::Int, "100", &Config::layoutLeftWidth, nullptr},
    {"dblclickNewCategory", ConfigKeyType::Bool, "1", &Config::dblclickNewCategory, nullptr},
    {"dblclickReName", ConfigKeyType::Bool, "1", &Config::dblclickReName, nullptr},
    {"hidePanelMouseOut", ConfigKeyType::Bool, "0", &Config::hidePanelMouseOut, nullptr},
    {"dblclickShowTask", ConfigKeyType::Bool, "0", &Config::dblclickShowTask, nullptr},
    {"mouseMiddleDesktopShow", ConfigKeyType::Bool, "0", &Config::mouseMiddleDesktopShow, nullptr},
    {"mouseNotifyIconShow", ConfigKeyType::Bool, "0", &Config::mouseNotifyIconShow, nullptr},
    {"mouseNotifyIconShowDelay", ConfigKeyType::Int, "50", &Config::mouseNotifyIconShowDelay,
     nullptr},
    {"fullScreenMode", ConfigKeyType::Bool, "1", &Config::fullScreenMode, nullptr},
    {"deskCornerShow", ConfigKeyType::Bool, "0", &Config::deskCornerShow, nullptr},
    {"layouNameLine", ConfigKeyType::Int, "0", &Config::layouNameLine, nullptr},
    {"soList", ConfigKeyType::Text, "", nullptr, &Config::soList},
    {"searchPath", ConfigKeyType::Bool, "0", &Config::searchPath, nullptr},
    {"searchRemark", ConfigKeyType::Bool, "0", &Config::searchRemark, nullptr},
    {"searchCondFirstLetter", ConfigKeyType::Bool, "1", &Config::searchCondFirstLetter, nullptr},
    {"searchCondPinyin", ConfigKeyType::Bool, "1", &Config::searchCondPinyin, nullptr},
    {"learnSearch", ConfigKeyType::Bool, "0", &Config::learnSearch, nullptr},
    {"mouseHotKeyEnable", ConfigKeyType::Bool, "0", &Config::mouseHotKeyEnable, nullptr},
    {"mouseHotKey", ConfigKeyType::Int, "519", &Config::mouseHotKey, nullptr},
    {"priorityRelativePath", ConfigKeyType::Bool, "0", &Config::priorityRelativePath, nullptr},
    {"topGroupTip", ConfigKeyType::Bool, "1", &Config::topGroupTip, nullptr},
    {"topBtnSearch", ConfigKeyType::Bool, "1", &Config::topBtnSearch, nullptr},
    {"topBtnMenu", ConfigKeyType::Bool, "1", &Config::topBtnMenu, nullptr},
    {"topBtnMini", ConfigKeyType::Bool, "1", &Config::topBtnMini, nullptr},
    {"topBtnClose", ConfigKeyType::Bool, "1", &Config::topBtnClose, nullptr},
    {"winOpacity", ConfigKeyType::Int, "100", &Config::winOpacity, nullptr},
    {"HotKey", ConfigKeyType::Text, "Alt+Space", nullptr, &Config::HotKey},
    {"HotKeyEnable", ConfigKeyType::Bool, "1", &Config::HotKeyEnable, nullptr},
};

// The file's bytes as UTF-8. A file that is neither valid UTF-8 nor valid GBK as a whole is
// decoded line by line, so one damaged line does not spoil the others (which a later write
// would otherwise store damaged).
std::string DecodeIniBytes(std::string_view bytes) {
    if (auto text = store::DecodeStoredTextExactly(bytes)) return std::move(*text);
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    while (!bytes.empty()) {
        size_t nl = bytes.find('\n');
        size_t len = nl == std::string_view::npos ? bytes.size() : nl + 1;
        out.append(store::DecodeStoredText(bytes.substr(0, len)));
        bytes.remove_prefix(len);
    }
    return out;
}

// The first `maxChars` code points of UTF-8 text.
std::string_view CutAtChars(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (chars == maxChars) return text.substr(0, i);
        ++chars;
    }
    return text;
}

std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A file the user (or the system) marked read-only is not replaced, on Linux as on Windows,
// even though renaming over it would succeed on Linux.
bool IsReadOnlyFile(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(FsPath(path), ec);
    if (ec || !std::filesystem::exists(status)) return false;
    return (status.permissions() & std::filesystem::perms::owner_write) ==
           std::filesystem::perms::none;
}

}  // namespace

std::span<const ConfigKey> ConfigKeys() {
    return kKeys;
}

int ConfigBool(std::string_view text) {
    return text == "1" ? 1 : 0;
}

int ConfigInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string EscapeLineFeeds(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\n')
            out.append(kLineFeedMark);
        else
            out.push_back(c);
    }
    return out;
}

std::string UnescapeLineFeeds(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    while (!stored.empty()) {
        size_t at = stored.find(kLineFeedMark);
        if (at == std::string_view::npos) {
            out.append(stored);
            break;
        }
        out.append(stored.substr(0, at)).push_back('\n');
        stored.remove_prefix(at + kLineFeedMark.size());
    }
    return out;
}

std::string ConfigSnapshot::Read(std::string_view key, std::string_view def) const {
    auto value = section_.Find(key);
    if (!value) return std::string(def);
    return UnescapeLineFeeds(CutAtChars(*value, kMaxValueChars));
}

ConfigSnapshot ConfigFile::Snapshot() const {
    ConfigSnapshot snap;
    if (auto bytes = sys::ReadFile(path_))
        snap.section_ = IniSection::Parse(DecodeIniBytes(*bytes), kSection);
    return snap;
}

std::string ConfigFile::Read(std::string_view key, std::string_view def) const {
    auto bytes = sys::ReadFile(path_);
    if (!bytes) return std::string(def);
    auto value = FindIniValue(DecodeIniBytes(*bytes), kSection, key);
    if (!value) return std::string(def);
    return UnescapeLineFeeds(CutAtChars(*value, kMaxValueChars));
}

bool ConfigFile::Write(std::string_view key, std::string_view value) const {
    if (key.empty() || key == "null" || key == "undefined") return false;
    if (path_.empty()) return false;
    auto bytes = sys::ReadFile(path_);
    // A file that exists but cannot be read is never replaced by one holding a single key.
    if (!bytes && sys::FileExists(path_)) return false;
    if (IsReadOnlyFile(path_)) return false;
    auto text = SetIniValue(bytes ? DecodeIniBytes(*bytes) : std::string(), kSection, key,
                            EscapeLineFeeds(value));
    if (!text) return false;
    std::string out = store::EncodeStoredText(*text);
    if (!sys::WriteFileAtomic(path_, out)) return false;
    std::lock_guard lock(WrittenMutex());
    WrittenBytes()[path_] = std::move(out);
    return true;
}

std::optional<std::string> ConfigFile::LastWritten(const std::string& path) {
    std::lock_guard lock(WrittenMutex());
    auto it = WrittenBytes().find(path);
    if (it == WrittenBytes().end()) return std::nullopt;
    return it->second;
}

ConfigStore::ConfigStore(const AppState& app, platform::AutoStartPort& autoStart,
                         ConfigEffects& effects, LanguageStore& language)
    : app_(app), autoStart_(autoStart), port_(effects), language_(language), file_(app.cfgPath) {}

int ConfigStore::ReadMemoryCache() {
    config_.MemoryCache = ConfigBool(file_.Read("MemoryCache", "0"));
    return config_.MemoryCache;
}

void ConfigStore::LoadAll() {
    Config& cfg = config_;

    // 1. Every key but MemoryCache, from one reading of the file.
    ConfigSnapshot snap = file_.Snapshot();
    for (const ConfigKey& key : kKeys) {
        if (key.name == "MemoryCache") continue;
        std::string_view def =
            key.name == "winName" ? std::string_view(app_.productName) : key.defaultText;
        std::string text = snap.Read(key.name, def);
        switch (key.type) {
            case ConfigKeyType::Bool: cfg.*key.intField = ConfigBool(text); break;
            case ConfigKeyType::Int: cfg.*key.intField = ConfigInt(text); break;
            case ConfigKeyType::Text: cfg.*key.textField = std::move(text); break;
        }
    }

    // 2. Ranges kept in memory only; the file keeps what was stored.
    cfg.mouseNotifyIconShowDelay = std::clamp(cfg.mouseNotifyIconShowDelay, 0, 255);
    cfg.edgeShowDelay = std::clamp(cfg.edgeShowDelay, 0, 500);

    // 3. Language pack.
    language_.Select(cfg.language, app_.languageCode);

    // 4. Auto-start shortcut: created when wanted and missing, never rewritten, deleted when off.
    std::string shortcut =
        autoStart_.AutoStartShortcutPath(app_.productName + "_" + app_.instanceKey);
    if (cfg.autoStart == 1) {
        bool ok = !shortcut.empty();
        if (ok && !autoStart_.ShortcutExists(shortcut)) {
            platform::AutoStartShortcut link;
            link.path = shortcut;
            link.target = app_.exePath;
            link.description = app_.productName;
            link.arguments = {"-AutoStart"};
            // A copy started on another data folder must come back on that folder.
            if (app_.dataDirGiven) {
                link.arguments.push_back("--data-dir");
                link.arguments.push_back(app_.dataDir);
            }
            ok = autoStart_.CreateAutoStartShortcut(link);
        }
        if (!ok) port_.ShowNotice(language_.Caption("tips.autoStartFail"), " ");
    } else if (!shortcut.empty()) {
        autoStart_.RemoveAutoStartShortcut(shortcut);
    }

    // 5-7. Window band, hotkey, tray.
    port_.SetPanelTopmost(cfg.winTop == 1);
    if (app_.settingsWindow != 0) port_.RaiseSettingsWindow();
    port_.RegisterPanelHotKey(cfg.HotKeyEnable == 1, cfg.HotKey);
    port_.UpdateTrayIcon(cfg.hideNotifyIcon == 1, cfg.NotifyIcon);

    // 8. The view exists only on a reload.
    if (app_.webReady) {
        port_.SetViewZoom(std::clamp(cfg.zoomLevel, 70, 600) / 100.0);
        port_.SetBorderResize(cfg.lockPanelSize == 0);
        port_.ReevaluateTrimming();
    }

    // 9-11. Mouse hook, corner poll, edge docking.
    if (cfg.mouseHotKeyEnable == 1 || cfg.dblclickShowTask == 1) port_.StartMouseHook();
    if (!port_.SetCornerPoll(cfg.deskCornerShow == 1))
        port_.ShowNotice(language_.Caption("tips.timerFail"), " ");
    if (cfg.deskCornerShow == 1) cfg.edgeHide = 0;
    if (cfg.edgeHide == 1) {
        if (!port_.SetEdgeDocking(true)) port_.ShowNotice(language_.Caption("tips.timerFail"), " ");
    } else {
        port_.SetEdgeDocking(false);
        port_.KeepPanelOnScreen();
    }

    // 12-14. Backups, the page, done.
    port_.SetBackupTimer(cfg.autoBack == 1);
    if (app_.webReady) port_.RunPanelScript("javascript:loadCfg();");
    loaded_ = true;
}

bool ReloadScheduler::Schedule() {
    return timers_.Arm(kTimerId, 1, [this] { OnTimer(); });
}

void ReloadScheduler::OnTimer() {
    timers_.Kill(kTimerId);
    if (app_.mainWindow != 0) store_.LoadAll();
}

}  // namespace tovo::shell
