#include "platform/linux/tray_linux.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <memory>

namespace tovo::platform::linux_os {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

constexpr const char* kItemXml =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='OverlayIconName' type='s' access='read'/>"
    "<property name='AttentionIconName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewIcon'/><signal name='NewToolTip'/><signal name='NewStatus'>"
    "<arg name='status' type='s'/></signal>"
    "</interface></node>";

// The session bus, only where one is configured: never start one just for the icon.
GDBusConnection* SessionBus() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    bool known = (address && *address) ||
                 (runtime && *runtime &&
                  g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS));
    return known ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
}

GdkPixbuf* DecodePng(std::string_view png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* result = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader))
            result = static_cast<GdkPixbuf*>(g_object_ref(p));
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return result;
}

const GDBusInterfaceVTable kVTable = {
    [](GDBusConnection* c, const gchar* sender, const gchar* path, const gchar* iface,
       const gchar* method, GVariant* params, GDBusMethodInvocation* inv, gpointer self) {
        LinuxTray::OnMethodThunk(c, sender, path, iface, method, params, inv, self);
    },
    [](GDBusConnection* c, const gchar* sender, const gchar* path, const gchar* iface,
       const gchar* prop, GError** error, gpointer self) -> GVariant* {
        return LinuxTray::OnPropertyThunk(c, sender, path, iface, prop, error, self);
    },
    nullptr,
    {}};

}  // namespace

LinuxTray::LinuxTray() {
    bus_ = SessionBus();
    if (!bus_) return;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    if (node) {
        objectId_ = g_dbus_connection_register_object(bus_, kItemPath, node->interfaces[0],
                                                      &kVTable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
    }
    busName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    watchId_ = g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                              OnWatcherAppeared, OnWatcherVanished, this, nullptr);
}

LinuxTray::~LinuxTray() {
    ++generation_;
    if (watchId_) g_bus_unwatch_name(watchId_);
    if (ownerId_) g_bus_unown_name(ownerId_);
    if (objectId_) g_dbus_connection_unregister_object(bus_, objectId_);
    if (bus_) g_object_unref(bus_);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (fallback_) {
        gtk_status_icon_set_visible(fallback_, FALSE);
        g_signal_handlers_disconnect_by_data(fallback_, this);
        g_object_unref(fallback_);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (pixbuf_) g_object_unref(pixbuf_);
}

void LinuxTray::Show(std::string_view png, const std::string& tooltip) {
    GdkPixbuf* decoded = DecodePng(png);
    if (decoded) {
        if (pixbuf_) g_object_unref(pixbuf_);
        pixbuf_ = decoded;
    }
    tooltip_ = tooltip;
    const bool wasShown = shown_;
    shown_ = true;
    if (bus_ && !ownerId_) {
        // The item goes on the bus under a name of its own, so that dropping the name removes it.
        ownerId_ = g_bus_own_name_on_connection(
            bus_, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<LinuxTray*>(self)->Register();
            },
            nullptr, this, nullptr);
    } else if (wasShown && registered_) {
        Emit("NewIcon");
        Emit("NewToolTip");
    }
    UpdateFallback();
}

void LinuxTray::Remove() {
    shown_ = false;
    registered_ = false;
    ++generation_;
    if (ownerId_) g_bus_unown_name(ownerId_);
    ownerId_ = 0;
    UpdateFallback();
}

void LinuxTray::Register() {
    if (!shown_ || !watcherPresent_ || !ownerId_) return;
    struct Call {
        LinuxTray* self;
        unsigned generation;
    };
    // The watcher tells the hosts; our fallback icon goes once it has taken the item.
    g_dbus_connection_call(
        bus_, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", busName_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (reply) g_variant_unref(reply);
            // A tray destroyed or changed since then has raised its generation.
            if (!reply || call->generation != call->self->generation_) return;
            call->self->registered_ = true;
            call->self->UpdateFallback();
        },
        new Call{this, generation_});
}

void LinuxTray::OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto* self = static_cast<LinuxTray*>(data);
    self->watcherPresent_ = true;
    self->registered_ = false;
    self->Register();
}

void LinuxTray::OnWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<LinuxTray*>(data);
    self->watcherPresent_ = false;
    self->registered_ = false;
    ++self->generation_;
    self->UpdateFallback();
}

bool LinuxTray::HostPresent() const {
    if (registered_) return true;
    // Asked of the bus itself: the name watch may not have reported yet this early in a start.
    if (bus_) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 500, nullptr, nullptr);
        if (reply) {
            gboolean owned = FALSE;
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
            if (owned) return true;
        }
    }
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) != None;
}

void LinuxTray::UpdateFallback() {
    const bool wanted = shown_ && !registered_;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!wanted) {
        if (fallback_) gtk_status_icon_set_visible(fallback_, FALSE);
        return;
    }
    if (!fallback_) {
        fallback_ = gtk_status_icon_new();
        g_signal_connect(fallback_, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                             auto* tray = static_cast<LinuxTray*>(self);
                             if (tray->handlers_.activate) tray->handlers_.activate();
                         }),
                         this);
        g_signal_connect(fallback_, "popup-menu",
                         G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
                             auto* tray = static_cast<LinuxTray*>(self);
                             if (tray->handlers_.menu) tray->handlers_.menu();
                         }),
                         this);
        // The tray asks for the tooltip when the cursor rests on the icon: that is the hover.
        g_signal_connect(fallback_, "query-tooltip",
                         G_CALLBACK(+[](GtkStatusIcon*, gint, gint, gboolean, GtkTooltip*,
                                        gpointer self) -> gboolean {
                             auto* tray = static_cast<LinuxTray*>(self);
                             if (tray->handlers_.hover) tray->handlers_.hover();
                             return FALSE;
                         }),
                         this);
        gtk_status_icon_set_has_tooltip(fallback_, TRUE);
    }
    if (pixbuf_) gtk_status_icon_set_from_pixbuf(fallback_, pixbuf_);
    gtk_status_icon_set_tooltip_text(fallback_, tooltip_.c_str());
    gtk_status_icon_set_title(fallback_, tooltip_.c_str());
    gtk_status_icon_set_visible(fallback_, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void LinuxTray::Emit(const char* signal) {
    if (!bus_) return;
    g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, nullptr,
                                  nullptr);
}

GVariant* LinuxTray::Pixmaps() const {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (pixbuf_) {
        // ARGB32 in network byte order, as the item's pixmaps are defined.
        const int w = gdk_pixbuf_get_width(pixbuf_), h = gdk_pixbuf_get_height(pixbuf_);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf_);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf_);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf_);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf_);
        std::string argb;
        argb.reserve(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const guchar* p = pixels + y * stride + x * channels;
                argb.push_back(static_cast<char>(alpha ? p[3] : 255));
                argb.push_back(static_cast<char>(p[0]));
                argb.push_back(static_cast<char>(p[1]));
                argb.push_back(static_cast<char>(p[2]));
            }
        }
        GVariant* bytes =
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&pixmaps, "(ii@ay)", w, h, bytes);
    }
    return g_variant_builder_end(&pixmaps);
}

void LinuxTray::OnMethodThunk(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant*, GDBusMethodInvocation* inv,
                              gpointer data) {
    auto* self = static_cast<LinuxTray*>(data);
    g_dbus_method_invocation_return_value(inv, nullptr);
    const std::string name = method;
    if (name == "Activate" && self->handlers_.activate) self->handlers_.activate();
    if (name == "ContextMenu" && self->handlers_.menu) self->handlers_.menu();
}

GVariant* LinuxTray::OnPropertyThunk(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError**, gpointer data) {
    auto* self = static_cast<LinuxTray*>(data);
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string("tovo");
    if (name == "Title") return g_variant_new_string(self->tooltip_.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return self->Pixmaps();
    if (name == "ToolTip") {
        GVariantBuilder none;
        g_variant_builder_init(&none, G_VARIANT_TYPE("a(iiay)"));
        return g_variant_new("(sa(iiay)ss)", "", &none, self->tooltip_.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path("/NO_DBUSMENU");
    return g_variant_new_string("");  // IconName, OverlayIconName, AttentionIconName
}

}  // namespace tovo::platform::linux_os
