#include "platform/linux/popup_menu_linux.h"

// The window port first: X11's headers define None, which it uses as a name.
#include "platform/linux/window_linux.h"
// clang-format off
#include <gdk/gdkx.h>
// clang-format on
#include <gtk/gtk.h>

#include <memory>

namespace tovo::platform::linux_os {

namespace {

// What the menu's items share: the choice handler, kept until the menu is gone.
struct MenuState {
    std::function<void(int)> chosen;
};

constexpr const char* kCommandKey = "tovo-command";

}  // namespace

std::string MnemonicCaption(std::string_view caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '_') {
            out += "__";
        } else if (c == '&' && i + 1 < caption.size()) {
            ++i;
            out += caption[i] == '&' ? "&" : std::string("_") + caption[i];
        } else {
            out += c;
        }
    }
    return out;
}

bool GtkPopupMenus::ShowAtPointer(HostWindow& owner, const std::vector<MenuEntry>& entries,
                                  std::function<void(int command)> chosen) {
    auto* host = dynamic_cast<GtkHostWindow*>(&owner);
    if (!host || entries.empty()) return false;
    GtkWidget* ownerWidget = GTK_WIDGET(host->window());
    GdkWindow* ownerWindow = gtk_widget_get_window(ownerWidget);
    if (!ownerWindow) return false;
    // The owner comes to the front first, so the menu's grab is not refused.
    guint32 stamp =
        GDK_IS_X11_WINDOW(ownerWindow) ? gdk_x11_get_server_time(ownerWindow) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(host->window(), stamp);

    GtkWidget* menu = gtk_menu_new();
    auto* state = new MenuState{std::move(chosen)};
    g_object_set_data_full(G_OBJECT(menu), "tovo-menu-state", state,
                           [](gpointer p) { delete static_cast<MenuState*>(p); });
    for (const MenuEntry& e : entries) {
        GtkWidget* item = e.command == 0
                              ? gtk_separator_menu_item_new()
                              : gtk_menu_item_new_with_mnemonic(MnemonicCaption(e.caption).c_str());
        if (e.command != 0) {
            g_object_set_data(G_OBJECT(item), kCommandKey, GINT_TO_POINTER(e.command));
            g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer data) {
                                 auto* s = static_cast<MenuState*>(data);
                                 int command =
                                     GPOINTER_TO_INT(g_object_get_data(G_OBJECT(it), kCommandKey));
                                 if (s->chosen) s->chosen(command);
                             }),
                             state);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        gtk_widget_show(item);
    }
    gtk_menu_attach_to_widget(GTK_MENU(menu), ownerWidget, nullptr);
    // The menu is destroyed once it has closed and its "activate" has run.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             [](gpointer m) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(m));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);

    // Requests from the page carry no toolkit event: place the menu at the pointer by hand.
    GdkDisplay* display = gtk_widget_get_display(ownerWidget);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0, y = 0;
    if (pointer) gdk_window_get_device_position(ownerWindow, pointer, &x, &y, nullptr);
    GdkRectangle at{x, y, 1, 1};
    // A stand-in for the right click the page saw: the menu takes its grab from it.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(ownerWindow));
    trigger->button.send_event = TRUE;
    trigger->button.time = stamp;
    trigger->button.button = 3;
    trigger->button.x = x;
    trigger->button.y = y;
    if (pointer) gdk_event_set_device(trigger, pointer);
    gtk_menu_popup_at_rect(GTK_MENU(menu), ownerWindow, &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    return true;
}

namespace {

// Requests from the bus or the tray carry no event of ours to anchor the menu on; the older call
// places it at the pointer and takes the grab with the current time. The grab fails while another
// client holds the keyboard for a moment; the menu then tries again a few times.
void PopupAtPointer(GtkMenu* menu, int attempt) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_menu_popup(menu, nullptr, nullptr, nullptr, nullptr, 0, gtk_get_current_event_time());
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (gtk_widget_get_visible(GTK_WIDGET(menu))) return;
    if (attempt >= 5) {
        gtk_widget_destroy(GTK_WIDGET(menu));  // never shown: no "deactivate" will destroy it
        return;
    }
    struct Retry {
        GtkMenu* menu;
        int attempt;
    };
    g_object_ref(menu);
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            std::unique_ptr<Retry> retry(static_cast<Retry*>(data));
            PopupAtPointer(retry->menu, retry->attempt + 1);
            g_object_unref(retry->menu);
            return G_SOURCE_REMOVE;
        },
        new Retry{menu, attempt});
}

}  // namespace

void GtkPopupMenus::Popup(const std::vector<MenuEntry>& entries,
                          std::function<void(int command)> chosen) {
    GtkWidget* menu = gtk_menu_new();
    auto* handler = new std::function<void(int)>(std::move(chosen));
    g_object_set_data_full(G_OBJECT(menu), "tovo-chosen", handler,
                           [](gpointer p) { delete static_cast<std::function<void(int)>*>(p); });
    for (const MenuEntry& e : entries) {
        GtkWidget* item;
        if (e.command == 0) {
            item = gtk_separator_menu_item_new();
        } else {
            const std::string label = MnemonicCaption(e.caption);
            if (e.checked) {
                item = gtk_check_menu_item_new_with_mnemonic(label.c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
            } else {
                item = gtk_menu_item_new_with_mnemonic(label.c_str());
            }
            g_object_set_data(G_OBJECT(item), "tovo-id", GINT_TO_POINTER(e.command));
            g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer m) {
                                 auto* f = static_cast<std::function<void(int)>*>(
                                     g_object_get_data(G_OBJECT(m), "tovo-chosen"));
                                 int id =
                                     GPOINTER_TO_INT(g_object_get_data(G_OBJECT(it), "tovo-id"));
                                 if (f && *f) (*f)(id);
                             }),
                             menu);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    // The menu goes once it closes; after the chosen entry has been told.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* m, gpointer) {
                         g_idle_add(
                             [](gpointer w) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(w));
                                 return G_SOURCE_REMOVE;
                             },
                             m);
                     }),
                     nullptr);
    PopupAtPointer(GTK_MENU(menu), 0);
}

}  // namespace tovo::platform::linux_os
