#pragma once
// Where Windows lists its applications: the shortcut folders of the Start menu.
#include <string>
#include <vector>

namespace tovo::platform::win32 {

/// A link file of the Start menu.
struct StartMenuLink {
    std::string path;    ///< the ".lnk" file
    std::string name;    ///< its file name without ".lnk"
    std::string folder;  ///< the Start menu folder it is in or below; "" at the top level
};

/// The user's Start menu program folder (FOLDERID_Programs), then the one shared by all users
/// (FOLDERID_CommonPrograms), each ending in "\"; a folder the system does not know is left out.
std::vector<std::string> StartMenuFolders();

/// The shortcut files (".lnk") of `folders` (each ending in "\"): those directly in a folder are
/// at the top level, those anywhere below a subfolder belong to that subfolder. Folders are walked
/// in the order given, files in name order; links found through a reparse point (a junction) are
/// not followed, nor folders nested deeper than a few levels.
std::vector<StartMenuLink> StartMenuShortcuts(const std::vector<std::string>& folders);

}  // namespace tovo::platform::win32
