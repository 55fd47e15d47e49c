#include "import/desktop_ini.h"

#include <algorithm>

#include "import/text_bytes.h"
#include "store/stored_text.h"

namespace tovo::import {
namespace {

constexpr std::string_view kFilesSection = "LocalizedFileNames";
constexpr std::string_view kFolderSection = ".ShellClassInfo";
constexpr std::string_view kFolderKey = "LocalizedResourceName";

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string Decoded(std::string_view bytes, const AnsiDecoder& ansi) {
    if (!ansi || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return DecodeTextFile(bytes);
    const std::string_view text = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    if (store::IsValidUtf8(text)) return std::string(text);
    return ansi(bytes).value_or(std::string());
}

}  // namespace

std::string ShownName(std::string_view value, const IndirectStringLookup& lookup) {
    std::string text;
    if (value.starts_with('@')) {
        if (!lookup) return {};
        text = lookup(std::string(value));
    } else {
        text.assign(value);
    }
    const std::string_view shown = Trimmed(text);
    if (shown.empty() || shown.size() > kMaxShownNameBytes || HasControl(shown)) return {};
    return std::string(shown);
}

FolderNames FolderNames::Parse(std::string_view bytes, const AnsiDecoder& ansi) {
    FolderNames names;
    if (bytes.size() > kMaxDesktopIniBytes) return names;
    const std::string text = Decoded(bytes, ansi);
    names.files_ = shell::IniSection::Parse(text, kFilesSection);
    names.own_ = shell::FindIniValue(text, kFolderSection, kFolderKey);
    return names;
}

FolderNames FolderNames::Read(const std::string& folder, const AnsiDecoder& ansi) {
    const std::optional<std::string> bytes =
        ReadLimitedFile(folder + "desktop.ini", kMaxDesktopIniBytes);
    return bytes ? Parse(*bytes, ansi) : FolderNames{};
}

std::string FolderNames::EntryName(std::string_view fileName,
                                   const IndirectStringLookup& lookup) const {
    const std::optional<std::string> value = files_.Find(fileName);
    return value ? ShownName(*value, lookup) : std::string();
}

std::string FolderNames::OwnName(const IndirectStringLookup& lookup) const {
    return own_ ? ShownName(*own_, lookup) : std::string();
}

}  // namespace tovo::import
