#pragma once
// A writer of shell links (".lnk") for tests, following the published binary format: header,
// optional ID list, LinkInfo (local base path and suffix, optionally their UTF-16 copies, or a
// network share), string data (UTF-16 or the writer's code page) and the environment-variable
// extra block.
#include <cstdint>
#include <optional>
#include <string>

namespace tovo::test {

struct LinkSpec {
    std::optional<std::string> idList;  ///< raw ID list bytes (terminal zero item included)
    bool linkInfo = false;
    std::uint32_t linkInfoFlags = 1;   ///< 1 local, 2 network, 3 both
    std::string localBasePath;         ///< bytes in the writer's code page
    std::string commonPathSuffix;      ///< bytes in the writer's code page
    bool unicodeLinkInfo = false;      ///< also write UTF-16 copies (header size 0x24)
    std::string localBasePathUnicode;  ///< UTF-8; written as UTF-16 when unicodeLinkInfo
    std::string netName;               ///< network share name ("\\server\share")
    bool unicode = true;               ///< string data in UTF-16 (else code-page bytes)
    std::optional<std::string> name, relativePath, workingDir, arguments, iconLocation;  ///< UTF-8
    std::int32_t iconIndex = 0;
    std::optional<std::string> environmentTarget;  ///< UTF-8; with the HasExpString flag
};

/// The bytes of the link.
std::string WriteShellLink(const LinkSpec& spec);

/// UTF-8 to UTF-16LE bytes (no terminator).
std::string Utf16Bytes(const std::string& utf8);

}  // namespace tovo::test
