#include "platform/linux/autostart_linux.h"

#include <glib.h>

#include "platform/files.h"

namespace tovo::platform::linux_os {

namespace {

// One argument of an Exec line: quoted, with the characters the desktop entry format reserves
// escaped, and "%" doubled so no field code is expanded.
std::string ExecArgument(std::string_view arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        if (c == '\n' || c == '\r') continue;
        out += c;
    }
    out += '"';
    return out;
}

// A value of a key=value line: the format's escapes for the backslash and line breaks.
std::string EntryValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string AutoStartDesktopEntry(const AutoStartShortcut& shortcut) {
    std::string exec = ExecArgument(shortcut.target);
    for (const auto& a : shortcut.arguments) exec += " " + ExecArgument(a);
    // The Exec value is itself a string value: its backslashes are escaped once more.
    return "[Desktop Entry]\nType=Application\nName=" + EntryValue(shortcut.description) +
           "\nExec=" + EntryValue(exec) + "\nX-GNOME-Autostart-enabled=true\nTerminal=false\n";
}

std::string LinuxAutoStart::AutoStartShortcutPath(std::string_view name) {
    const char* config = g_get_user_config_dir();
    if (!config || !*config) return {};
    return std::string(config) + "/autostart/" + std::string(name) + ".desktop";
}

bool LinuxAutoStart::ShortcutExists(const std::string& path) {
    return sys::FileExists(path);
}

bool LinuxAutoStart::CreateAutoStartShortcut(const AutoStartShortcut& shortcut) {
    std::string folder = shortcut.path.substr(0, shortcut.path.rfind('/'));
    if (folder.empty() || !sys::MakeDirectories(folder)) return false;
    return sys::WriteFileAtomic(shortcut.path, AutoStartDesktopEntry(shortcut));
}

bool LinuxAutoStart::RemoveAutoStartShortcut(const std::string& path) {
    return sys::RemoveFile(path);
}

}  // namespace tovo::platform::linux_os
