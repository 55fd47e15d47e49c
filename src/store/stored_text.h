#pragma once
// Encoding of the program's own text files (configuration, item database, cache keys).
// Files are read as UTF-8 when they start with a UTF-8 byte-order mark or are valid UTF-8, else as
// GBK; they are written as GBK when every character fits, else as UTF-8 with a byte-order mark.
// So files written by older versions load, and no character is ever lost.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovo::store {

/// Length of the well-formed UTF-8 sequence at the start of `s` (1 for ASCII), or 0 when `s` is
/// empty or does not start with one (overlong forms, surrogates, values past U+10FFFF, cut-off).
std::size_t Utf8SequenceLength(std::string_view s);

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

/// Turns stored bytes into UTF-8 text. Bytes that are neither UTF-8 nor GBK are kept as they are
/// (with invalid sequences replaced by U+FFFD), so a damaged file still reads.
std::string DecodeStoredText(std::string_view bytes);

/// Turns UTF-8 text into the bytes to store.
std::string EncodeStoredText(std::string_view text);

}  // namespace tovo::store
