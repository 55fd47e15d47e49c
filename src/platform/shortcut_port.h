#pragma once
// Writing shortcuts to the user's desktop.
#include <string>

#include "platform/launch_port.h"

namespace tovo::platform {

/// One shortcut, as decided by the launch engine.
struct ShortcutPlan {
    std::string file;           ///< full path of the file to write, extension included
    std::string name;           ///< the item's name as the user wrote it
    bool webLink = false;       ///< true: a link to `target`, a web address
    std::string target;         ///< program, document or folder path; or the web address
    std::string arguments;      ///< parameters as stored
    std::string workingFolder;  ///< may be empty
    std::string description;    ///< comment shown by the desktop
    TargetKind targetKind = TargetKind::Missing;  ///< what `target` names (web links: Document)
};

class ShortcutWriter {
public:
    virtual ~ShortcutWriter() = default;
    /// The user's desktop folder, ending in the separator; empty when unknown.
    virtual std::string DesktopFolder() const = 0;
    /// File name extension of a shortcut (".desktop" on Linux; ".url" / ".lnk" on Windows).
    virtual std::string Extension(bool webLink) const = 0;
    /// Writes the shortcut file. False when nothing was written.
    virtual bool Write(const ShortcutPlan& plan) = 0;
};

}  // namespace tovo::platform
