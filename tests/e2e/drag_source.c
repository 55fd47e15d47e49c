/* A small window that offers a drag for the drop tests: it shows at the top-left corner of the
 * screen and, when dragged with the first button, gives the URIs of its arguments as
 * "text/uri-list", or with "--address URL TITLE" an address as "text/uri-list" and with its title
 * as "_NETSCAPE_URL" (what browsers offer for a dragged link). Prints "ready" once mapped and "end"
 * after the drag. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static char** uris;
static char* address; /* "URL\nTITLE" */
static char* addressUris[2];

static void on_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time,
                   gpointer user) {
    (void)w, (void)c, (void)info, (void)time, (void)user;
    if (address &&
        gtk_selection_data_get_target(data) == gdk_atom_intern_static_string("_NETSCAPE_URL")) {
        gtk_selection_data_set(data, gdk_atom_intern_static_string("_NETSCAPE_URL"), 8,
                               (const guchar*)address, (gint)strlen(address));
    } else {
        gtk_selection_data_set_uris(data, uris);
    }
}

static void on_end(GtkWidget* w, GdkDragContext* c, gpointer user) {
    (void)w, (void)c, (void)user;
    printf("end\n");
    fflush(stdout);
}

static gboolean on_map(GtkWidget* w, GdkEvent* e, gpointer user) {
    (void)w, (void)e, (void)user;
    printf("ready\n");
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkTargetEntry targets[] = {{"text/uri-list", 0, 0}, {"_NETSCAPE_URL", 0, 1}};
    int count = 1;
    if (argc == 4 && strcmp(argv[1], "--address") == 0) {
        address = g_strconcat(argv[2], "\n", argv[3], NULL);
        addressUris[0] = argv[2];
        uris = addressUris;
        count = 2;
    } else {
        uris = argv + 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "tovo-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, count, GDK_ACTION_COPY | GDK_ACTION_MOVE);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
    g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
