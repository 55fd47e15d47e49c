#include "import/installed_apps.h"

#include <algorithm>
#include <map>
#include <set>

#include "import/desktop_file.h"
#include "import/shell_link.h"
#include "platform/files.h"

namespace tovo::import {
namespace {

// The ";"-separated parts of a list value, empty parts left out.
std::vector<std::string_view> Parts(std::string_view list) {
    std::vector<std::string_view> out;
    while (!list.empty()) {
        const std::size_t semi = list.find(';');
        std::string_view part = list.substr(0, semi);
        if (!part.empty()) out.push_back(part);
        if (semi == std::string_view::npos) break;
        list.remove_prefix(semi + 1);
    }
    return out;
}

bool NamesAny(std::string_view list, const std::vector<std::string>& desktops) {
    for (std::string_view part : Parts(list))
        if (std::find(desktops.begin(), desktops.end(), part) != desktops.end()) return true;
    return false;
}

bool ShownHere(const DesktopFile& entry, const InstalledAppsQuery& q) {
    if (entry.type != "Application" || entry.exec.empty() || entry.hidden || entry.noDisplay)
        return false;
    if (!entry.onlyShowIn.empty() && !NamesAny(entry.onlyShowIn, q.desktops)) return false;
    if (NamesAny(entry.notShowIn, q.desktops)) return false;
    if (!entry.tryExec.empty() && !(q.programExists && q.programExists(entry.tryExec)))
        return false;
    return true;
}

std::size_t CategoryRank(std::string_view category) {
    const auto* end = std::end(kAppCategories);
    return static_cast<std::size_t>(std::find(std::begin(kAppCategories), end, category) -
                                    std::begin(kAppCategories));
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A target this machine can look at cheaply: "X:\..." or "/...". Network shares, environment
// variables and empty targets (an advertised link keeps its target elsewhere) cannot be told.
bool IsCheckableTarget(std::string_view target) {
    if (target.find('%') != std::string_view::npos) return false;
    const bool drive =
        target.size() >= 3 && target[1] == ':' && (target[2] == '\\' || target[2] == '/') &&
        ((target[0] >= 'A' && target[0] <= 'Z') || (target[0] >= 'a' && target[0] <= 'z'));
    return drive || (!target.empty() && target[0] == '/' && !target.starts_with("//"));
}

bool ShortcutKept(const InstalledApp& app) {
    const std::optional<ShellLink> link = ReadShellLink(app.path);
    // A link the file reader cannot make out is left to the import, which asks the system.
    if (!link) return !IsUninstaller(app.name, "");
    if (IsUninstaller(app.name, link->target)) return false;
    if (IsCheckableTarget(link->target) && !sys::FileExists(link->target) &&
        !sys::DirectoryExists(link->target))
        return false;
    return true;
}

// The names the desktop.ini files of a start menu give, each file read and each indirect name
// looked up once (Windows' own links share a few libraries).
class ShownNames {
public:
    ShownNames(const IndirectStringLookup& lookup, const AnsiDecoder& ansi) : ansi_(ansi) {
        if (lookup)
            lookup_ = [this, &lookup](const std::string& reference) {
                auto found = looked_.find(reference);
                if (found == looked_.end())
                    found = looked_.emplace(reference, lookup(reference)).first;
                return found->second;
            };
    }
    ShownNames(const ShownNames&) = delete;
    ShownNames& operator=(const ShownNames&) = delete;

    // The name shown for the file at `path`; "" when none.
    std::string OfFile(std::string_view path) {
        const std::size_t slash = path.find_last_of("\\/");
        if (slash == std::string_view::npos) return {};
        return In(std::string(path.substr(0, slash + 1)))
            .EntryName(path.substr(slash + 1), lookup_);
    }

    // The name shown for `folder` (ending in a separator): its own desktop.ini's, else the one
    // its parent's gives it; "" when none.
    std::string OfFolder(const std::string& folder) {
        std::string name = In(folder).OwnName(lookup_);
        if (!name.empty()) return name;
        const std::string_view bare = std::string_view(folder).substr(0, folder.size() - 1);
        return bare.empty() ? std::string() : OfFile(bare);
    }

private:
    const FolderNames& In(const std::string& folder) {
        auto found = folders_.find(folder);
        if (found == folders_.end())
            found = folders_.emplace(folder, FolderNames::Read(folder, ansi_)).first;
        return found->second;
    }

    IndirectStringLookup lookup_;
    const AnsiDecoder& ansi_;
    std::map<std::string, FolderNames> folders_;
    std::map<std::string, std::string> looked_;
};

// Gives the links and their groups the names the start menu shows. Group folders of the same
// name in both start menus are one group, named by the first that gives it a name.
void NameAsShown(std::vector<InstalledApp>& apps, const InstalledAppsQuery& query) {
    ShownNames shown(query.indirectString, query.ansiText);
    std::map<std::string, std::string> groups;  // group folder's name, folded -> shown name
    std::set<std::string> asked;                // group folders whose name was looked up
    for (InstalledApp& app : apps) {
        if (std::string name = shown.OfFile(app.path); !name.empty()) app.name = std::move(name);
        if (app.groupFolder.empty() || !asked.insert(app.groupFolder).second) continue;
        std::string& group = groups[Lower(app.group)];
        if (group.empty()) group = shown.OfFolder(app.groupFolder);
    }
    for (InstalledApp& app : apps) {
        const auto found = app.group.empty() ? groups.end() : groups.find(Lower(app.group));
        if (found != groups.end() && !found->second.empty()) app.group = found->second;
    }
}

std::vector<InstalledApp> FindShortcuts(const InstalledAppsQuery& query) {
    std::vector<InstalledApp> apps;
    std::set<std::string> seen;  // the same link in the user's and the shared start menu
    for (InstalledApp& app : query.shortcuts()) {
        if (!seen.insert(Lower(app.group) + '\0' + Lower(app.name)).second) continue;
        if (ShortcutKept(app)) apps.push_back(std::move(app));
    }
    NameAsShown(apps, query);
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        if (a.group.empty() != b.group.empty()) return a.group.empty();
        const std::string ga = Lower(a.group), gb = Lower(b.group);
        return ga != gb ? ga < gb : Lower(a.name) < Lower(b.name);
    });
    return apps;
}

}  // namespace

bool IsUninstaller(std::string_view name, std::string_view target) {
    const std::size_t slash = target.find_last_of("\\/");
    const std::string file =
        Lower(slash == std::string_view::npos ? target : target.substr(slash + 1));
    const std::string shown = Lower(name);
    for (std::string_view word : {"uninst", "deinstall", "\u5378\u8f7d"})
        if (shown.find(word) != std::string::npos || file.find(word) != std::string::npos)
            return true;
    return file.size() > 5 && file.starts_with("unins") && file[5] >= '0' && file[5] <= '9';
}

std::string_view MainCategory(std::string_view categories) {
    for (std::string_view part : Parts(categories)) {
        if (part == "Audio" || part == "Video") return "AudioVideo";
        if (part == "Science") return "Education";
        // "Other" is the last of the list and no main category of its own.
        const std::size_t rank = CategoryRank(part);
        if (rank + 1 < std::size(kAppCategories)) return kAppCategories[rank];
    }
    return "Other";
}

std::vector<InstalledApp> FindInstalledApps(const InstalledAppsQuery& query) {
    if (query.shortcuts) return FindShortcuts(query);
    std::vector<InstalledApp> apps;
    std::set<std::string> decided;  // identities a folder earlier in the list has settled
    for (const std::string& folder : query.folders) {
        std::vector<std::string> names = sys::ListFiles(folder);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!name.ends_with(".desktop") || !decided.insert(name).second) continue;
            std::string path = folder + name;
            std::optional<DesktopFile> entry = ReadDesktopFile(path, query.locale);
            if (!entry || !ShownHere(*entry, query)) continue;
            std::string shown = entry->name.empty() ? name.substr(0, name.size() - 8) : entry->name;
            apps.push_back(InstalledApp{std::move(path),
                                        std::move(shown),
                                        std::string(MainCategory(entry->categories)),
                                        {},
                                        {}});
        }
    }
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        const std::size_t ra = CategoryRank(a.category), rb = CategoryRank(b.category);
        return ra != rb ? ra < rb : a.name < b.name;
    });
    return apps;
}

}  // namespace tovo::import
