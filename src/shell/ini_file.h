#pragma once
// A small reader and writer of INI text, with the rules of the Windows profile functions so that
// files written by either platform read the same: section and key names compare without regard
// to ASCII case, white space around names and values is not part of them, one pair of matching
// quotes around a value is removed, the first occurrence of a key wins, and a line without "="
// holds no value. Writing touches only the line of the key; every other line is kept byte for
// byte. Texts are UTF-8; the storage encoding is the caller's business.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovo::shell {

/// True when two section or key names are equal without regard to ASCII case.
bool IniNameEquals(std::string_view a, std::string_view b);

/// True when `key` can be stored as a key line: not empty, no "=", no control character, no
/// white space at either end, and not starting with "[" (which would read as a section header).
bool IsStorableIniKey(std::string_view key);

/// The values of one section of an INI text, looked up by key.
class IniSection {
public:
    /// Collects the keys of every section named `section` (in file order; the first occurrence
    /// of a key wins). Any text parses; lines that are neither a section header nor "key=value"
    /// are skipped.
    static IniSection Parse(std::string_view text, std::string_view section);

    /// The value of `key`, or nothing when the section has no such key.
    std::optional<std::string> Find(std::string_view key) const;

    size_t size() const { return values_.size(); }

private:
    std::unordered_map<std::string, std::string> values_;  // key folded to lower case -> value
};

/// The value of `key` in section `section` of `text`, or nothing when absent.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

/// Returns `text` with `key` of section `section` set to `value`: the first line holding the key
/// is replaced, else a line is added at the end of the first such section, else the section is
/// added at the end. A value that would not read back unchanged (white space at an end, or
/// enclosed in matching quotes) is written inside double quotes. Returns nothing when the key
/// cannot be stored (see `IsStorableIniKey`), the section name holds "]" or a control character,
/// or the value holds a line feed.
std::optional<std::string> SetIniValue(std::string_view text, std::string_view section,
                                       std::string_view key, std::string_view value);

}  // namespace tovo::shell
