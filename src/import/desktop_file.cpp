#include "import/desktop_file.h"

#include <array>

#include "import/text_bytes.h"

namespace tovo::import {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The escapes of the format's string values: \s \n \t \r \\; any other backslash stays.
std::string Unescape(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '\0') continue;
        if (c != '\\' || i + 1 == v.size()) {
            out += c;
            continue;
        }
        char e = v[++i];
        switch (e) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            case '\0': out += '\\'; break;
            default: out += '\\'; out += e;
        }
    }
    return out;
}

// The locale names to try for a localised key, best first (the plain key is not included).
std::vector<std::string> LocaleCandidates(std::string_view locale) {
    std::string l(locale);
    for (char& c : l)
        if (c == '-') c = '_';
    std::string modifier;
    if (auto at = l.find('@'); at != std::string::npos) {
        modifier = l.substr(at);
        l.resize(at);
    }
    if (auto dot = l.find('.'); dot != std::string::npos) l.resize(dot);
    std::string lang = l, country;
    if (auto us = l.find('_'); us != std::string::npos) {
        lang = l.substr(0, us);
        country = l.substr(us);
    }
    std::vector<std::string> out;
    if (lang.empty() || lang == "C" || lang == "POSIX") return out;
    if (!country.empty() && !modifier.empty()) out.push_back(lang + country + modifier);
    if (!country.empty()) out.push_back(lang + country);
    if (!modifier.empty()) out.push_back(lang + modifier);
    out.push_back(lang);
    return out;
}

bool IsTrue(std::string_view v) {
    return v == "true" || v == "1";
}

bool IsFieldCode(char c) {
    static constexpr std::string_view kCodes = "fFuUdDnNickvm";
    return kCodes.find(c) != std::string_view::npos;
}

}  // namespace

DesktopFile ParseDesktopFile(std::string_view bytes, std::string_view locale) {
    const std::string text = DecodeTextFile(bytes);
    const std::vector<std::string> candidates = LocaleCandidates(locale);
    // For the localised keys: the rank of the best variant taken so far (smaller is better).
    constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
    std::array<std::size_t, 2> rank = {kUnset, kUnset};

    DesktopFile out;
    bool inGroup = false, seenGroup = false;
    bool seen[11] = {};  // one per key of kKeys below
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (seenGroup && inGroup) break;  // only the first "Desktop Entry" group counts
            inGroup = line == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));

        std::string_view base = key, tag;
        if (auto open = key.find('['); open != std::string_view::npos && key.back() == ']') {
            base = key.substr(0, open);
            tag = key.substr(open + 1, key.size() - open - 2);
        }
        if (base == "Name" || base == "Comment") {
            const std::size_t slot = base == "Name" ? 0 : 1;
            std::size_t r = candidates.size();  // the plain key ranks last
            if (!tag.empty()) {
                r = kUnset;
                for (std::size_t k = 0; k < candidates.size(); ++k)
                    if (candidates[k] == tag) r = k;
                if (r == kUnset) continue;
            }
            if (rank[slot] != kUnset && rank[slot] <= r) continue;
            rank[slot] = r;
            (slot == 0 ? out.name : out.comment) = Unescape(value);
            continue;
        }
        if (!tag.empty()) continue;
        static constexpr std::string_view kKeys[] = {
            "Type",      "Exec",       "Path",       "Icon",      "URL",    "Hidden",
            "NoDisplay", "Categories", "OnlyShowIn", "NotShowIn", "TryExec"};
        for (std::size_t k = 0; k < std::size(kKeys); ++k) {
            if (key != kKeys[k] || seen[k]) continue;
            seen[k] = true;
            std::string v = Unescape(value);
            switch (k) {
                case 0: out.type = v; break;
                case 1: out.exec = v; break;
                case 2: out.path = v; break;
                case 3: out.icon = v; break;
                case 4: out.url = v; break;
                case 5: out.hidden = IsTrue(v); break;
                case 6: out.noDisplay = IsTrue(v); break;
                case 7: out.categories = v; break;
                case 8: out.onlyShowIn = v; break;
                case 9: out.notShowIn = v; break;
                case 10: out.tryExec = v; break;
            }
        }
    }
    return out;
}

std::vector<std::string> SplitExec(std::string_view exec) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = exec.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < n) {
        while (i < n && blank(exec[i])) ++i;
        if (i >= n) break;
        std::string arg;
        bool hadCode = false;
        char quote = 0;  // the quote character while inside quotes
        // Field codes are expanded before the quoting is read (also inside quotes, where the
        // format forbids them but they occur).
        auto takePercent = [&]() {
            if (i + 1 < n && exec[i + 1] == '%') {
                arg += '%';
                i += 2;
                return true;
            }
            if (i + 1 < n && IsFieldCode(exec[i + 1])) {
                hadCode = true;
                i += 2;
                return true;
            }
            return false;
        };
        while (i < n && (quote || !blank(exec[i]))) {
            char c = exec[i];
            if (c == '%' && takePercent()) continue;
            if (quote) {
                if (c == quote) {
                    quote = 0;
                } else if (quote == '"' && c == '\\' && i + 1 < n) {
                    arg += exec[++i];
                } else {
                    arg += c;
                }
                ++i;
            } else if (c == '"' || c == '\'') {
                quote = c;
                ++i;
            } else if (c == '\\' && i + 1 < n) {
                arg += exec[i + 1];
                i += 2;
            } else {
                arg += c;
                ++i;
            }
        }
        if (hadCode && arg.empty()) continue;  // an argument made only of field codes
        args.push_back(std::move(arg));
    }
    return args;
}

std::optional<DesktopFile> ReadDesktopFile(const std::string& path, std::string_view locale) {
    auto bytes = ReadLimitedFile(path, kMaxDesktopFileBytes);
    if (!bytes) return std::nullopt;
    return ParseDesktopFile(*bytes, locale);
}

}  // namespace tovo::import
