#pragma once
// Encoding of the program's own text files (cfg.ini, JDB.json, cache/MemoryCacheKey.json).
//
// Reading: a UTF-8 byte-order mark means UTF-8. Without one, bytes that are not UTF-8 are GBK.
// Bytes that are both are the hard case: GBK Chinese often happens to form valid two-byte UTF-8
// sequences ("住院" is D7 A1 D4 BA, which UTF-8 reads as Hebrew and Armenian letters), while
// Chinese typed in UTF-8 comes in three-byte sequences. So such bytes are UTF-8 only when they
// hold a three-byte sequence (a character from U+0800 to U+FFFF) and else GBK. Text stored as GBK
// by the original program or by us, whose non-ASCII runs never form a three-byte sequence, thus
// loads exactly.
//
// Writing: GBK when every character fits and reading the GBK bytes back gives the same text, else
// UTF-8 with a byte-order mark. The check by reading back makes every text survive a save.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovo::store {

/// Length of the well-formed UTF-8 sequence at the start of `s` (1 for ASCII), or 0 when `s` is
/// empty or does not start with one (overlong forms, surrogates, values past U+10FFFF, cut-off).
std::size_t Utf8SequenceLength(std::string_view s);

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

/// Stored bytes as UTF-8 text by the rule above; nothing when the bytes have no byte-order mark and
/// are neither UTF-8 nor GBK.
std::optional<std::string> DecodeStoredTextExactly(std::string_view bytes);

/// Turns stored bytes into UTF-8 text. Bytes that are neither UTF-8 nor GBK are kept as they are
/// (with invalid sequences replaced by U+FFFD), so a damaged file still reads.
std::string DecodeStoredText(std::string_view bytes);

/// Turns UTF-8 text into the bytes to store. DecodeStoredText gives back exactly `text` when it is
/// valid UTF-8 (invalid sequences are stored as U+FFFD).
std::string EncodeStoredText(std::string_view text);

/// Text from elsewhere (language packs, imported files, dropped text): UTF-8 when it starts with
/// a byte-order mark (which is dropped) or is valid UTF-8, else GBK, else UTF-8 with invalid
/// sequences replaced by U+FFFD.
std::string DecodeUtf8OrGbk(std::string_view bytes);

}  // namespace tovo::store
