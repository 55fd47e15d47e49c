#include "store/stored_text.h"

#include "platform/text_codec.h"

namespace tovo::store {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string ReplaceInvalidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        size_t n = Utf8SequenceLength(s);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            n = 1;
        } else {
            out.append(s.substr(0, n));
        }
        s.remove_prefix(n);
    }
    return out;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// True when valid UTF-8 `bytes` hold a three-byte sequence (lead bytes E0 to EF).
bool HasThreeByteSequence(std::string_view bytes) {
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xE0 && b <= 0xEF) return true;
    }
    return false;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view s) {
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (size_t i = 2; i < len; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return len;
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t n = Utf8SequenceLength(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::optional<std::string> DecodeStoredTextExactly(std::string_view bytes) {
    if (bytes.starts_with(kBom)) return ReplaceInvalidUtf8(bytes.substr(kBom.size()));
    if (IsAscii(bytes)) return std::string(bytes);
    const bool utf8 = IsValidUtf8(bytes);
    if (utf8 && HasThreeByteSequence(bytes)) return std::string(bytes);
    if (auto text = sys::GbkToUtf8(bytes)) return text;
    if (utf8) return std::string(bytes);
    return std::nullopt;
}

std::string DecodeStoredText(std::string_view bytes) {
    if (auto text = DecodeStoredTextExactly(bytes)) return std::move(*text);
    return ReplaceInvalidUtf8(bytes);
}

std::string EncodeStoredText(std::string_view text) {
    if (IsAscii(text)) return std::string(text);  // the same in every form
    if (auto gbk = sys::Utf8ToGbk(text)) {
        if (DecodeStoredTextExactly(*gbk) == text) return std::move(*gbk);
    }
    std::string out(kBom);
    out.append(ReplaceInvalidUtf8(text));
    return out;
}

std::string DecodeUtf8OrGbk(std::string_view bytes) {
    if (bytes.starts_with(kBom)) return ReplaceInvalidUtf8(bytes.substr(kBom.size()));
    if (IsValidUtf8(bytes)) return std::string(bytes);
    if (auto text = sys::GbkToUtf8(bytes)) return std::move(*text);
    return ReplaceInvalidUtf8(bytes);
}

}  // namespace tovo::store
