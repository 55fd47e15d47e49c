#include "shell/app_state.h"

#include <array>

#include "platform/files.h"

namespace tovo::shell {
namespace {

bool IsSeparator(char c) {
    return c == sys::PathSeparator() || (sys::PathSeparator() == '\\' && c == '/');
}

bool IsAbsolute(std::string_view path) {
    if (sys::PathSeparator() == '/') return path.starts_with('/');
    // Windows: "C:\...", "C:/..." or a UNC path "\\server\share".
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Two folder paths (both ending in the separator) name the same folder; Windows folds the case.
bool SameFolder(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const bool foldCase = sys::PathSeparator() == '\\';
    auto fold = [foldCase](char c) {
        return foldCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
    if (bytes.empty()) return 0;
    static const std::array<std::uint32_t, 256> table = MakeCrcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string InstanceKeyFor(std::uint32_t code) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[code & 0xFu]);
        code >>= 4;
    } while (code != 0);
    return out;
}

std::string WithTrailingSeparator(std::string_view path) {
    std::string out(path);
    if (!out.empty() && !IsSeparator(out.back())) out.push_back(sys::PathSeparator());
    return out;
}

std::string FolderOf(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return std::string(path.substr(0, i));
    return {};
}

bool IsSystemProgramFolder(std::string_view dir) {
#if defined(_WIN32)
    (void)dir;
    return false;
#else
    for (std::string_view system : {"/usr/bin/", "/usr/local/bin/", "/bin/", "/usr/sbin/",
                                    "/usr/local/sbin/", "/sbin/", "/usr/games/", "/usr/libexec/"})
        if (dir == system) return true;
    return false;
#endif
}

AppState BuildAppState(const StartupFacts& facts, std::string_view dataDirOption) {
    const std::string sep(1, sys::PathSeparator());
    AppState app;
    app.version = TOVO_VERSION;
    app.productName = "Tovo";
    app.isAdmin = facts.isAdmin ? 1 : 0;
    app.exePath = facts.exePath;
    app.exeDir = FolderOf(facts.exePath);

    if (!dataDirOption.empty()) {
        app.dataDirGiven = true;
        app.dataDir = IsAbsolute(dataDirOption)
                          ? WithTrailingSeparator(dataDirOption)
                          : WithTrailingSeparator(WithTrailingSeparator(facts.currentDir) +
                                                  std::string(dataDirOption));
    } else if ((facts.exeDirWritable && !IsSystemProgramFolder(app.exeDir)) ||
               facts.userDataHome.empty()) {
        // A read-only program folder with no per-user folder known still reads its settings.
        app.dataDir = app.exeDir;
    } else {
        app.dataDir = WithTrailingSeparator(facts.userDataHome) + "tovo" + sep;
    }

    app.instanceCode = Crc32(app.dataDir);
    app.instanceKey = InstanceKeyFor(app.instanceCode);

    // The program's own folder travels with the program (a portable copy): its caches go along.
    // Any other data folder may be shared by machines through a sync tool, and caches made on one
    // machine are no use on another: they stay on this machine, one set per data folder.
    const bool portable = SameFolder(app.dataDir, app.exeDir) || facts.userCacheHome.empty();
    std::string machineDir;
    if (!portable)
        machineDir =
            WithTrailingSeparator(facts.userCacheHome) + "tovo" + sep + app.instanceKey + sep;
    if (!app.dataDir.empty()) app.cacheDir = portable ? app.dataDir + "cache" + sep : machineDir;

    app.backupDir = app.dataDir.empty() ? std::string() : app.dataDir + "bak" + sep;
    app.dbPath = app.dataDir.empty() ? std::string() : app.dataDir + "JDB.json";
    app.cfgPath = app.dataDir.empty() ? std::string() : app.dataDir + "cfg.ini";
#if defined(_WIN32)
    // The web engine library keeps its cookie jar and local storage in the temporary folder,
    // shared by every installation.
    app.engineDataDir = facts.tempDir.empty()
                            ? std::string()
                            : WithTrailingSeparator(facts.tempDir) + "miniblink" + sep;
#else
    // WebKit's cookies and local storage belong to one data folder: installations (and test runs
    // with their own --data-dir) stay apart, and a portable copy carries its page storage along.
    // Its storage only holds what the pages can make again, so it is kept with the caches when
    // those leave the data folder.
    if (!app.dataDir.empty())
        app.engineDataDir = (portable ? app.dataDir : machineDir) + "webkit" + sep;
#endif
    app.languageCode = facts.languageCode;
    app.dpi = facts.dpi;
    return app;
}

}  // namespace tovo::shell
