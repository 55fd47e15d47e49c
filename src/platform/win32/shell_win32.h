#pragma once
// The Windows shell services behind the ports: clipboard, shortcuts on the desktop and in the
// Startup folder (shell links and internet shortcuts), the auto-start shortcut, and the facts of
// the running system (environment, volumes).
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/clipboard_port.h"
#include "platform/autostart_port.h"
#include "platform/shortcut_port.h"
#include "platform/system_facts.h"

namespace tovo::platform::win32 {

class Win32Clipboard final : public Clipboard {
public:
    /// Puts the text as Unicode text (the system offers it as ANSI text too). False when the
    /// clipboard stays busy.
    bool SetText(std::string_view text) override;
};

/// What a shell link holds (UTF-8 texts).
struct ShellLinkFields {
    std::string target;
    std::string arguments;
    std::string workingDirectory;
    std::string description;
    int showCommand = SW_SHOWNORMAL;
};

/// Writes a shell link file through the system's shell link object. False when nothing was
/// written.
bool WriteShellLink(const std::string& file, const ShellLinkFields& fields);
/// Reads a shell link file back; nothing when it cannot be loaded.
std::optional<ShellLinkFields> ReadShellLink(const std::string& file);

/// The path of a shell folder (CSIDL), without a trailing separator; empty when unknown.
std::string ShellFolderPath(int csidl);

class Win32ShortcutWriter final : public ShortcutWriter {
public:
    std::string DesktopFolder() const override;
    std::string Extension(bool webLink) const override { return webLink ? ".url" : ".lnk"; }
    /// Web links: an internet shortcut file (section "InternetShortcut": URL, empty IconFile,
    /// IconIndex 0); everything else a shell link shown normally.
    bool Write(const ShortcutPlan& plan) override;
};

/// The auto-start shortcut on Windows: a shell link in the user's Startup folder.
class Win32AutoStart final : public AutoStartPort {
public:
    /// The user's Startup folder + name + ".lnk".
    std::string AutoStartShortcutPath(std::string_view name) override;
    bool ShortcutExists(const std::string& path) override;
    bool CreateAutoStartShortcut(const AutoStartShortcut& shortcut) override;
    bool RemoveAutoStartShortcut(const std::string& path) override;
};

/// The command-line text of `arguments` that a program's standard argument parser splits back
/// into exactly these arguments (quotes and the backslashes before them escaped).
std::string QuoteArguments(const std::vector<std::string>& arguments);

class Win32SystemFacts final : public SystemFacts {
public:
    std::optional<std::string> EnvironmentValue(std::string_view name) const override;
    /// The volume root that holds `path` ("D:\\", "\\\\server\\share\\"); empty when unknown.
    std::string MountPointOf(std::string_view path) const override;
    char PathSeparator() const override { return '\\'; }
    bool PathsCaseSensitive() const override { return false; }
};

}  // namespace tovo::platform::win32
