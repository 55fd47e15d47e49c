#include "platform/linux/start_minimized_linux.h"

#include <gdk/gdkx.h>
#include <glib.h>

#include <set>
#include <vector>

// X11 last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace tovo::platform::linux_os {
namespace {

constexpr unsigned kPollMs = 25;

std::vector<unsigned long> CardinalList(Display* dpy, Window w, const char* name, long most) {
    std::vector<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, most, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            auto* values = reinterpret_cast<unsigned long*>(data);
            out.assign(values, values + count);
        }
        XFree(data);
    }
    return out;
}

struct Watch {
    long pid = 0;
    gint64 until = 0;
    std::set<unsigned long> seen;  ///< clients already looked at (those of other programs)
};

// One look at the client list; false ends the watch.
gboolean Look(gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return G_SOURCE_REMOVE;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    gdk_x11_display_error_trap_push(gdisplay);  // a window may go away while we look at it
    bool found = false;
    for (unsigned long w : CardinalList(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST", 4096)) {
        if (!watch->seen.insert(w).second) continue;
        std::vector<unsigned long> owner = CardinalList(dpy, w, "_NET_WM_PID", 1);
        if (owner.empty() || static_cast<long>(owner[0]) != watch->pid) continue;
        XIconifyWindow(dpy, w, DefaultScreen(dpy));
        found = true;
        break;
    }
    XFlush(dpy);
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return !found && g_get_monotonic_time() < watch->until ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

bool MinimizeFirstWindow(long pid) {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (pid <= 0 || !gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return false;
    auto* watch = new Watch{pid, g_get_monotonic_time() + kStartMinimizedMs * 1000LL, {}};
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            if (Look(data))
                g_timeout_add_full(G_PRIORITY_DEFAULT, kPollMs, Look, data,
                                   [](gpointer d) { delete static_cast<Watch*>(d); });
            else
                delete static_cast<Watch*>(data);
            return G_SOURCE_REMOVE;
        },
        watch);
    return true;
}

}  // namespace tovo::platform::linux_os
