#include "platform/linux/clipboard_linux.h"

#include <gtk/gtk.h>

namespace tovo::platform::linux_os {

bool GtkClipboardPort::SetText(std::string_view text) {
    GdkDisplay* display = display_ ? display_ : gdk_display_get_default();
    if (!display) return false;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return false;
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return true;
}

}  // namespace tovo::platform::linux_os
