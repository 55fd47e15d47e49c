#pragma once
// Where Windows lists its applications: the shortcut folders of the Start menu.
#include <string>
#include <vector>

#include "import/installed_apps.h"

namespace tovo::platform::win32 {

/// The user's Start menu program folder (FOLDERID_Programs), then the one shared by all users
/// (FOLDERID_CommonPrograms), each ending in "\"; a folder the system does not know is left out.
std::vector<std::string> StartMenuFolders();

/// The shortcut files (".lnk") of `folders` (each ending in "\"): those directly in a folder go
/// into the top-level group (category "Other"), those anywhere below a subfolder into a group
/// named after that subfolder. Each is named by its file name without ".lnk". Folders are walked
/// in the order given, files in name order; links found through a reparse point (a junction) are
/// not followed, nor folders nested deeper than a few levels.
std::vector<import::InstalledApp> StartMenuShortcuts(const std::vector<std::string>& folders);

}  // namespace tovo::platform::win32
