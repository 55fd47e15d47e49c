#pragma once
// Turning dropped files, folders, shortcuts and addresses into items of the shown group: the host
// works out each item's texts and has the page add it by a script, then save once.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/drop_data.h"
#include "import/shell_link.h"
#include "webhost/page_scripts.h"

namespace tovo::webhost {
class PathService;
}

namespace tovo::import {

/// The system's shell-link object as a reader of the same fields (its icon location as file and
/// index); nothing where the system has none or it cannot load the file.
std::optional<ShellLink> SystemShellLinkReader(const std::string& path);

/// What the import needs from its surroundings.
struct ImportContext {
    /// Stores targets, parameters and working folders in portable form (the setting
    /// `priorityRelativePath`); needs `paths`.
    bool encodePaths = false;
    const webhost::PathService* paths = nullptr;
    /// The folder separator of dropped paths ('/' on Linux, '\\' on Windows, where '/' also
    /// separates).
    char separator = '/';
    /// The user's message locale, for the names of desktop entries.
    std::string locale;
    /// True for a folder. Required.
    std::function<bool(const std::string& path)> isDirectory;
    /// The file of an icon theme name ("" when unknown); may be empty (names then give no icon).
    std::function<std::string(const std::string& name)> iconFile;
    /// The system's own reading of a shell link, asked when the file's own reading gives no name
    /// or no target; may be empty. By default the system's shell-link object where there is one.
    std::function<std::optional<ShellLink>(const std::string& path)> shellLinkFallback =
        SystemShellLinkReader;
    /// Items added per script: 1 gives one "addIconItem" script per item; more joins that many
    /// calls into one script, so a large drop costs the engine fewer round trips.
    std::size_t itemsPerScript = 1;
};

/// What the address of an Internet shortcut, a link entry or a dragged address becomes.
struct ShortcutAddress {
    enum class Kind {
        Web,        ///< kept as a web item ("URL:" + `text`)
        LocalPath,  ///< a "file:" address: the item is the local path `text`
        Refused,    ///< any other scheme, or no scheme at all: no item is made
    };
    Kind kind = Kind::Refused;
    std::string text;
};

/// The schemes a dropped or imported address keeps as a web item: "http", "https", "ftp" and
/// "mailto". Their handlers are a browser or a mail program, which show what they open. Other
/// schemes name handlers chosen by whatever program registered them (and "javascript:",
/// "data:" carry script), so a shortcut file from elsewhere does not get to pick one; a user who
/// wants such an item types it into the editor.
bool IsImportedWebScheme(std::string_view scheme);

/// Classifies `address` by the rules above. A "file:" address on this machine (no host, or
/// "localhost") becomes its path, with `separator` between folders ("file:///C:/a/b.exe" gives
/// "C:\a\b.exe" on Windows); a "file:" address naming another host is refused.
ShortcutAddress ClassifyShortcutAddress(std::string_view address, char separator);

/// The last component of a path (trailing separators ignored) and, with the rule of the Windows
/// shell, its extension: from the last "." on, unless a blank follows that dot.
std::string FileNameOf(std::string_view path, char separator);
std::string_view ExtensionOf(std::string_view fileName);

/// The item for one dropped entry, or nothing when it is skipped (an Internet shortcut without an
/// address or with a refused one, a path that is not valid UTF-8 or names nothing).
std::optional<webhost::DroppedItem> ImportEntry(const DroppedEntry& entry,
                                                const ImportContext& ctx);

/// The page scripts for a drop: the "addIconItem" calls of the items in drop order (one script per
/// `itemsPerScript` items), then one "saveCfg" script; no script at all when no item is made.
std::vector<std::string> ImportScripts(const std::vector<DroppedEntry>& drop,
                                       const ImportContext& ctx);

/// Runs the scripts of ImportScripts through `runScript`. Returns the number of items added.
std::size_t ImportDroppedFiles(const std::vector<DroppedEntry>& drop, const ImportContext& ctx,
                               const std::function<void(const std::string& script)>& runScript);

}  // namespace tovo::import
