#pragma once
// The auto-start shortcut on Linux.
#include <string>

#include "platform/autostart_port.h"

namespace tovo::platform::linux_os {

/// The auto-start shortcut on Linux: a desktop entry in the user's autostart folder.
class LinuxAutoStart final : public AutoStartPort {
public:
    std::string AutoStartShortcutPath(std::string_view name) override;
    bool ShortcutExists(const std::string& path) override;
    bool CreateAutoStartShortcut(const AutoStartShortcut& shortcut) override;
    bool RemoveAutoStartShortcut(const std::string& path) override;
};

/// The text of a desktop entry that starts `shortcut.target` with its arguments at log-in.
std::string AutoStartDesktopEntry(const AutoStartShortcut& shortcut);

}  // namespace tovo::platform::linux_os
