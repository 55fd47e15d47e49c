#include "shell/ini_file.h"

#include <algorithm>

namespace tovo::shell {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back())
        return value.substr(1, value.size() - 2);
    return value;
}

// What a line of INI text is, after trimming.
struct Line {
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::string_view name;   // section name or key
    std::string_view value;  // entries only, quotes removed
};

Line Classify(std::string_view raw) {
    std::string_view s = Trim(raw);
    Line line;
    if (s.starts_with('[')) {
        size_t close = s.rfind(']');
        if (close == std::string_view::npos) return line;
        line.kind = Line::Kind::Section;
        line.name = Trim(s.substr(1, close - 1));
        return line;
    }
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = Line::Kind::Entry;
    line.name = Trim(s.substr(0, eq));
    line.value = Unquoted(Trim(s.substr(eq + 1)));
    return line;
}

// Calls `fn(line, begin, end)` for every line of `text`; [begin, end) excludes the line feed.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (!fn(text.substr(pos, end - pos), pos, end)) return;
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
}

bool NeedsQuotes(std::string_view value) {
    if (value.empty()) return false;
    if (IsBlank(value.front()) || IsBlank(value.back())) return true;
    return value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back();
}

bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

bool IniNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsStorableIniKey(std::string_view key) {
    if (key.empty() || key.find('=') != std::string_view::npos || HasControl(key)) return false;
    if (key.front() == '[') return false;
    return Trim(key).size() == key.size();
}

IniSection IniSection::Parse(std::string_view text, std::string_view section) {
    IniSection out;
    bool inside = false;
    ForEachLine(text, [&](std::string_view raw, size_t, size_t) {
        Line line = Classify(raw);
        if (line.kind == Line::Kind::Section) {
            inside = IniNameEquals(line.name, section);
        } else if (inside && line.kind == Line::Kind::Entry && !line.name.empty()) {
            out.values_.try_emplace(Folded(line.name), line.value);
        }
        return true;
    });
    return out;
}

std::optional<std::string> IniSection::Find(std::string_view key) const {
    auto it = values_.find(Folded(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    std::optional<std::string> found;
    bool inside = false;
    ForEachLine(text, [&](std::string_view raw, size_t, size_t) {
        Line line = Classify(raw);
        if (line.kind == Line::Kind::Section) {
            inside = IniNameEquals(line.name, section);
        } else if (inside && line.kind == Line::Kind::Entry && IniNameEquals(line.name, key)) {
            found = std::string(line.value);
            return false;
        }
        return true;
    });
    return found;
}

std::optional<std::string> SetIniValue(std::string_view text, std::string_view section,
                                       std::string_view key, std::string_view value) {
    if (!IsStorableIniKey(key) || value.find('\n') != std::string_view::npos) return std::nullopt;
    if (section.empty() || section.find(']') != std::string_view::npos || HasControl(section) ||
        Trim(section).size() != section.size())
        return std::nullopt;

    // The file's own line ending; a new file gets CR LF, as the Windows profile writer makes.
    size_t firstNl = text.find('\n');
    std::string eol =
        (firstNl == std::string_view::npos || (firstNl > 0 && text[firstNl - 1] == '\r')) ? "\r\n"
                                                                                          : "\n";

    // Locate the key's line, or the end of the last entry of the first matching section.
    bool inside = false;
    bool sectionSeen = false;
    bool sectionClosed = false;
    size_t keyBegin = std::string_view::npos, keyEnd = 0;
    size_t insertAt = std::string_view::npos;  // just past the line feed of the anchor line
    std::string_view keyName;
    ForEachLine(text, [&](std::string_view raw, size_t begin, size_t end) {
        Line line = Classify(raw);
        if (line.kind == Line::Kind::Section) {
            if (inside) sectionClosed = true;
            inside = IniNameEquals(line.name, section);
            if (inside && !sectionSeen) {
                sectionSeen = true;
                insertAt = end;
            }
            return true;
        }
        if (!inside) return true;
        if (line.kind == Line::Kind::Entry && IniNameEquals(line.name, key)) {
            keyBegin = begin;
            keyEnd = end;
            keyName = line.name;
            return false;
        }
        if (!sectionClosed && !Trim(raw).empty()) insertAt = end;
        return true;
    });

    std::string stored;
    if (NeedsQuotes(value)) {
        stored.reserve(value.size() + 2);
        stored.push_back('"');
        stored.append(value);
        stored.push_back('"');
    } else {
        stored.assign(value);
    }
    std::string out;
    out.reserve(text.size() + key.size() + stored.size() + 16);
    if (keyBegin != std::string_view::npos) {
        // Replace the line, keeping its indentation, the key as spelled in the file and its CR.
        std::string_view old = text.substr(keyBegin, keyEnd - keyBegin);
        out.append(text.substr(0, keyBegin));
        out.append(old.substr(0, old.find_first_not_of(" \t\v\f")));
        out.append(keyName).append("=").append(stored);
        if (old.ends_with('\r')) out.push_back('\r');
        out.append(text.substr(keyEnd));
        return out;
    }
    std::string entry = std::string(key) + "=" + stored;
    if (sectionSeen) {
        // Add a line after the section's last entry (or its header), ended like that line.
        if (insertAt < text.size()) {
            bool hadCr = insertAt > 0 && text[insertAt - 1] == '\r';
            out.append(text.substr(0, insertAt + 1));
            out.append(entry).append(hadCr ? "\r\n" : "\n");
            out.append(text.substr(insertAt + 1));
        } else {
            out.append(text);
            out.append(out.ends_with('\r') ? "\n" : eol);
            out.append(entry).append(eol);
        }
        return out;
    }
    out.append(text);
    if (!out.empty()) {
        if (!out.ends_with('\n')) out.append(eol);
        out.append(eol);
    }
    out.append("[").append(section).append("]").append(eol).append(entry).append(eol);
    return out;
}

}  // namespace tovo::shell
