#pragma once
// The applications the desktop already lists in its menu: the desktop entries of the
// "applications" folders, filtered as a menu shows them, each with the main menu category it
// belongs under; or the shortcut files of a start menu, each in the group of its folder.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/desktop_ini.h"

namespace tovo::import {

/// One application found: its desktop entry or shortcut file and the group it goes into.
struct InstalledApp {
    std::string path;      ///< the desktop entry or shortcut file
    std::string name;      ///< its name in the user's language
    std::string category;  ///< one of kAppCategories; "" for a shortcut in a named `group`
    std::string group;     ///< the folder a shortcut was found in, as its name is shown
    /// That folder, ending in a separator; "" at the top level.
    std::string groupFolder;
};

/// Where to look and what the current desktop is.
struct InstalledAppsQuery {
    /// "applications" folders, the one that wins first (the user's own, then the system's in
    /// the order of XDG_DATA_DIRS), each ending in a separator. An entry's identity is its file
    /// name: the first folder holding a name decides it, so a user's copy that says Hidden=true
    /// takes the system's entry away.
    std::vector<std::string> folders;
    /// The names of the current desktop (XDG_CURRENT_DESKTOP split at ":"), for OnlyShowIn and
    /// NotShowIn; empty when unknown (an entry with OnlyShowIn is then left out).
    std::vector<std::string> desktops;
    /// The user's message locale, for the names.
    std::string locale;
    /// Whether the program of a TryExec key exists (a bare name is looked up in PATH); empty:
    /// every entry with TryExec is left out.
    std::function<bool(const std::string& program)> programExists;
    /// The shortcut files (".lnk") of a start menu, each with its name and the group it goes into,
    /// as the platform finds them; when set, these are listed in place of desktop entries.
    std::function<std::vector<InstalledApp>()> shortcuts;
    /// The system's reading of an indirect name of a start menu's desktop.ini files; may be
    /// empty (such names are then not shown).
    IndirectStringLookup indirectString;
    /// The system's reading of its ANSI code page, for those desktop.ini files that are neither
    /// UTF-16 nor UTF-8; may be empty (the program's own, GBK, is then used).
    AnsiDecoder ansiText;

    /// Whether there is anything to list.
    bool Listable() const { return !folders.empty() || static_cast<bool>(shortcuts); }
};

/// The groups applications are sorted into, in the order they are shown; "Other" takes entries
/// without a main category.
inline constexpr std::string_view kAppCategories[] = {
    "AudioVideo", "Development", "Education", "Game",    "Graphics", "Network",
    "Office",     "Settings",    "System",    "Utility", "Other"};

/// The group of a "Categories" value: the first main category it names ("Audio" and "Video"
/// count as "AudioVideo", "Science" as "Education"), else "Other".
std::string_view MainCategory(std::string_view categories);

/// The applications shown in the menu of the current desktop: entries of Type=Application with a
/// command, not NoDisplay or Hidden, shown on this desktop by OnlyShowIn/NotShowIn, and whose
/// TryExec program exists. Sorted by category (in the order of kAppCategories), then by name.
/// Folders that cannot be read give nothing; only the files directly in a folder are read.
/// With `shortcuts` set: its files instead, leaving out the links that uninstall a program (by
/// the link's name or its target's file name) and links whose local target is gone. Links and
/// group folders take the names their folders' desktop.ini files give (a group found in both
/// start menus, the first name given); a link in both menus is listed once. Sorted by group (the
/// top level, category "Other", first; then by group name), then by name.
std::vector<InstalledApp> FindInstalledApps(const InstalledAppsQuery& query);

/// Whether a shortcut named `name` (its file name without ".lnk") pointing at `target` removes a
/// program: "uninstall" in either (any case, or the Chinese word for it), or a target file named
/// like "unins000.exe".
bool IsUninstaller(std::string_view name, std::string_view target);

}  // namespace tovo::import
