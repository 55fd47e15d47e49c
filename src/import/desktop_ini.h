#pragma once
// The names Windows shows for a folder and the files in it, kept in the folder's hidden
// "desktop.ini": the section [LocalizedFileNames] maps a file or folder name to the name shown,
// and LocalizedResourceName in [.ShellClassInfo] names the folder itself. A value is the name
// itself, or an indirect string "@<module>,-<id>" that the system turns into the text of that
// resource in the user's language.
//
// The file comes with whatever installed a program, so it is read with care: it is capped in
// size, a name it gives is shown as text and only ever replaces a name shown, never what an item
// runs; a name that cannot be made out leaves the file's own name.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ini_file.h"

namespace tovo::import {

/// A larger desktop.ini is no list of names: it is not read.
inline constexpr std::size_t kMaxDesktopIniBytes = 64 * 1024;
/// A name longer than this (in bytes of UTF-8) is not shown.
inline constexpr std::size_t kMaxShownNameBytes = 512;

/// Turns an indirect string ("@<module>,-<id>", environment variables as written) into its text;
/// "" when it cannot. May be empty: indirect names are then not shown.
using IndirectStringLookup = std::function<std::string(const std::string& reference)>;

/// Reads text in the system's ANSI code page as UTF-8; nothing when the bytes are not text in it.
using AnsiDecoder = std::function<std::optional<std::string>(std::string_view bytes)>;

/// The names one desktop.ini gives.
class FolderNames {
public:
    /// The names in the bytes of a desktop.ini: UTF-16LE or UTF-16BE after its byte-order mark,
    /// else UTF-8 (its byte-order mark dropped) when valid, else the system's ANSI code page
    /// through `ansi` (without it, that of the program's own files, GBK). Any bytes parse; a text
    /// too large, or one `ansi` cannot read, gives no names.
    static FolderNames Parse(std::string_view bytes, const AnsiDecoder& ansi = {});

    /// The names of `folder` + "desktop.ini" (`folder` ends in a separator); none when the file
    /// is missing, unreadable or larger than kMaxDesktopIniBytes.
    static FolderNames Read(const std::string& folder, const AnsiDecoder& ansi = {});

    /// The name shown for the file or folder `fileName` directly in this folder (file names
    /// compare without regard to ASCII case); "" when the file gives none or it cannot be made
    /// out.
    std::string EntryName(std::string_view fileName, const IndirectStringLookup& lookup) const;

    /// The name shown for the folder itself; "" when none.
    std::string OwnName(const IndirectStringLookup& lookup) const;

private:
    shell::IniSection files_;
    std::optional<std::string> own_;
};

/// What a desktop.ini value shows: the text itself, or for "@…" what `lookup` makes of it. ""
/// when the lookup fails or is missing, and for a name that is empty, longer than
/// kMaxShownNameBytes or holds a control character.
std::string ShownName(std::string_view value, const IndirectStringLookup& lookup);

}  // namespace tovo::import
