// The escaper for texts the host puts into page scripts: quoted, its output must be exactly one
// script string literal (nothing before or after it, no raw line end inside), and the literal's
// value must be the text itself. The checker below reads the string-literal grammar of
// ECMAScript on the UTF-8 bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "import/text_bytes.h"
#include "webhost/script_text.h"

namespace {

using tovo::import::AppendUtf8;

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of a line terminator at the start of `s` (LF, CR, U+2028, U+2029), else 0.
std::size_t LineTerminator(std::string_view s) {
    if (!s.empty() && (s[0] == '\n' || s[0] == '\r')) return 1;
    if (s.starts_with("\xE2\x80\xA8") || s.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

// The value of `literal` when it is exactly one string literal (quote, characters, the same
// quote), in strict mode (no octal escapes); nothing otherwise. Escapes that name a code point
// are given back as UTF-8.
std::optional<std::string> ParseStringLiteral(std::string_view literal) {
    if (literal.size() < 2 || (literal[0] != '\'' && literal[0] != '"')) return std::nullopt;
    const char quote = literal[0];
    std::string value;
    std::size_t i = 1;
    for (;;) {
        if (i >= literal.size()) return std::nullopt;  // no closing quote
        const std::string_view rest = literal.substr(i);
        if (rest[0] == quote) {
            if (i + 1 != literal.size()) return std::nullopt;  // something after the literal
            return value;
        }
        if (rest[0] == '\n' || rest[0] == '\r') return std::nullopt;  // raw line end
        // U+2028 and U+2029 are allowed raw since ES2019, but older engines end the literal
        // there; the escaper promises to escape them.
        if (LineTerminator(rest) == 3) return std::nullopt;
        if (rest[0] != '\\') {
            value += rest[0];
            ++i;
            continue;
        }
        if (rest.size() < 2) return std::nullopt;
        const char e = rest[1];
        i += 2;
        switch (e) {
            case '\'': value += '\''; continue;
            case '"': value += '"'; continue;
            case '\\': value += '\\'; continue;
            case 'b': value += '\b'; continue;
            case 'f': value += '\f'; continue;
            case 'n': value += '\n'; continue;
            case 'r': value += '\r'; continue;
            case 't': value += '\t'; continue;
            case 'v': value += '\v'; continue;
            default: break;
        }
        if (e == '0') {
            if (i < literal.size() && literal[i] >= '0' && literal[i] <= '9') return std::nullopt;
            value += '\0';
            continue;
        }
        if (e >= '1' && e <= '9') return std::nullopt;  // octal or \8 \9: not in strict code
        if (e == 'x') {
            if (i + 2 > literal.size() || Hex(literal[i]) < 0 || Hex(literal[i + 1]) < 0)
                return std::nullopt;
            AppendUtf8(value,
                       static_cast<std::uint32_t>(Hex(literal[i]) * 16 + Hex(literal[i + 1])));
            i += 2;
            continue;
        }
        if (e == 'u') {
            std::uint32_t cp = 0;
            if (i < literal.size() && literal[i] == '{') {
                std::size_t j = i + 1;
                for (; j < literal.size() && Hex(literal[j]) >= 0; ++j) {
                    cp = cp * 16 + static_cast<std::uint32_t>(Hex(literal[j]));
                    if (cp > 0x10FFFF) return std::nullopt;
                }
                if (j == i + 1 || j >= literal.size() || literal[j] != '}') return std::nullopt;
                i = j + 1;
            } else {
                if (i + 4 > literal.size()) return std::nullopt;
                for (std::size_t k = 0; k < 4; ++k) {
                    if (Hex(literal[i + k]) < 0) return std::nullopt;
                    cp = cp * 16 + static_cast<std::uint32_t>(Hex(literal[i + k]));
                }
                i += 4;
            }
            AppendUtf8(value, cp);
            continue;
        }
        // A line continuation adds nothing.
        if (const std::size_t end = LineTerminator(literal.substr(i - 1))) {
            i += end - 1;
            if (e == '\r' && i < literal.size() && literal[i] == '\n') ++i;
            continue;
        }
        value += e;  // any other character stands for itself
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string escaped = tovo::webhost::EscapeScriptText(text);
    for (const char quote : {'\'', '"'}) {
        const std::string literal = quote + escaped + quote;
        const std::optional<std::string> value = ParseStringLiteral(literal);
        if (!value || *value != text) __builtin_trap();
    }
    return 0;
}
