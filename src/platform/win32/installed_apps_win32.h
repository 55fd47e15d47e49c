#pragma once
// Where Windows lists its applications: the shortcut folders of the Start menu.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::platform::win32 {

/// A link file of the Start menu.
struct StartMenuLink {
    std::string path;    ///< the ".lnk" file
    std::string name;    ///< its file name without ".lnk"
    std::string folder;  ///< the Start menu folder it is in or below; "" at the top level
    /// That folder's path, ending in "\\"; "" at the top level.
    std::string folderPath;
};

/// The user's Start menu program folder (FOLDERID_Programs), then the one shared by all users
/// (FOLDERID_CommonPrograms), each ending in "\"; a folder the system does not know is left out.
std::vector<std::string> StartMenuFolders();

/// The shortcut files (".lnk") of `folders` (each ending in "\"): those directly in a folder are
/// at the top level, those anywhere below a subfolder belong to that subfolder. Folders are walked
/// in the order given, files in name order; links found through a reparse point (a junction) are
/// not followed, nor folders nested deeper than a few levels.
std::vector<StartMenuLink> StartMenuShortcuts(const std::vector<std::string>& folders);

/// The text of an indirect string "@<module>,-<id>" (a version suffix ";v…" allowed) in the
/// user's language; "" when it cannot be read. Environment variables in the module's path are
/// expanded; a module named without a folder is taken from the system folder only, and one given
/// neither so nor by a full local path ("X:\\…") is not read. The system's own libraries (those
/// in the system folder) are read by the shell, which also knows the form "@<module>,<index>";
/// any other module is only mapped as data, so a desktop.ini cannot make the program run a
/// library's code. Other forms, such as the package resources "@{…}", give "".
std::string LoadIndirectString(const std::string& reference);

/// Text in the system's ANSI code page as UTF-8; nothing when the bytes are not valid in it.
std::optional<std::string> AnsiText(std::string_view bytes);

}  // namespace tovo::platform::win32
