#include "platform/linux/hotkeys_portal_linux.h"

#include <gdk/gdk.h>

#include "platform/linux/hotkeys_linux.h"

namespace tovo::platform::linux_os {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kPanelShortcut = "panel";

}  // namespace

std::string PortalTrigger(unsigned modifiers, unsigned keyCode) {
    unsigned long keysym = KeysymForVirtualKey(keyCode);
    const char* name = keysym ? gdk_keyval_name(static_cast<guint>(keysym)) : nullptr;
    if (!name) return {};
    std::string out;
    if (modifiers & kModCtrl) out += "CTRL+";
    if (modifiers & kModAlt) out += "ALT+";
    if (modifiers & kModShift) out += "SHIFT+";
    if (modifiers & kModWin) out += "LOGO+";
    return out + name;
}

std::unique_ptr<PortalShortcuts> PortalShortcuts::Create() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return nullptr;
    std::unique_ptr<PortalShortcuts> self(new PortalShortcuts());
    self->bus_ = bus;
    self->activatedId_ = g_dbus_connection_signal_subscribe(
        bus, kPortal, kShortcuts, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        OnSignal, self.get(), nullptr);
    self->responseId_ = g_dbus_connection_signal_subscribe(
        bus, kPortal, "org.freedesktop.portal.Request", "Response", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, self.get(), nullptr);
    return self;
}

PortalShortcuts::~PortalShortcuts() {
    CloseSession();
    if (activatedId_) g_dbus_connection_signal_unsubscribe(bus_, activatedId_);
    if (responseId_) g_dbus_connection_signal_unsubscribe(bus_, responseId_);
    if (bus_) g_object_unref(bus_);
}

std::string PortalShortcuts::RequestPath(const std::string& token) const {
    // The portal names its request objects after our unique name (":1.42" -> "1_42").
    std::string sender = g_dbus_connection_get_unique_name(bus_);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

HotkeyGrab PortalShortcuts::Register(int id, unsigned modifiers, unsigned keyCode) {
    if (id != 1) return HotkeyGrab::Unsupported;
    std::string trigger = PortalTrigger(modifiers, keyCode);
    if (trigger.empty()) return HotkeyGrab::NoKey;
    trigger_ = trigger;
    // A changed key needs a new session: a session binds its shortcuts once.
    CloseSession();
    CreateSession();
    return HotkeyGrab::Registered;
}

void PortalShortcuts::Unregister(int id) {
    if (id != 1) return;
    trigger_.clear();
    CloseSession();
}

void PortalShortcuts::CreateSession() {
    const std::string token = "tovo" + std::to_string(++counter_);
    sessionRequest_ = RequestPath(token);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(
        &options, "{sv}", "session_handle_token",
        g_variant_new_string(("tovo_session" + std::to_string(counter_)).c_str()));
    g_dbus_connection_call(bus_, kPortal, kPortalPath, kShortcuts, "CreateSession",
                           g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void PortalShortcuts::Bind() {
    if (session_.empty() || trigger_.empty()) return;
    GVariantBuilder shortcut, list, options;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&shortcut, "{sv}", "description",
                          g_variant_new_string("Show or hide the Tovo panel"));
    g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger_.c_str()));
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&list, "(sa{sv})", kPanelShortcut, &shortcut);
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    const std::string token = "tovo_bind" + std::to_string(++counter_);
    bindRequest_ = RequestPath(token);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_dbus_connection_call(
        bus_, kPortal, kPortalPath, kShortcuts, "BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &list, "", &options),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void PortalShortcuts::CloseSession() {
    sessionRequest_.clear();
    bindRequest_.clear();
    if (session_.empty() || !bus_) return;
    g_dbus_connection_call(bus_, kPortal, session_.c_str(), "org.freedesktop.portal.Session",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
    session_.clear();
}

void PortalShortcuts::Refuse() {
    trigger_.clear();
    CloseSession();
    if (refused_) {
        auto refused = refused_;
        refused(1);
    }
}

void PortalShortcuts::OnSignal(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                               const gchar* signal, GVariant* params, gpointer data) {
    auto* self = static_cast<PortalShortcuts*>(data);
    const std::string name = signal;
    if (name == "Response") {
        guint32 response = 1;
        GVariant* results = nullptr;
        if (!self->bindRequest_.empty() && self->bindRequest_ == path) {
            // 0 binds the shortcut; 1 (the user cancelled the dialog) or 2 (another failure)
            // leaves the panel hotkey without a key.
            self->bindRequest_.clear();
            g_variant_get(params, "(u@a{sv})", &response, &results);
            if (results) g_variant_unref(results);
            if (response != 0) self->Refuse();
            return;
        }
        if (self->sessionRequest_.empty() || self->sessionRequest_ != path) return;
        self->sessionRequest_.clear();
        g_variant_get(params, "(u@a{sv})", &response, &results);
        // A text by the interface's definition, an object path in some portals.
        GVariant* handle =
            results ? g_variant_lookup_value(results, "session_handle", nullptr) : nullptr;
        if (response == 0 && handle &&
            (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
             g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
            self->session_ = g_variant_get_string(handle, nullptr);
            self->Bind();
        }
        if (handle) g_variant_unref(handle);
        if (results) g_variant_unref(results);
        if (self->session_.empty()) self->Refuse();
        return;
    }
    if (name == "Activated") {
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        g_variant_get_child(params, 0, "&o", &session);
        g_variant_get_child(params, 1, "&s", &id);
        if (session && id && self->session_ == session && std::string(id) == kPanelShortcut &&
            self->handler_) {
            auto handler = self->handler_;
            handler(1);
        }
    }
}

}  // namespace tovo::platform::linux_os
