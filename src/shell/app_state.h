#pragma once
// The program-wide runtime record and how it is built from the facts of the start: the folders
// the program keeps its files in, and the identity of this installation.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovo::shell {

/// Lives for the whole process. Texts are UTF-8; folder fields end in the platform separator.
struct AppState {
    std::string version;                ///< "1.2.2"
    std::string productName;            ///< "Tovo"
    std::uintptr_t mainWindow = 0;      ///< native handle of the launcher panel, 0 before it exists
    std::uintptr_t settingsWindow = 0;  ///< native handle of the settings window, 0 while closed
    std::string exePath;                ///< the running executable
    std::string exeDir;                 ///< folder of the executable
    std::string dataDir;                ///< folder of cfg.ini, JDB.json, bak/, skin/, ui/
    bool dataDirGiven = false;          ///< the data folder came from "--data-dir"
    /// Folder of the caches: icon/, MemoryCache.dat, MemoryCacheKey.json, usage.json. Inside the
    /// data folder ("cache/") when that is the program's own folder, else in the user's cache
    /// folder, one per data folder, so a synced data folder carries no caches.
    std::string cacheDir;
    std::string engineDataDir;  ///< the web engine's cookie jar and local storage
    std::string backupDir;      ///< dataDir + "bak/"
    std::string dbPath;         ///< dataDir + "JDB.json"
    std::string cfgPath;        ///< dataDir + "cfg.ini"
    int panelVisible = 0;
    int isAdmin = 0;
    int webReady = 0;  ///< 1 once the panel's web view is configured (a later load is a reload)
    int dpi = 0;
    /// The web engine zooms every page by dpi / 96 itself (WebKitGTK follows the desktop's text
    /// scale): the host sizes windows by `dpi` but must not zoom their pages by it again.
    bool engineZoomsByDpi = false;
    std::uint32_t instanceCode = 0;  ///< CRC-32 of dataDir
    std::string instanceKey;         ///< instanceCode in upper-case hex without leading zeros
    std::string languageCode;        ///< "zh-CN", "zh-TW" or "en"
};

/// What the platform knows at start-up, gathered by the entry point.
struct StartupFacts {
    std::string exePath;          ///< full path of the executable ("" when unknown)
    bool exeDirWritable = false;  ///< files can be created in the executable's folder
    std::string userDataHome;     ///< per-user data folder ($XDG_DATA_HOME or ~/.local/share)
    std::string userCacheHome;    ///< per-user cache folder ($XDG_CACHE_HOME or ~/.cache)
    std::string tempDir;          ///< the user's temporary folder
    std::string currentDir;       ///< the working folder, for a relative "--data-dir"
    bool isAdmin = false;
    std::string languageCode;  ///< from the system language (shell/language.h)
    int dpi = 96;
};

/// Standard reflected CRC-32 (polynomial 0xEDB88320, initial value and final complement
/// 0xFFFFFFFF). The empty text gives 0.
std::uint32_t Crc32(std::string_view bytes);

/// `code` in upper-case hexadecimal without leading zeros (0x00ABCDEF -> "ABCDEF", 0 -> "0").
std::string InstanceKeyFor(std::uint32_t code);

/// `path` with the platform separator added when it does not already end in a separator
/// (on Windows "/" counts as one too). The empty text stays empty.
std::string WithTrailingSeparator(std::string_view path);

/// The folder part of `path` including its final separator, or "" when it has none.
std::string FolderOf(std::string_view path);

/// True for the folders a package manager installs programs into ("/usr/bin/"): such a folder is
/// never a data folder, even for a user who may write there. Always false on Windows.
bool IsSystemProgramFolder(std::string_view dir);

/// Builds the runtime record. The data folder is `dataDirOption` when it is not empty (made
/// absolute against `facts.currentDir`), else the executable's folder when it is writable and
/// not a system program folder,
/// else `facts.userDataHome` + "tovo/". The caches stay in the data folder's "cache/" when the data
/// folder is the program's folder (or no user cache folder is known), else they go to
/// `facts.userCacheHome` + "tovo/" + instance key + "/". Never fails: missing facts leave the
/// fields they feed empty (an empty data folder then gives instance code 0).
AppState BuildAppState(const StartupFacts& facts, std::string_view dataDirOption);

}  // namespace tovo::shell
