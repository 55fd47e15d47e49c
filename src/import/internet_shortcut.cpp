#include "import/internet_shortcut.h"

#include "import/text_bytes.h"
#include "platform/files.h"
#include "shell/ini_file.h"

namespace tovo::import {

InternetShortcut ParseInternetShortcut(std::string_view bytes) {
    shell::IniSection section = shell::IniSection::Parse(DecodeTextFile(bytes), "InternetShortcut");
    InternetShortcut out;
    out.url = section.Find("URL").value_or("");
    out.iconFile = section.Find("IconFile").value_or("");
    out.iconIndex = section.Find("IconIndex").value_or("0");
    return out;
}

std::string InternetShortcutIcon(const InternetShortcut& shortcut) {
    std::string icon = shortcut.iconFile + "," + shortcut.iconIndex;
    return icon == ",0" ? std::string() : icon;
}

std::optional<InternetShortcut> ReadInternetShortcut(const std::string& path) {
    auto bytes = ReadLimitedFile(path, kMaxInternetShortcutBytes);
    if (!bytes) return std::nullopt;
    return ParseInternetShortcut(*bytes);
}

}  // namespace tovo::import
