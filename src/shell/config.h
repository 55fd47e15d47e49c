#pragma once
// The settings record and the configuration store: reading and writing single keys of cfg.ini,
// loading every key into `Config` and applying the settings that act natively, and scheduling
// the reload that follows a save from the settings page.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "shell/ini_file.h"

namespace tovo::platform {
class AutoStartPort;
class TimerPort;
}  // namespace tovo::platform

namespace tovo::shell {

struct AppState;
class ConfigEffects;
class LanguageStore;

/// One field per key of cfg.ini, named exactly after the key, in the file's documented order.
/// Switches and numbers are `int` (switches are 1 exactly when the stored text is "1"); texts are
/// UTF-8. A default-constructed record is all zero / empty, as before the first load; the
/// defaults of the keys are applied by `ConfigStore::LoadAll`.
struct Config {
    int debug = 0;
    int MemoryCache = 0;  // read once at start-up (ConfigStore::ReadMemoryCache), never by LoadAll
    int language = 0;
    int autoStart = 0;
    int newVersionCheck = 0;
    std::string winName;
    std::string theme;
    int hidePanelStart = 0;
    int hidePanelRun = 0;
    int hidePanelKillFocus = 0;
    int notExitClose = 0;
    int lockPanelPosition = 0;
    int lockPanelSize = 0;
    int enableActiveMemoryManagement = 0;
    int autoBack = 0;
    int NotifyIcon = 0;
    int layoutType = 0;
    int listType = 0;
    int listTypeIcon = 0;
    int tipTool = 0;
    int tipToolName = 0;
    int tipToolPath = 0;
    int tipToolParam = 0;
    int tipToolKey = 0;
    int tipToolPriority = 0;
    int tipToolRemark = 0;
    int ThreadRun = 0;
    int disableDoubleClick = 0;
    int mouseMiddleRunAll = 0;
    int disableTabHover = 0;
    int mouseWheelTab = 0;
    int winTop = 0;
    int mouseMiddleTogglePanel = 0;
    int hideNotifyIcon = 0;
    int edgeHide = 0;
    int edgeShowDelay = 0;  // clamped to 0..500 on load
    int winFollowMouse = 0;
    int enableTabHoverDelay = 0;
    int tabHoverDelay = 0;
    int zoomLevel = 0;  // stored as is; the view is zoomed to 70..600 %
    int rightDoublelclickHide = 0;
    int layoutLeftWidth = 0;
    int dblclickNewCategory = 0;
    int dblclickReName = 0;
    int hidePanelMouseOut = 0;
    int dblclickShowTask = 0;
    int mouseMiddleDesktopShow = 0;
    int mouseNotifyIconShow = 0;
    int mouseNotifyIconShowDelay = 0;  // clamped to 0..255 on load
    int fullScreenMode = 0;
    int deskCornerShow = 0;
    int layouNameLine = 0;
    std::string soList;
    int searchPath = 0;
    int searchRemark = 0;
    int searchCondFirstLetter = 0;
    int searchCondPinyin = 0;
    int learnSearch = 0;
    int mouseHotKeyEnable = 0;
    int mouseHotKey = 0;
    int priorityRelativePath = 0;
    int topGroupTip = 0;
    int topBtnSearch = 0;
    int topBtnMenu = 0;
    int topBtnMini = 0;
    int topBtnClose = 0;
    int winOpacity = 0;
    std::string HotKey;
    int HotKeyEnable = 0;
};

/// How the stored text of a key becomes its field.
enum class ConfigKeyType {
    Bool,  ///< 1 exactly when the text is "1"
    Int,   ///< the decimal integer at the start (white space and one sign allowed), else 0
    Text,  ///< the text as read
};

/// One key of the `Config` record.
struct ConfigKey {
    std::string_view name;
    ConfigKeyType type;
    std::string_view defaultText;    ///< for "winName" the product name is used instead
    int Config::*intField;           ///< Bool and Int keys, else nullptr
    std::string Config::*textField;  ///< Text keys, else nullptr
};

/// Every key of `Config`, in field order.
std::span<const ConfigKey> ConfigKeys();

/// The value of `text` read as a Bool key (1 exactly for "1").
int ConfigBool(std::string_view text);
/// The value of `text` read as an Int key: leading white space, one optional sign, then digits up
/// to the first other character; 0 when there are none; saturated at the range of int.
int ConfigInt(std::string_view text);

/// Line feeds become "#br#" (what is stored), and back.
std::string EscapeLineFeeds(std::string_view value);
std::string UnescapeLineFeeds(std::string_view stored);

/// A read returns at most this many characters (code points) of the stored value.
inline constexpr size_t kMaxValueChars = 32767;

/// The keys of section "cfg" of one reading of the file.
class ConfigSnapshot {
public:
    /// The value stored under `key` ("#br#" turned into line feeds, cut at kMaxValueChars), or
    /// `def` when the file, the section or the key is missing.
    std::string Read(std::string_view key, std::string_view def) const;

private:
    friend class ConfigFile;
    IniSection section_;
};

/// The configuration file cfg.ini, section "cfg". Every call reads the file afresh. Files are
/// read as UTF-8 or GBK and written as GBK when every character fits, else as UTF-8 with a BOM.
class ConfigFile {
public:
    explicit ConfigFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    /// The value stored under `key`, or `def` when the file, the section or the key is missing or
    /// unreadable (see ConfigSnapshot::Read).
    std::string Read(std::string_view key, std::string_view def) const;

    /// One reading of the file for many keys (a missing file gives an empty snapshot).
    ConfigSnapshot Snapshot() const;

    /// Stores `value` under `key` (line feeds as "#br#"), replacing the file atomically; every
    /// other line is kept. Returns false, writing nothing, when the key is "", "null",
    /// "undefined" or cannot be stored as a key line, when the file is read-only, or when it
    /// cannot be written.
    bool Write(std::string_view key, std::string_view value) const;

    /// The bytes this process last wrote to the file at `path` through any ConfigFile, so that a
    /// watcher can tell our own writes from another program's; nothing before the first write.
    static std::optional<std::string> LastWritten(const std::string& path);

private:
    std::string path_;
};

/// The settings of the running program: the record, the file it comes from and the procedure
/// that applies it.
class ConfigStore {
public:
    /// `app`, `autoStart`, `effects` and `language` must outlive the store; the file is
    /// `app.cfgPath` as it is when the store is made (build the AppState first).
    ConfigStore(const AppState& app, platform::AutoStartPort& autoStart, ConfigEffects& effects,
                LanguageStore& language);

    const Config& config() const { return config_; }
    Config& config() { return config_; }
    const ConfigFile& file() const { return file_; }

    /// True once LoadAll has run; other parts consult it before acting on settings.
    bool loaded() const { return loaded_; }

    /// Start-up: sets `MemoryCache` (1 exactly when the stored text is "1") and returns it.
    int ReadMemoryCache();

    /// Reads every key except `MemoryCache` (defaults for missing ones), clamps
    /// `mouseNotifyIconShowDelay` to 0..255 and `edgeShowDelay` to 0..500, then applies the
    /// settings through the port: language, auto-start shortcut, topmost, settings window,
    /// hotkey, tray, view (on a reload), mouse hook, corner poll, edge docking or keep-on-screen,
    /// backups and the page's "javascript:loadCfg();" (on a reload). Failures the user must
    /// know of (auto-start shortcut, poll timers) are shown as notices; nothing is returned.
    void LoadAll();

private:
    const AppState& app_;
    platform::AutoStartPort& autoStart_;
    ConfigEffects& port_;
    LanguageStore& language_;
    ConfigFile file_;
    Config config_;
    bool loaded_ = false;
};

/// The reload after a save from the settings page: one reload for a burst of saves.
class ReloadScheduler {
public:
    /// Timer id on the settings window.
    static constexpr unsigned kTimerId = 0xEBC4;

    /// `timers` are the settings window's; all references must outlive the scheduler.
    ReloadScheduler(platform::TimerPort& timers, const AppState& app, ConfigStore& store)
        : timers_(timers), app_(app), store_(store) {}

    /// (Re)arms the one-shot 1 ms reload; a pending one is replaced. Returns false when the timer
    /// cannot be armed.
    bool Schedule();

    /// The timer fired: kills it and, if the panel window still exists, reloads every key.
    void OnTimer();

private:
    platform::TimerPort& timers_;
    const AppState& app_;
    ConfigStore& store_;
};

}  // namespace tovo::shell
