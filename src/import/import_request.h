#pragma once
// The request "tovo --import PATH..." hands to the running copy over the instance channel: the
// show-request prefix, the command "Import", then one line per path with "%", line breaks and
// other control bytes percent-escaped, so any path the file system allows arrives unchanged.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::import {

/// Longest import request the running copy takes (its instance channel reads at most 16 MiB).
inline constexpr std::size_t kMaxImportRequestBytes = (std::size_t{16} << 20) - 1;

/// "@Tova-IPC:Import" followed by "\n" + escaped path for each path.
std::string BuildImportRequest(const std::vector<std::string>& paths);

/// The paths of an import request, in order; nothing when `text` is not one (or an escape is
/// malformed or decodes to a zero byte).
std::optional<std::vector<std::string>> ParseImportRequest(std::string_view text);

/// `path` made absolute against `currentDir` (the caller's working folder) with "/" separators;
/// an absolute path is returned as it is.
std::string AbsolutePath(const std::string& path, const std::string& currentDir);

}  // namespace tovo::import
