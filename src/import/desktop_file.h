#pragma once
// Reader of desktop entries (".desktop" files), the shortcuts of Linux desktops: the keys an item
// needs, with localised names and the quoting and field codes of the "Exec" key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::import {

/// The keys of the "Desktop Entry" group an item is built from, unescaped, UTF-8.
struct DesktopFile {
    std::string type;        ///< "Application", "Link", "Directory"…
    std::string name;        ///< localised where the file has the current language
    std::string comment;     ///< localised likewise
    std::string exec;        ///< command line (still quoted, field codes still in)
    std::string path;        ///< working folder
    std::string icon;        ///< icon file path or icon theme name
    std::string url;         ///< the address of a "Type=Link" entry
    std::string categories;  ///< ";"-separated, as written
    std::string onlyShowIn;  ///< ";"-separated desktop names
    std::string notShowIn;   ///< ";"-separated desktop names
    std::string tryExec;     ///< a program that must exist for the entry to be shown
    bool hidden = false;
    bool noDisplay = false;
};

/// Parses the text of a desktop entry. `locale` is the user's message locale
/// ("lang_COUNTRY.ENCODING@MODIFIER"; "-" may stand for "_"): a localised "Name[...]" or
/// "Comment[...]" is taken in the order lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang,
/// then the plain key. Only the first "Desktop Entry" group is read; the first occurrence of a key
/// wins. Any text parses; a file without the group gives empty fields.
DesktopFile ParseDesktopFile(std::string_view bytes, std::string_view locale);

/// Splits an "Exec" value into the program and its arguments: blanks separate arguments,
/// "double quotes" group (a backslash inside them keeps the next character), 'single quotes' keep
/// everything, a backslash outside quotes keeps the next character; "%%" gives "%", and the field
/// codes (%f %F %u %U %i %c %k and the deprecated %d %D %n %N %v %m) are removed, an argument made
/// only of them with it. Returns an empty list when nothing is left.
std::vector<std::string> SplitExec(std::string_view exec);

/// Largest file taken as a desktop entry.
inline constexpr unsigned long long kMaxDesktopFileBytes = 1u << 20;

/// Reads and parses the file at `path`. Nothing when it cannot be read or is too large.
std::optional<DesktopFile> ReadDesktopFile(const std::string& path, std::string_view locale);

}  // namespace tovo::import
