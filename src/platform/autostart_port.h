#pragma once
// The shortcut that starts the program when the user logs in, in the system's own format.
#include <string>
#include <string_view>
#include <vector>

namespace tovo::platform {

/// A shortcut that starts the program when the user logs in.
struct AutoStartShortcut {
    std::string path;                    ///< full path of the shortcut file
    std::string target;                  ///< the executable
    std::string description;             ///< the product name
    std::vector<std::string> arguments;  ///< passed one by one; the adapter quotes them
};

class AutoStartPort {
public:
    virtual ~AutoStartPort() = default;
    /// Full path of the auto-start shortcut called `name` in the user's auto-start folder (the
    /// adapter adds the extension of its shortcut format). Returns "" when the folder is unknown.
    virtual std::string AutoStartShortcutPath(std::string_view name) = 0;
    /// True when a file exists at `path`.
    virtual bool ShortcutExists(const std::string& path) = 0;
    /// Writes the shortcut, creating its folder when missing. Returns false when nothing was
    /// written.
    virtual bool CreateAutoStartShortcut(const AutoStartShortcut& shortcut) = 0;
    /// Deletes the shortcut. Returns true when it is gone afterwards (a missing file is no error).
    virtual bool RemoveAutoStartShortcut(const std::string& path) = 0;
};

}  // namespace tovo::platform
