#include "platform/linux/system_linux.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/dpms.h>

#include <cstdlib>

namespace tovo::platform::linux_os {
namespace {

using platform::SystemAction;

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
// logind resolves "auto" to the caller's session (or the user's graphical one).
constexpr const char* kOwnSession = "/org/freedesktop/login1/session/auto";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

bool NameHasOwner(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

GDBusConnection* Connect(const std::string& address) {
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// Owns an X display connection.
class XDisplay {
public:
    explicit XDisplay(const std::string& name)
        : display_(XOpenDisplay(name.empty() ? nullptr : name.c_str())) {}
    ~XDisplay() {
        if (display_) XCloseDisplay(display_);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_;
};

}  // namespace

const SessionManagerLogOut kSessionManagers[6] = {
    // Mode 1: log out without the manager's own confirmation; programs may still save.
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Logout",
     "(uint32 1,)"},
    // No confirmation, a log-out (not a shut-down), the default mode.
    {"org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface", "logout", "(0, 0, 0)"},
    // No dialog; the session is saved.
    {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager", "Logout",
     "(false, true)"},
    {"org.mate.SessionManager", "/org/mate/SessionManager", "org.mate.SessionManager", "Logout",
     "(uint32 1,)"},
    {"org.cinnamon.SessionManager", "/org/cinnamon/SessionManager", "org.cinnamon.SessionManager",
     "Logout", "(uint32 1,)"},
    {"org.lxqt.session", "/LXQtSession", "org.lxqt.session", "logout", nullptr},
};

LinuxSystemControl::LinuxSystemControl(SystemControlOptions options)
    : options_(std::move(options)) {}

LinuxSystemControl::~LinuxSystemControl() {
    if (pending_) g_cancellable_cancel(pending_.get());
    if (cookie_) EndKeepAwake();
}

GDBusConnection* LinuxSystemControl::SystemBus() {
    if (systemBus_ && !g_dbus_connection_is_closed(systemBus_.get())) return systemBus_.get();
    if (!options_.systemBusAddress.empty()) {
        systemBus_ =
            platform::linux_os::GObjectPtr<GDBusConnection>(Connect(options_.systemBusAddress));
    } else {
        systemBus_ = platform::linux_os::GObjectPtr<GDBusConnection>(
            g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    }
    return systemBus_.get();
}

GDBusConnection* LinuxSystemControl::SessionBus() {
    if (sessionBus_ && !g_dbus_connection_is_closed(sessionBus_.get())) return sessionBus_.get();
    if (!options_.sessionBusAddress.empty()) {
        sessionBus_ =
            platform::linux_os::GObjectPtr<GDBusConnection>(Connect(options_.sessionBusAddress));
    } else {
        sessionBus_ = platform::linux_os::GObjectPtr<GDBusConnection>(
            g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    }
    return sessionBus_.get();
}

bool LinuxSystemControl::CallLogind(const char* path, const char* interface, const char* method,
                                    GVariant* args) {
    GDBusConnection* bus = SystemBus();
    if (!bus) {
        if (args) g_variant_unref(g_variant_ref_sink(args));
        return false;
    }
    // No reply is waited for: the request may wait for the user's authorisation.
    g_dbus_connection_call(bus, kLogind, path, interface, method, args, nullptr,
                           G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, -1, nullptr, nullptr,
                           nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return true;
}

bool LinuxSystemControl::LogOut() {
    GDBusConnection* bus = SessionBus();
    for (const SessionManagerLogOut& m : kSessionManagers) {
        if (!bus || !NameHasOwner(bus, m.busName)) continue;
        GVariant* args =
            m.argsText ? g_variant_parse(nullptr, m.argsText, nullptr, nullptr, nullptr) : nullptr;
        if (pending_) g_cancellable_cancel(pending_.get());
        pending_ = platform::linux_os::GObjectPtr<GCancellable>(g_cancellable_new());
        // The manager may ask the programs first: its answer can take long, and only a refusal
        // (an error answer) matters here.
        g_dbus_connection_call(bus, m.busName, m.path, m.interface, m.method, args, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, G_MAXINT, pending_.get(), OnLogOutAnswer,
                               this);
        return true;
    }
    return ForceLogOut();
}

void LinuxSystemControl::OnLogOutAnswer(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply) g_variant_unref(reply);
    if (!error) return;
    // Cancelled: the control is gone, `data` must not be touched.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (!cancelled) static_cast<LinuxSystemControl*>(data)->ForceLogOut();
}

bool LinuxSystemControl::ForceLogOut() {
    if (!options_.confirmForcedLogOut || !options_.confirmForcedLogOut()) return false;
    return CallLogind(kOwnSession, kSession, "Terminate", nullptr);
}

bool LinuxSystemControl::KeepAwake() {
    if (cookie_) return true;
    GDBusConnection* bus = SessionBus();
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kScreenSaver, kScreenSaverPath, kScreenSaver, "Inhibit",
        g_variant_new("(ss)", "Tovo", "Keeping the screen on"), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (!reply) return false;
    guint32 cookie = 0;
    g_variant_get(reply, "(u)", &cookie);
    g_variant_unref(reply);
    cookie_ = cookie;
    return true;
}

bool LinuxSystemControl::EndKeepAwake() {
    if (!cookie_) return true;
    GDBusConnection* bus = SessionBus();
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kScreenSaver, kScreenSaverPath, kScreenSaver, "UnInhibit",
        g_variant_new("(u)", *cookie_), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (!reply) return false;
    g_variant_unref(reply);
    cookie_.reset();
    return true;
}

bool LinuxSystemControl::ScreenOff() {
    XDisplay display(options_.display);
    if (!display.get()) return false;
    int eventBase = 0;
    int errorBase = 0;
    if (!DPMSQueryExtension(display.get(), &eventBase, &errorBase) || !DPMSCapable(display.get())) {
        return false;
    }
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(display.get(), &level, &enabled);
    if (!enabled) DPMSEnable(display.get());
    DPMSForceLevel(display.get(), DPMSModeOff);
    XSync(display.get(), False);
    return true;
}

bool LinuxSystemControl::PressKey(unsigned long keysym) {
    XDisplay display(options_.display);
    if (!display.get()) return false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) return false;
    KeyCode code = XKeysymToKeycode(display.get(), keysym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool LinuxSystemControl::Perform(SystemAction action) {
    switch (action) {
        case SystemAction::PowerOff:
            return CallLogind(kLogindPath, kManager, "PowerOff", g_variant_new("(b)", TRUE));
        case SystemAction::Reboot:
            return CallLogind(kLogindPath, kManager, "Reboot", g_variant_new("(b)", TRUE));
        case SystemAction::Hibernate:
            return CallLogind(kLogindPath, kManager, "Hibernate", g_variant_new("(b)", TRUE));
        case SystemAction::Suspend:
            return CallLogind(kLogindPath, kManager, "Suspend", g_variant_new("(b)", TRUE));
        case SystemAction::LogOut: return LogOut();
        case SystemAction::LockScreen: return CallLogind(kOwnSession, kSession, "Lock", nullptr);
        case SystemAction::ScreenOff: return ScreenOff();
        case SystemAction::KeepAwake: return KeepAwake();
        case SystemAction::EndKeepAwake: return EndKeepAwake();
        case SystemAction::VolumeUp: return PressKey(XF86XK_AudioRaiseVolume);
        case SystemAction::VolumeDown: return PressKey(XF86XK_AudioLowerVolume);
        case SystemAction::VolumeMute: return PressKey(XF86XK_AudioMute);
        case SystemAction::MediaPrevious: return PressKey(XF86XK_AudioPrev);
        case SystemAction::MediaPlayPause: return PressKey(XF86XK_AudioPlay);
        case SystemAction::MediaNext: return PressKey(XF86XK_AudioNext);
    }
    return false;
}

}  // namespace tovo::platform::linux_os
