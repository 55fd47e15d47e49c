#pragma once
// GTK's accessible root follows every toplevel window that is shown: at each show it lists the
// window and connects to its "destroy" to take it off the list again, and at each hide it takes
// the window off the list but leaves that handler connected. A window shown and hidden over and
// over (the panel) would so collect one handler and closure per show for the life of the program.
// Once the window is hidden it is on no list, so those handlers have nothing left to do; the
// next show connects a fresh one.
#include <gtk/gtk.h>

namespace tovo::platform::linux_os {

/// Disconnects the accessible root's "destroy" handlers from `window`; returns how many there were.
inline guint DropAccessibleDestroyWatches(GtkWidget* window) {
    AtkObject* root = atk_get_root();
    if (!root) return 0;
    return g_signal_handlers_disconnect_matched(
        window, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
        g_signal_lookup("destroy", GTK_TYPE_WIDGET), 0, nullptr, nullptr, root);
}

/// Drops them after every hide of `window` (after GTK's own hide handling has run). Returns the
/// handler id, for g_signal_handler_disconnect.
inline gulong DropAccessibleWatchesOnHide(GtkWidget* window) {
    return g_signal_connect_after(
        window, "hide",
        G_CALLBACK(+[](GtkWidget* w, gpointer) { DropAccessibleDestroyWatches(w); }), nullptr);
}

}  // namespace tovo::platform::linux_os
