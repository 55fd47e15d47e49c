#pragma once
// The tray icon on Linux: a StatusNotifierItem of our own on the session bus while a
// StatusNotifierWatcher runs there (the icon registers again whenever a watcher appears), else an
// XEmbed icon (GtkStatusIcon) for the system trays of X11. And GTK popup menus at the pointer.
#include <gtk/gtk.h>

#include <string>

#include "platform/tray_port.h"

namespace tovo::platform::linux_os {

class LinuxTray final : public TrayPort {
public:
    LinuxTray();
    ~LinuxTray() override;
    LinuxTray(const LinuxTray&) = delete;
    LinuxTray& operator=(const LinuxTray&) = delete;

    void Show(std::string_view png, const std::string& tooltip) override;
    void Remove() override;
    void SetHandlers(TrayHandlers handlers) override { handlers_ = std::move(handlers); }
    /// A watcher of status items owns its name on the session bus, or an X11 system tray owns the
    /// screen's tray selection (GNOME without an extension has neither).
    bool HostPresent() const override;

    /// The bus name of our StatusNotifierItem ("" without a session bus).
    const std::string& busName() const { return busName_; }
    /// True while a watcher has our item registered.
    bool registeredWithWatcher() const { return registered_; }

    // D-Bus entry points of the item (public for the vtable).
    static void OnMethodThunk(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant*, GDBusMethodInvocation*,
                              gpointer self);
    static GVariant* OnPropertyThunk(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError**, gpointer self);

private:
    static void OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self);
    void Register();
    void UpdateFallback();
    void Emit(const char* signal);
    GVariant* Pixmaps() const;

    TrayHandlers handlers_;
    bool shown_ = false;
    bool registered_ = false;
    bool watcherPresent_ = false;
    std::string tooltip_;
    GdkPixbuf* pixbuf_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    guint objectId_ = 0, ownerId_ = 0, watchId_ = 0;
    std::string busName_;
    GtkStatusIcon* fallback_ = nullptr;
    unsigned generation_ = 0;  // drops answers to registrations made before the last change
};

}  // namespace tovo::platform::linux_os
