#pragma once
// Reader of Internet shortcuts (".url" files): INI text with the section "InternetShortcut".
#include <optional>
#include <string>
#include <string_view>

namespace tovo::import {

struct InternetShortcut {
    std::string url;        ///< the address; empty when the file has none
    std::string iconFile;   ///< "IconFile", empty when absent
    std::string iconIndex;  ///< "IconIndex", "0" when absent
};

/// Parses the text of a ".url" file: UTF-8 (with or without a byte-order mark), UTF-16 with a
/// byte-order mark, or GBK. Names compare without regard to case; the first occurrence of a key
/// wins. A file without the section gives an empty address.
InternetShortcut ParseInternetShortcut(std::string_view bytes);

/// The item's icon spec: IconFile + "," + IconIndex, or "" when that is exactly ",0".
std::string InternetShortcutIcon(const InternetShortcut& shortcut);

/// Largest file taken as an Internet shortcut.
inline constexpr unsigned long long kMaxInternetShortcutBytes = 1u << 20;

/// Reads and parses the file at `path`. Nothing when it cannot be read or is too large.
std::optional<InternetShortcut> ReadInternetShortcut(const std::string& path);

}  // namespace tovo::import
