#include "platform/linux/mouse_linux.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <xcb/xcb.h>

#include <cstdlib>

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

// Shared by the grab thread and the UI thread. The connection is used by both (XCB serialises
// the requests); the handlers and `alive` are touched on the UI thread only; `button` is what the
// thread answers for.
struct X11ButtonGrab::Shared {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_window_t wake = 0;  ///< a window of our own: a message to it ends the thread
    std::atomic<int> button{0};
    bool alive = true;
    PressHandler press;
    ReleaseHandler release;
};

namespace {

// One press waiting for the UI thread's answer.
struct PendingPress {
    std::shared_ptr<X11ButtonGrab::Shared> shared;
    xcb_window_t child = 0;
    std::mutex lock;
    std::condition_variable done;
    bool started = false;  ///< the UI thread is deciding: its answer is waited for
    bool answered = false;
    bool abandoned = false;  ///< too late: replayed already, the UI thread does nothing
    bool keep = false;
};

void RoundTrip(xcb_connection_t* conn) {
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

}  // namespace

// Runs on the grab thread: hands the press to the UI thread and waits for its answer, at most
// kAnswerMs for it to start. Returns whether the press is kept.
static bool AskUiThread(const std::shared_ptr<X11ButtonGrab::Shared>& shared, xcb_window_t child,
                        int answerMs) {
    auto pending = std::make_shared<PendingPress>();
    pending->shared = shared;
    pending->child = child;
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            PendingPress& p = **static_cast<std::shared_ptr<PendingPress>*>(data);
            {
                std::lock_guard hold(p.lock);
                if (p.abandoned) return G_SOURCE_REMOVE;
                p.started = true;
            }
            bool keep = false;
            if (p.shared->alive && p.shared->press)
                keep = p.shared->press(ClassifyTopLevel(p.child));
            {
                std::lock_guard hold(p.lock);
                p.keep = keep;
                p.answered = true;
            }
            p.done.notify_all();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<PendingPress>(pending),
        [](gpointer data) { delete static_cast<std::shared_ptr<PendingPress>*>(data); });
    std::unique_lock hold(pending->lock);
    const auto limit = std::chrono::milliseconds(answerMs);
    if (!pending->done.wait_for(hold, limit,
                                [&] { return pending->answered || pending->started; })) {
        pending->abandoned = true;
        return false;
    }
    // Started: the decision itself is quick (no window is read that could hang).
    if (!pending->done.wait_for(hold, limit, [&] { return pending->answered; })) {
        pending->abandoned = true;
        return false;
    }
    return pending->keep;
}

std::unique_ptr<X11ButtonGrab> X11ButtonGrab::Create() {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return nullptr;
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(gdk_display_get_name(gdisplay), &screenNumber);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(conn);
        return nullptr;
    }
    auto shared = std::make_shared<Shared>();
    shared->conn = conn;
    shared->root = screens.data->root;
    shared->wake = xcb_generate_id(conn);
    xcb_create_window(conn, 0, shared->wake, shared->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(conn);
    std::unique_ptr<X11ButtonGrab> self(new X11ButtonGrab());
    self->shared_ = shared;
    self->thread_ = std::thread([shared] {
        bool claimed = false;
        while (xcb_generic_event_t* event = xcb_wait_for_event(shared->conn)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                free(event);
                break;
            }
            if (type == XCB_BUTTON_PRESS) {
                const auto* b = reinterpret_cast<xcb_button_press_event_t*>(event);
                // Every press this grab froze is answered, even one of a button given up since.
                const bool ours = b->detail == shared->button.load();
                const bool keep = ours && AskUiThread(shared, b->child, kAnswerMs);
                claimed = keep;
                xcb_allow_events(shared->conn,
                                 keep ? XCB_ALLOW_ASYNC_POINTER : XCB_ALLOW_REPLAY_POINTER,
                                 b->time);
                xcb_flush(shared->conn);
            } else if (type == XCB_BUTTON_RELEASE && claimed) {
                claimed = false;
                g_idle_add_full(
                    G_PRIORITY_HIGH,
                    [](gpointer data) -> gboolean {
                        Shared& s = **static_cast<std::shared_ptr<Shared>*>(data);
                        if (s.alive && s.release) s.release();
                        return G_SOURCE_REMOVE;
                    },
                    new std::shared_ptr<Shared>(shared),
                    [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
            }
            free(event);
        }
    });
    return self;
}

X11ButtonGrab::~X11ButtonGrab() {
    Grab(0);
    shared_->alive = false;
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = shared_->wake;
    stop.type = XCB_ATOM_NONE;
    xcb_send_event(shared_->conn, 0, shared_->wake, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&stop));
    xcb_flush(shared_->conn);
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(shared_->conn);
}

void X11ButtonGrab::SetHandlers(PressHandler press, ReleaseHandler release) {
    shared_->press = std::move(press);
    shared_->release = std::move(release);
}

bool X11ButtonGrab::Grab(int button) {
    if (button == button_) return true;
    xcb_connection_t* conn = shared_->conn;
    if (button_ != 0) {
        shared_->button = 0;
        xcb_ungrab_button(conn, static_cast<uint8_t>(button_), shared_->root, XCB_MOD_MASK_ANY);
        // A press kept when the grab goes must not leave the pointer frozen.
        xcb_allow_events(conn, XCB_ALLOW_ASYNC_POINTER, XCB_CURRENT_TIME);
        button_ = 0;
    }
    if (button == 0) {
        RoundTrip(conn);  // let go before any other program asks for the button
        return true;
    }
    shared_->button = button;
    xcb_void_cookie_t cookie = xcb_grab_button_checked(
        conn, 0, shared_->root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
        XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, static_cast<uint8_t>(button),
        XCB_MOD_MASK_ANY);
    if (xcb_generic_error_t* error = xcb_request_check(conn, cookie)) {  // BadAccess: taken
        free(error);
        shared_->button = 0;
        return false;
    }
    button_ = button;
    return true;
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
