#pragma once
// Small helpers of the import readers: text decoding and bounded file reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovo::import {

/// Appends the UTF-8 form of a code point (below U+110000).
void AppendUtf8(std::string& out, std::uint32_t codePoint);

/// UTF-16LE code units to UTF-8, up to the first zero unit or the end (an odd last byte is
/// ignored); an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

/// The text of a small text file: UTF-16LE or UTF-16BE when it starts with that byte-order mark,
/// else UTF-8 (a UTF-8 byte-order mark is dropped) when valid, else GBK; invalid bytes become
/// U+FFFD. Never fails.
std::string DecodeTextFile(std::string_view bytes);

/// The content of the regular file at `path` when it holds at most `limit` bytes; nothing
/// otherwise (missing, not a regular file, unreadable, too large).
std::optional<std::string> ReadLimitedFile(const std::string& path, unsigned long long limit);

}  // namespace tovo::import
