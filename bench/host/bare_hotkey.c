/* Reference for the hotkey benchmark: the least a GTK program does to toggle a window from a
 * global key grab. Ctrl+Alt + the key named by the first argument (default "y"), with the lock
 * variants, is grabbed on the root window; each press shows the hidden window or hides the shown
 * one. Prints "ready" and the window id once the grab is in place. */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>

static GtkWidget* window;
static int keycode;

static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer data) {
    (void)event;
    (void)data;
    XEvent* xe = (XEvent*)xevent;
    if (xe->type != KeyPress || (int)xe->xkey.keycode != keycode) return GDK_FILTER_CONTINUE;
    if (gtk_widget_get_visible(window))
        gtk_widget_hide(window);
    else
        gtk_widget_show(window);
    return GDK_FILTER_REMOVE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare hotkey");
    gtk_window_set_default_size(GTK_WINDOW(window), 590, 540);
    gtk_widget_realize(window);
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Window root = DefaultRootWindow(dpy);
    keycode = XKeysymToKeycode(dpy, XStringToKeysym(argc > 1 ? argv[1] : "y"));
    unsigned locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    for (int i = 0; i < 4; ++i)
        XGrabKey(dpy, keycode, ControlMask | Mod1Mask | locks[i], root, False, GrabModeAsync,
                 GrabModeAsync);
    XSync(dpy, False);
    gdk_window_add_filter(gdk_get_default_root_window(), filter, NULL);
    printf("ready 0x%lx\n", GDK_WINDOW_XID(gtk_widget_get_window(window)));
    fflush(stdout);
    gtk_main();
    return 0;
}
