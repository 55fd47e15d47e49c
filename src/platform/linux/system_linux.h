#pragma once
// System commands on Linux: power and the screen lock through logind (org.freedesktop.login1),
// logging out through the desktop's session manager (logind's forced end of the session only
// when none answers and the user agrees), the keep-awake request through
// org.freedesktop.ScreenSaver, the screen through DPMS and the media keys as XTest key events of
// the XF86 audio keys.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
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
    /// Asked on the UI thread before the session is ended by force (logind's Terminate, which
    /// gives no program a chance to save) because no session manager took the log-out. True
    /// ends it; empty: never ended by force.
    std::function<bool()> confirmForcedLogOut;
};

/// A desktop's session manager on the session bus and its orderly log-out request (without a
/// question of its own: the user asked for it by choosing the item).
struct SessionManagerLogOut {
    const char* busName;
    const char* path;
    const char* interface;
    const char* method;
    const char* argsText;  ///< the arguments as GVariant text, nullptr for none
};

/// GNOME, KDE (ksmserver), Xfce, MATE, Cinnamon and LXQt, asked in this order.
extern const SessionManagerLogOut kSessionManagers[6];

class LinuxSystemControl final : public platform::SystemControl {
public:
    explicit LinuxSystemControl(SystemControlOptions options = {});
    ~LinuxSystemControl() override;
    LinuxSystemControl(const LinuxSystemControl&) = delete;
    LinuxSystemControl& operator=(const LinuxSystemControl&) = delete;

    /// Power and session requests are sent without waiting for an answer (logind asks the user
    /// through polkit where needed). LogOut goes to the first session manager that owns its name
    /// on the session bus; when none does, or it refuses, logind ends the session only after
    /// `confirmForcedLogOut` agreed. False when nothing was asked of anyone. Keep-awake waits for
    /// the screen saver's cookie and holds it (on the same connection, which must stay open) until
    /// EndKeepAwake.
    bool Perform(platform::SystemAction action) override;

    /// True while a keep-awake request is held.
    bool KeepingAwake() const { return cookie_.has_value(); }
    /// Sets the question asked before a forced log-out (see SystemControlOptions).
    void SetForcedLogOutQuestion(std::function<bool()> confirm) {
        options_.confirmForcedLogOut = std::move(confirm);
    }

private:
    GDBusConnection* SystemBus();
    GDBusConnection* SessionBus();
    bool CallLogind(const char* path, const char* interface, const char* method, GVariant* args);
    bool LogOut();
    bool ForceLogOut();
    static void OnLogOutAnswer(GObject* bus, GAsyncResult* result, gpointer self);
    bool KeepAwake();
    bool EndKeepAwake();
    bool ScreenOff();
    bool PressKey(unsigned long keysym);

    SystemControlOptions options_;
    platform::linux_os::GObjectPtr<GDBusConnection> systemBus_;
    platform::linux_os::GObjectPtr<GDBusConnection> sessionBus_;
    std::optional<std::uint32_t> cookie_;
    /// Cancels a log-out answer still on its way when the control goes.
    platform::linux_os::GObjectPtr<GCancellable> pending_;
};

}  // namespace tovo::platform::linux_os
