#pragma once
// Conversion between UTF-8 (the program's internal text) and code page 936 (GBK), the legacy
// storage encoding of the configuration and database files.
#include <optional>
#include <string>
#include <string_view>

namespace tovo::sys {

/// Decodes GBK bytes. Returns nothing when the bytes are not valid GBK.
std::optional<std::string> GbkToUtf8(std::string_view gbk);

/// Encodes UTF-8 text as GBK. Returns nothing when the text is not valid UTF-8 or holds a
/// character that GBK cannot represent (nothing is ever replaced by a substitute).
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

}  // namespace tovo::sys
