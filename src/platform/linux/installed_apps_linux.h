#pragma once
// Where this desktop lists its applications: the "applications" folders of the XDG data folders
// and the names of the running desktop.
#include <string>
#include <vector>

namespace tovo::platform::linux_os {

/// $XDG_DATA_HOME/applications/ (by default ~/.local/share/applications/), then the
/// "applications" folder of each folder of $XDG_DATA_DIRS (by default /usr/local/share and
/// /usr/share), in that order, each ending in "/"; a folder named twice is listed once.
std::vector<std::string> ApplicationFolders();

/// The names of $XDG_CURRENT_DESKTOP, split at ":"; empty when it is not set.
std::vector<std::string> CurrentDesktops();

/// Whether `program` is an executable file: a path as it is, a bare name looked up in $PATH.
bool ProgramExists(const std::string& program);

}  // namespace tovo::platform::linux_os
