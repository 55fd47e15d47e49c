#include "launch/path_vars.h"

#include <vector>

namespace tovo::launch {
namespace {

constexpr std::string_view kDataVariable = "%md%";

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool MatchesAt(std::string_view text, std::size_t pos, std::string_view needle, bool foldCase) {
    if (text.size() - pos < needle.size()) return false;
    for (std::size_t k = 0; k < needle.size(); ++k) {
        char a = text[pos + k];
        char b = needle[k];
        if (foldCase) {
            a = FoldAscii(a);
            b = FoldAscii(b);
        }
        if (a != b) return false;
    }
    return true;
}

// Every occurrence of `needle` (left to right, not overlapping) replaced by `value`. Only ASCII
// letters are folded, so bytes of multibyte characters never match a letter. Nothing when the
// result would exceed `limit`.
std::optional<std::string> ReplaceAll(std::string_view text, std::string_view needle,
                                      std::string_view value, bool foldCase, std::size_t limit) {
    if (needle.empty()) return std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (MatchesAt(text, i, needle, foldCase)) {
            if (out.size() + value.size() > limit) return std::nullopt;
            out.append(value);
            i += needle.size();
        } else {
            if (out.size() + 1 > limit) return std::nullopt;
            out.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

std::string StripTrailingSeparators(std::string text, char sep) {
    while (!text.empty() && text.back() == sep) text.pop_back();
    return text;
}

// Resolves "." and ".." segments after the first `rootLen` characters; ".." never climbs above
// the root. Empty segments (doubled separators) are kept as written.
std::string Canonicalize(const std::string& path, std::size_t rootLen, char sep) {
    std::string root = path.substr(0, rootLen);
    std::vector<std::string> segments;
    bool endsWithSeparator = false;
    std::size_t start = rootLen;
    while (start <= path.size()) {
        std::size_t end = path.find(sep, start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        bool last = end == path.size();
        if (segment == ".") {
            endsWithSeparator = last;
        } else if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            endsWithSeparator = last;
        } else if (!(last && segment.empty())) {
            segments.push_back(std::move(segment));
        } else {
            endsWithSeparator = true;
        }
        start = end + 1;
    }
    std::string out = root;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (k > 0) out.push_back(sep);
        out += segments[k];
    }
    if (endsWithSeparator && !segments.empty()) out.push_back(sep);
    return out;
}

}  // namespace

PathVariables::PathVariables(const platform::SystemFacts& facts, std::string_view programFolder,
                             std::string_view dataFolder)
    : facts_(facts),
      separator_(facts.PathSeparator()),
      caseSensitive_(facts.PathsCaseSensitive()),
      programFolder_(StripTrailingSeparators(std::string(programFolder), separator_)),
      dataFolder_(StripTrailingSeparators(std::string(dataFolder), separator_)) {
    std::string mount = facts.MountPointOf(programFolder);
    if (!mount.empty()) mountRoot_ = StripTrailingSeparators(std::move(mount), separator_);
}

std::optional<std::string> PathVariables::CombineWithProgramFolder(const std::string& text) const {
    const char sep = separator_;
    if (text.empty()) return text;
    if (text[0] == '.') {
        // Relative to the program folder: "./tools/t", "../x", ".\tools\t.exe".
        std::string combined = programFolder_ + sep + text;
        std::size_t rootLen = combined.find(sep);
        if (rootLen == std::string::npos) return text;
        if (combined.size() > kMaxResultBytes) return std::nullopt;
        return Canonicalize(combined, rootLen + 1, sep);
    }
    if (sep == '\\' && text[0] == '\\') {
        // Windows: "\x\y.exe" goes to the root of the program's drive; "\\server\..." stays.
        if (text.size() > 1 && text[1] == '\\') return text;
        if (!mountRoot_) return text;
        std::string combined = *mountRoot_ + text;
        if (combined.size() > kMaxResultBytes) return std::nullopt;
        return Canonicalize(combined, mountRoot_->size() + 1, sep);
    }
    return text;
}

std::optional<std::string> PathVariables::ReplaceDataFolder(const std::string& text) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!MatchesAt(text, i, kDataVariable, true)) {
            out.push_back(text[i++]);
            continue;
        }
        if (dataFolder_.empty()) return std::nullopt;
        // The path goes on to the next member of an icon spec ("target|file,index").
        const std::size_t from = i + kDataVariable.size();
        std::size_t end = text.find('|', from);
        if (end == std::string::npos) end = text.size();
        if (from < end && !IsSeparator(text[from]) && text[from] != ',') return std::nullopt;
        // No segment may start with "..": not even a file named so is worth a way out.
        for (std::size_t k = from; k < end; ++k) {
            if (IsSeparator(text[k]) && text.compare(k + 1, 2, "..") == 0) return std::nullopt;
        }
        if (out.size() + dataFolder_.size() > kMaxResultBytes) return std::nullopt;
        out += dataFolder_;
        i = from;
    }
    if (out.size() > kMaxResultBytes) return std::nullopt;
    return out;
}

std::optional<std::string> PathVariables::InDataFolder(std::string_view path) const {
    if (dataFolder_.empty() || path.size() <= dataFolder_.size() ||
        !MatchesAt(path, 0, dataFolder_, !caseSensitive_) || !IsSeparator(path[dataFolder_.size()]))
        return std::nullopt;
    const std::string_view rest = path.substr(dataFolder_.size());
    for (std::size_t k = 0; k < rest.size(); ++k) {
        if (IsSeparator(rest[k]) && rest.substr(k + 1, 2) == "..") return std::nullopt;
    }
    const bool dataIsProgram = dataFolder_.size() == programFolder_.size() &&
                               MatchesAt(programFolder_, 0, dataFolder_, !caseSensitive_);
    return std::string(dataIsProgram ? "%mp%" : kDataVariable) + std::string(rest);
}

std::string PathVariables::Expand(std::string_view path) const {
    // "%md%" is this program's own: an environment variable of that name does not replace it.
    auto lookup = [this](std::string_view name) -> std::optional<std::string> {
        if (name.size() == 2 && FoldAscii(name[0]) == 'm' && FoldAscii(name[1]) == 'd')
            return std::nullopt;
        return facts_.EnvironmentValue(name);
    };
    std::optional<std::string> text = ExpandEnvironmentReferences(path, lookup, kMaxResultBytes);
    if (!text) return std::string(path);
    text = CombineWithProgramFolder(*text);
    if (!text) return std::string(path);
    text = ReplaceAll(*text, "%mp%", programFolder_, true, kMaxResultBytes);
    if (!text) return std::string(path);
    if (mountRoot_) {
        text = ReplaceAll(*text, "%mr%", *mountRoot_, true, kMaxResultBytes);
        if (!text) return std::string(path);
    }
    text = ReplaceDataFolder(*text);
    if (!text) return std::string(path);
    return std::move(*text);
}

std::string PathVariables::Encode(std::string_view path) const {
    std::optional<std::string> text = std::string(path);
    if (!programFolder_.empty()) {
        text = ReplaceAll(*text, programFolder_, "%mp%", !caseSensitive_, kMaxResultBytes);
        if (!text) return std::string(path);
    }
    if (mountRoot_ && !mountRoot_->empty()) {
        text = ReplaceAll(*text, *mountRoot_, "%mr%", !caseSensitive_, kMaxResultBytes);
        if (!text) return std::string(path);
    }
    return std::move(*text);
}

}  // namespace tovo::launch
