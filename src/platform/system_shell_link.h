#pragma once
// The system's own reader of shell links (".lnk"): on Windows the shell-link object, which also
// resolves links that hold only an item ID list; elsewhere there is none.
#include <optional>
#include <string>

namespace tovo::sys {

/// The fields of a shell link as the system reads them, UTF-8.
struct SystemShellLink {
    std::string target;  ///< network targets in their UNC form
    std::string arguments;
    std::string workingDir;
    std::string description;
    std::string iconFile;
    int iconIndex = 0;
};

/// Loads the link at `path` through the system. Returns nothing when the system has no shell-link
/// reader or cannot load the file.
std::optional<SystemShellLink> ReadSystemShellLink(const std::string& path);

}  // namespace tovo::sys
