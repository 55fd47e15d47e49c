#pragma once
// Message digests.
#include <string>
#include <string_view>

namespace tovo::sys {

/// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits, or an empty text when the
/// system's digest service fails.
std::string Md5Hex(std::string_view bytes);

}  // namespace tovo::sys
