#include "platform/linux/panel_events_linux.h"

#include <gdk/gdkx.h>

#include "platform/linux/accessible_watch_linux.h"
#include "platform/linux/mouse_linux.h"
// X11 last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace tovo::platform::linux_os {
namespace {

constexpr unsigned kFocusCheckMs = 80;  // the new focus owner is known by then

// True when one of the program's own windows (a dialog, the settings window, a menu) holds the
// focus or a grab, so the panel losing the focus to it is not a focus loss.
bool FocusStaysWithUs() {
    if (gtk_grab_get_current()) return true;
    bool ours = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l && !ours; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        if (!gtk_widget_get_visible(GTK_WIDGET(w))) continue;
        if (gtk_window_is_active(w)) ours = true;
        // A popup menu keeps its keyboard grab without becoming the active window.
        if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP &&
            GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(w))))
            ours = true;
    }
    g_list_free(toplevels);
    return ours || ActiveWindowIsOurs();
}

// True when the window that has the X input focus is one of ours (or inside one of ours). Read
// from the server, so it holds while a keyboard grab keeps GTK's idea of the focus unchanged.
bool InputFocusIsOurs() {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return true;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    gdk_x11_display_error_trap_push(gdisplay);  // the window may go away while we look
    bool ours = false;
    for (int depth = 0; depth < 8 && focus > PointerRoot && !ours; ++depth) {
        if (gdk_x11_window_lookup_for_display(gdisplay, focus)) {
            ours = true;
            break;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, focus, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        if (parent == root) break;
        focus = parent;
    }
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return ours;
}

// The keyboard of another of our windows, held while its hotkey field captures; its keys go to the
// field's capture and never to the page.
class WindowKeyGrab final : public KeyboardGrabPort {
public:
    WindowKeyGrab(GtkWidget* widget, std::function<void(unsigned, unsigned)> keyDown)
        : grab_(widget),
          hook_(
              widget, [this] { return wanted_; }, std::move(keyDown)) {}
    bool Grab() override {
        wanted_ = true;
        return grab_.Grab();
    }
    void Release() override {
        wanted_ = false;
        grab_.Release();
    }

private:
    bool wanted_ = false;
    GtkKeyboardGrab grab_;
    KeyCaptureHook hook_;
};

// A window that is not made by GTK here offers no keys: grabbing it is refused.
class NoKeyGrab final : public KeyboardGrabPort {
public:
    bool Grab() override { return false; }
    void Release() override {}
};

}  // namespace

GtkPanelEvents::GtkPanelEvents(GtkHostWindow& window)
    : window_(window), keyboard_(GTK_WIDGET(window.window())) {}

GtkPanelEvents::~GtkPanelEvents() {
    GtkWidget* w = Widget();
    for (gulong id : {leave_, focusOut_, configure_, add_, hide_})
        if (id) g_signal_handler_disconnect(w, id);
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(w)))
        g_signal_handlers_disconnect_by_func(
            child, reinterpret_cast<gpointer>(&GtkPanelEvents::SwallowWhileSliding), this);
    if (focusCheck_) g_source_remove(focusCheck_);
    if (grabbedFocusCheck_) g_source_remove(grabbedFocusCheck_);
    if (filtering_) gdk_window_remove_filter(nullptr, FocusWhileGrabbed, this);
    keys_.reset();
}

void GtkPanelEvents::Connect(PanelEventHandlers handlers) {
    h_ = std::move(handlers);
    GtkWidget* w = Widget();
    gtk_widget_add_events(w, GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK);
    leave_ = g_signal_connect(w, "leave-notify-event", G_CALLBACK(OnLeave), this);
    focusOut_ = g_signal_connect(w, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    configure_ = g_signal_connect(w, "configure-event", G_CALLBACK(OnConfigure), this);
    add_ = g_signal_connect(w, "add", G_CALLBACK(OnAdd), this);
    hide_ = DropAccessibleWatchesOnHide(w);
    GdkDisplay* display = gtk_widget_get_display(w);
    if (display && GDK_IS_X11_DISPLAY(display)) {
        int event = 0, error = 0;
        if (!XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "XInputExtension", &xiOpcode_, &event,
                             &error))
            xiOpcode_ = -1;
        gdk_window_add_filter(nullptr, FocusWhileGrabbed, this);
        filtering_ = true;
    }
    // The page never sees a key while its hotkey field captures.
    keys_ = std::make_unique<KeyCaptureHook>(
        w, [this] { return h_.capturing && h_.capturing(); },
        [this](unsigned key, unsigned modifiers) {
            if (h_.keyDown) h_.keyDown(key, modifiers);
        });
}

bool GtkPanelEvents::PanelCovered() {
    return WindowIsCovered(window_.NativeId());
}

bool GtkPanelEvents::RaisePanel() {
    RaiseAndActivate(window_.NativeId());
    return true;
}

std::unique_ptr<KeyboardGrabPort> GtkPanelEvents::KeyGrabFor(
    HostWindow& window, std::function<void(unsigned, unsigned)> keyDown) {
    auto* host = dynamic_cast<GtkHostWindow*>(&window);
    if (!host) return std::make_unique<NoKeyGrab>();
    return std::make_unique<WindowKeyGrab>(GTK_WIDGET(host->window()), std::move(keyDown));
}

gboolean GtkPanelEvents::OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
    auto* self = static_cast<GtkPanelEvents*>(data);
    // Into a child window, or into a grab of our own menus: the pointer has not left.
    if (e->detail == GDK_NOTIFY_INFERIOR || e->mode != GDK_CROSSING_NORMAL) return FALSE;
    if (self->h_.pointerLeft) self->h_.pointerLeft();
    return FALSE;
}

gboolean GtkPanelEvents::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<GtkPanelEvents*>(data);
    if (self->focusCheck_) g_source_remove(self->focusCheck_);
    self->focusCheck_ = g_timeout_add(
        kFocusCheckMs,
        [](gpointer d) -> gboolean {
            auto* s = static_cast<GtkPanelEvents*>(d);
            s->focusCheck_ = 0;
            if (!gtk_window_is_active(s->window_.window()) && !FocusStaysWithUs() &&
                s->h_.focusLost)
                s->h_.focusLost();
            return G_SOURCE_REMOVE;
        },
        self);
    return FALSE;
}

GdkFilterReturn GtkPanelEvents::FocusWhileGrabbed(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkPanelEvents*>(data);
    auto* e = static_cast<XEvent*>(xevent);
    if (!self->keyboard_.held()) return GDK_FILTER_CONTINUE;
    int mode = -1, detail = -1;
    if (e->type == FocusOut) {
        mode = e->xfocus.mode;
        detail = e->xfocus.detail;
    } else if (e->type == GenericEvent && e->xcookie.extension == self->xiOpcode_ &&
               e->xcookie.evtype == XI_FocusOut && e->xcookie.data) {
        // GDK reads focus changes through XInput 2 where the server has it (data fetched).
        const auto* fe = static_cast<XIFocusOutEvent*>(e->xcookie.data);
        mode = fe->mode;
        detail = fe->detail;
    }
    // The core and the XInput 2 codes of the mode and detail are the same.
    if (mode != NotifyWhileGrabbed || detail == NotifyInferior) return GDK_FILTER_CONTINUE;
    if (self->grabbedFocusCheck_) g_source_remove(self->grabbedFocusCheck_);
    self->grabbedFocusCheck_ = g_timeout_add(
        kFocusCheckMs,
        [](gpointer d) -> gboolean {
            auto* s = static_cast<GtkPanelEvents*>(d);
            s->grabbedFocusCheck_ = 0;
            // The window manager activated another program's window while capture held the
            // keyboard: that is a focus loss like any other, and the keyboard goes back.
            if (s->keyboard_.held() && !InputFocusIsOurs() && !ActiveWindowIsOurs() &&
                s->h_.focusLost)
                s->h_.focusLost();
            return G_SOURCE_REMOVE;
        },
        self);
    return GDK_FILTER_CONTINUE;
}

// Clicks during a slide at an edge do nothing: the page never sees them.
gboolean GtkPanelEvents::SwallowWhileSliding(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkPanelEvents*>(data);
    return self->h_.swallowClicks && self->h_.swallowClicks();
}

// The web view arrives inside the panel's creation; its handlers must run before the view's.
void GtkPanelEvents::OnAdd(GtkContainer*, GtkWidget* child, gpointer data) {
    for (const char* signal : {"button-press-event", "button-release-event", "scroll-event"})
        g_signal_connect(child, signal, G_CALLBACK(SwallowWhileSliding), data);
}

gboolean GtkPanelEvents::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<GtkPanelEvents*>(data);
    if (self->h_.frameChanged) self->h_.frameChanged();
    return FALSE;
}

}  // namespace tovo::platform::linux_os
