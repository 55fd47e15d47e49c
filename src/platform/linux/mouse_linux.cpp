#include "platform/linux/mouse_linux.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <vector>

#include "platform/linux/hotkeys_linux.h"

namespace tovo::platform::linux_os {

namespace {

std::vector<unsigned long> AtomList(Display* dpy, Window w, const char* name) {
    std::vector<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 64, False, AnyPropertyType,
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

bool HasProperty(Display* dpy, Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success)
        return false;
    if (data) XFree(data);
    return type != 0;
}

// The client window inside a window manager's frame: the frame itself when it carries WM_STATE,
// else the first descendant that does.
Window ClientOf(Display* dpy, Window w, Atom wmState, int depth = 0) {
    if (HasProperty(dpy, w, wmState)) return w;
    if (depth > 3) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = n; i-- > 0 && !found;) found = ClientOf(dpy, children[i], wmState, depth + 1);
    if (children) XFree(children);
    return found;
}

}  // namespace

std::unique_ptr<X11ButtonGrab> X11ButtonGrab::Create() {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return nullptr;
    std::unique_ptr<X11ButtonGrab> self(new X11ButtonGrab());
    self->display_ = GDK_DISPLAY_XDISPLAY(gdisplay);
    self->root_ = gdk_get_default_root_window();
    self->rootId_ = GDK_WINDOW_XID(self->root_);
    gdk_window_add_filter(self->root_, Filter, self.get());
    return self;
}

X11ButtonGrab::~X11ButtonGrab() {
    Grab(0);
    gdk_window_remove_filter(root_, Filter, this);
}

bool X11ButtonGrab::Grab(int button) {
    if (button == button_) return true;
    GdkDisplay* gdisplay = gdk_x11_lookup_xdisplay(display_);
    if (button_ != 0) {
        gdk_x11_display_error_trap_push(gdisplay);
        XUngrabButton(display_, static_cast<unsigned>(button_), AnyModifier, rootId_);
        // A press kept when the grab goes must not leave the pointer frozen.
        XAllowEvents(display_, AsyncPointer, CurrentTime);
        gdk_x11_display_error_trap_pop_ignored(gdisplay);
        button_ = 0;
        claimed_ = false;
    }
    if (button == 0) {
        XSync(display_, False);  // let go before any other program asks for the button
        return true;
    }
    gdk_x11_display_error_trap_push(gdisplay);
    XGrabButton(display_, static_cast<unsigned>(button), AnyModifier, rootId_, False,
                ButtonPressMask | ButtonReleaseMask, GrabModeSync, GrabModeAsync, 0, 0);
    XSync(display_, False);
    if (gdk_x11_display_error_trap_pop(gdisplay) != 0) return false;  // BadAccess: taken
    button_ = button;
    return true;
}

GdkFilterReturn X11ButtonGrab::Filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11ButtonGrab*>(data);
    auto* e = static_cast<XEvent*>(xevent);
    if (e->type != ButtonPress && e->type != ButtonRelease) return GDK_FILTER_CONTINUE;
    const XButtonEvent& b = e->xbutton;
    if (b.window != self->rootId_ || self->button_ == 0 ||
        static_cast<int>(b.button) != self->button_)
        return GDK_FILTER_CONTINUE;
    if (e->type == ButtonPress) {
        bool keep = false;
        if (self->press_) keep = self->press_(ClassifyTopLevel(b.subwindow));
        self->claimed_ = keep;
        // Frozen until answered: keep the press (the release then comes here too) or replay it
        // to the window under the pointer as if nothing had grabbed it.
        XAllowEvents(self->display_, keep ? AsyncPointer : ReplayPointer, b.time);
        XFlush(self->display_);
        return GDK_FILTER_REMOVE;
    }
    if (self->claimed_) {
        self->claimed_ = false;
        if (self->release_) self->release_();
    }
    return GDK_FILTER_REMOVE;
}

std::unique_ptr<X11LeftReleases> X11LeftReleases::Create() {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return nullptr;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) return nullptr;
    std::unique_ptr<X11LeftReleases> self(new X11LeftReleases());
    self->display_ = dpy;
    self->rootId_ = DefaultRootWindow(dpy);
    self->opcode_ = opcode;
    // Raw events carry no window: a filter on every event sees them (GDK has fetched their data).
    gdk_window_add_filter(nullptr, Filter, self.get());
    return self;
}

X11LeftReleases::~X11LeftReleases() {
    Watch(false);
    gdk_window_remove_filter(nullptr, Filter, this);
}

void X11LeftReleases::Watch(bool on) {
    if (on == watching_) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    GdkDisplay* gdisplay = gdk_x11_lookup_xdisplay(display_);
    gdk_x11_display_error_trap_push(gdisplay);
    XISelectEvents(display_, rootId_, &mask, 1);
    XSync(display_, False);
    watching_ = gdk_x11_display_error_trap_pop(gdisplay) == 0 && on;
}

GdkFilterReturn X11LeftReleases::Filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11LeftReleases*>(data);
    auto* e = static_cast<XEvent*>(xevent);
    if (!self->watching_ || e->type != GenericEvent) return GDK_FILTER_CONTINUE;
    XGenericEventCookie* cookie = &e->xcookie;
    if (cookie->extension != self->opcode_ || cookie->evtype != XI_RawButtonRelease ||
        !cookie->data)
        return GDK_FILTER_CONTINUE;
    if (static_cast<XIRawEvent*>(cookie->data)->detail != 1) return GDK_FILTER_CONTINUE;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(self->display_, self->rootId_, &root, &child, &rx, &ry, &wx, &wy, &mask);
    if (self->handler_) self->handler_(ClassifyTopLevel(child));
    return GDK_FILTER_CONTINUE;
}

PointerOver ClassifyTopLevel(unsigned long topLevel) {
    if (topLevel == 0) return PointerOver::Desktop;  // the root window itself
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return PointerOver::Other;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    if (gdk_x11_window_lookup_for_display(gdisplay, topLevel)) return PointerOver::OwnWindow;
    gdk_x11_display_error_trap_push(gdisplay);  // the window may go away while we look
    PointerOver over = PointerOver::Other;
    Window client = ClientOf(dpy, topLevel, XInternAtom(dpy, "WM_STATE", False));
    if (client && gdk_x11_window_lookup_for_display(gdisplay, client)) {
        over = PointerOver::OwnWindow;
    } else if (client) {
        const Atom desktopType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        const Atom dockType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
        for (unsigned long t : AtomList(dpy, client, "_NET_WM_WINDOW_TYPE")) {
            if (t == desktopType) over = PointerOver::Desktop;
            if (t == dockType) over = PointerOver::TaskList;
        }
    }
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return over;
}

bool ActiveWindowIsOurs() {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return false;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    gdk_x11_display_error_trap_push(gdisplay);
    std::vector<unsigned long> active = AtomList(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW");
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return !active.empty() && active[0] != 0 &&
           gdk_x11_window_lookup_for_display(gdisplay, active[0]) != nullptr;
}

// Shared by the watching thread and the UI thread. `moved` and `alive` are touched on the UI thread
// only; the thread reads `stop` under the lock and sets `posted` when it hands a move over.
struct X11Screen::Watch {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::atomic<bool> posted{false};
    bool alive = true;
    std::function<void()> moved;
};

X11Screen::~X11Screen() {
    StopWatchingPointer();
}

bool X11Screen::WatchPointer(unsigned intervalMs, std::function<void()> moved) {
    StopWatchingPointer();
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return false;
    Display* dpy = XOpenDisplay(gdk_display_get_name(gdisplay));
    if (!dpy) return false;
    auto watch = std::make_shared<Watch>();
    watch->moved = std::move(moved);
    watch_ = watch;
    thread_ = std::thread([watch, dpy, intervalMs] {
        Window root = DefaultRootWindow(dpy);
        int lastX = -1, lastY = -1;
        std::unique_lock hold(watch->lock);
        while (!watch->stop) {
            hold.unlock();
            Window r = 0, child = 0;
            int x = 0, y = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            const bool read = XQueryPointer(dpy, root, &r, &child, &x, &y, &wx, &wy, &mask);
            if (read && (x != lastX || y != lastY) && !watch->posted.exchange(true)) {
                lastX = x;
                lastY = y;
                auto* token = new std::shared_ptr<Watch>(watch);
                g_idle_add_full(
                    G_PRIORITY_DEFAULT,
                    [](gpointer data) -> gboolean {
                        auto& w = *static_cast<std::shared_ptr<Watch>*>(data);
                        w->posted = false;
                        if (w->alive && w->moved) w->moved();
                        return G_SOURCE_REMOVE;
                    },
                    token,
                    [](gpointer data) { delete static_cast<std::shared_ptr<Watch>*>(data); });
            }
            hold.lock();
            watch->wake.wait_for(hold, std::chrono::milliseconds(intervalMs),
                                 [&] { return watch->stop; });
        }
        hold.unlock();
        XCloseDisplay(dpy);
    });
    return true;
}

void X11Screen::StopWatchingPointer() {
    if (!watch_) return;
    {
        std::lock_guard hold(watch_->lock);
        watch_->stop = true;
    }
    watch_->wake.notify_all();
    if (thread_.joinable()) thread_.join();
    watch_->alive = false;  // a move already handed over is dropped
    watch_.reset();
}

std::optional<PointerPosition> X11Screen::Pointer() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    PointerPosition p;
    gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
    return p;
}

bool X11Screen::FrontWindowFullScreen() const {
    return ActiveWindowIsFullScreen(ownWindow_ ? ownWindow_() : 0);
}

X11MouseTriggers::X11MouseTriggers()
    : grab_(X11ButtonGrab::Create()), releases_(X11LeftReleases::Create()) {}

long long X11MouseTriggers::NowMs() {
    return g_get_monotonic_time() / 1000;
}

void X11MouseTriggers::SetHandlers(std::function<void()> toggle, std::function<bool()> quiet) {
    toggle_ = std::move(toggle);
    quiet_ = std::move(quiet);
    if (grab_) {
        grab_->SetHandlers(
            [this](PointerOver over) {
                // The full-screen test reads other windows: asked only for a press that counts.
                MouseDecision d = DecideButtonPress(settings_, over, false);
                if (d.consume && quiet_()) d = {};
                if (d.toggle) toggle_();
                return d.consume;
            },
            [this] {
                if (DecideButtonRelease(settings_, true).toggle) toggle_();
            });
    }
    if (releases_) {
        releases_->SetHandler([this](PointerOver over) {
            // The full-screen test reads other windows: asked only for releases over the task list.
            const bool keepQuiet = over == PointerOver::TaskList && quiet_();
            if (doubleClick_.OnLeftRelease(NowMs(), over, keepQuiet)) toggle_();
        });
    }
}

void X11MouseTriggers::Apply(const MouseTriggerSettings& settings) {
    settings_ = settings;
    if (releases_) releases_->Watch(settings.taskListDouble);
    if (!grab_) return;
    std::optional<TriggerButton> button = ArmedTriggerButton(settings);
    grab_->Grab(button ? button->button : 0);  // a taken button simply does not trigger
}

}  // namespace tovo::platform::linux_os
