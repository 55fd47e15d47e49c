#pragma once
// System commands on Linux: power and session through logind (org.freedesktop.login1), the
// keep-awake request through org.freedesktop.ScreenSaver, the screen through DPMS and the media
// keys as XTest key events of the XF86 audio keys.
#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/gobject_ptr_linux.h"
#include "platform/system_port.h"

namespace tovo::platform::linux_os {

struct SystemControlOptions {
    /// Bus of logind. Empty: the system bus, found as GIO finds it (DBUS_SYSTEM_BUS_ADDRESS when
    /// set, else the well-known socket).
    std::string systemBusAddress;
    /// Bus of the screen saver service; empty = the session bus.
    std::string sessionBusAddress;
    /// X display for DPMS and key events; empty = $DISPLAY.
    std::string display;
};

class LinuxSystemControl final : public platform::SystemControl {
public:
    explicit LinuxSystemControl(SystemControlOptions options = {});
    ~LinuxSystemControl() override;
    LinuxSystemControl(const LinuxSystemControl&) = delete;
    LinuxSystemControl& operator=(const LinuxSystemControl&) = delete;

    /// Power and session requests are sent without waiting for an answer (logind asks the user
    /// through polkit where needed). Keep-awake waits for the screen saver's cookie and holds it
    /// (on the same connection, which must stay open) until EndKeepAwake.
    bool Perform(platform::SystemAction action) override;

    /// True while a keep-awake request is held.
    bool KeepingAwake() const { return cookie_.has_value(); }

private:
    GDBusConnection* SystemBus();
    GDBusConnection* SessionBus();
    bool CallLogind(const char* path, const char* interface, const char* method, GVariant* args);
    bool KeepAwake();
    bool EndKeepAwake();
    bool ScreenOff();
    bool PressKey(unsigned long keysym);

    SystemControlOptions options_;
    platform::linux_os::GObjectPtr<GDBusConnection> systemBus_;
    platform::linux_os::GObjectPtr<GDBusConnection> sessionBus_;
    std::optional<std::uint32_t> cookie_;
};

}  // namespace tovo::platform::linux_os
