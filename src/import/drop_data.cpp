#include "import/drop_data.h"

#include "import/text_bytes.h"
#include "store/stored_text.h"

namespace tovo::import {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HasScheme(std::string_view uri) {
    std::size_t colon = uri.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(uri[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = uri[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        pos = end + 1;
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

DroppedEntry EntryFor(std::string_view uri, std::string title) {
    if (auto path = FilePathFromUri(uri)) return DroppedEntry::File(std::move(*path));
    return DroppedEntry::Address(std::string(uri), std::move(title));
}

}  // namespace

std::optional<std::string> FilePathFromUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = uri[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return std::nullopt;
    }
    std::string_view rest = uri.substr(kScheme.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = rest.substr(slash);
    if (auto cut = rest.find_first_of("?#"); cut != std::string_view::npos)
        rest = rest.substr(0, cut);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
            HexValue(rest[i + 2]) >= 0) {
            char c = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            if (c == '\0') return std::nullopt;
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

std::string HostOfAddress(std::string_view address) {
    std::size_t start = address.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view rest = address.substr(start + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {  // an IPv6 literal keeps its colons
        auto close = rest.find(']');
        return std::string(
            rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1));
    }
    return std::string(rest.substr(0, rest.find(':')));
}

std::vector<DroppedEntry> ParseDropData(std::string_view format, std::string_view bytes) {
    std::vector<DroppedEntry> out;
    if (format == kDropFormatUriList) {
        std::string text = store::DecodeUtf8OrGbk(bytes);
        for (std::string_view line : Lines(text)) {
            line = Trim(line);
            if (line.empty() || line.front() == '#' || !HasScheme(line)) continue;
            out.push_back(EntryFor(line, {}));
        }
    } else if (format == kDropFormatMozUrl || format == kDropFormatNetscapeUrl) {
        std::string text =
            format == kDropFormatMozUrl && !bytes.starts_with("\xEF\xBB\xBF")
                ? Utf16LeToUtf8(bytes.starts_with("\xFF\xFE") ? bytes.substr(2) : bytes)
                : store::DecodeUtf8OrGbk(bytes);
        std::vector<std::string_view> lines = Lines(text);
        for (std::size_t i = 0; i < lines.size(); i += 2) {
            std::string_view uri = Trim(lines[i]);
            if (uri.empty() || !HasScheme(uri)) continue;
            std::string title = i + 1 < lines.size() ? std::string(Trim(lines[i + 1])) : "";
            out.push_back(EntryFor(uri, std::move(title)));
        }
    }
    return out;
}

std::vector<DroppedEntry> ParseDrop(const std::vector<DropPart>& parts) {
    std::vector<DroppedEntry> entries;
    for (const DropPart& part : parts) {
        if (part.format == kDropFormatUriList) entries = ParseDropData(part.format, part.bytes);
    }
    bool fromList = !entries.empty();
    for (const DropPart& part : parts) {
        if (part.format == kDropFormatUriList) continue;
        std::vector<DroppedEntry> titled = ParseDropData(part.format, part.bytes);
        if (!fromList && entries.empty()) {
            entries = std::move(titled);
            continue;
        }
        for (DroppedEntry& entry : entries) {
            if (!entry.path.empty() || !entry.title.empty()) continue;
            for (const DroppedEntry& t : titled) {
                if (t.url == entry.url && !t.title.empty()) {
                    entry.title = t.title;
                    break;
                }
            }
        }
    }
    return entries;
}

}  // namespace tovo::import
