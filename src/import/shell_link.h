#pragma once
// Reader of shell links (".lnk" files, the Windows shortcut format). Platform-free: it works on the
// file's bytes, so both builds read links the same way. Every size and offset is checked against
// the file before it is used; a damaged file gives the fields read before the damage.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovo::import {

/// The texts of a shell link, UTF-8. Empty texts are absent in the file.
struct ShellLink {
    std::string target;        ///< local path, or "\\server\share\..." for a network target
    std::string workingDir;    ///< working folder
    std::string description;   ///< the link's comment
    std::string arguments;     ///< command-line arguments
    std::string iconLocation;  ///< file holding the icon
    std::string relativePath;  ///< target relative to the link (not used for items)
    std::int32_t iconIndex = 0;
};

/// Parses the bytes of a shell link. Returns nothing when the bytes do not start with the link
/// header (header size 0x4C); otherwise the fields that could be read. Paths are kept as written
/// (Windows paths with "\"); strings stored as UTF-16 stay Unicode, those stored in the writer's
/// code page are read as UTF-8 when valid, else as GBK.
std::optional<ShellLink> ParseShellLink(std::string_view bytes);

/// Largest file taken as a shell link; real links are a few kilobytes.
inline constexpr std::uint64_t kMaxShellLinkBytes = 16u << 20;

/// Reads and parses the file at `path`. Nothing when it cannot be read, is larger than
/// kMaxShellLinkBytes, or is not a shell link.
std::optional<ShellLink> ReadShellLink(const std::string& path);

}  // namespace tovo::import
