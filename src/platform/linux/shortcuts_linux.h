#pragma once
// Desktop shortcuts on Linux: desktop entries (".desktop" files) in the XDG desktop folder,
// marked executable and trusted the way the common desktops expect.
#include <string>

#include "platform/shortcut_port.h"

namespace tovo::platform::linux_os {

class LinuxShortcutWriter final : public platform::ShortcutWriter {
public:
    /// `desktopFolder` empty: the XDG desktop folder (XDG_DESKTOP_DIR, else ~/Desktop).
    explicit LinuxShortcutWriter(std::string desktopFolder = {})
        : desktopFolder_(std::move(desktopFolder)) {}
    /// Created when missing; empty when it cannot be.
    std::string DesktopFolder() const override;
    std::string Extension(bool) const override { return ".desktop"; }
    /// Writes the entry with mode 0755 and sets the GIO "metadata::trusted" and
    /// "metadata::xfce-exe-checksum" attributes where a metadata store runs (their absence is no
    /// failure). False when the file could not be written.
    bool Write(const platform::ShortcutPlan& plan) override;

private:
    std::string desktopFolder_;
};

}  // namespace tovo::platform::linux_os
