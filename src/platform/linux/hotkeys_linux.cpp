#include "platform/linux/hotkeys_linux.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <algorithm>
#include <vector>

namespace tovo::platform::linux_os {

namespace {

struct KeyPair {
    unsigned keyCode;
    unsigned long keysym;
};

// Virtual-key codes of the hotkey texts and the keys they stand for on an X keyboard.
constexpr KeyPair kKeys[] = {
    {8, XK_BackSpace},
    {9, XK_Tab},
    {13, XK_Return},
    {32, XK_space},
    {37, XK_Left},
    {38, XK_Up},
    {39, XK_Right},
    {40, XK_Down},
    {48, XK_0},
    {49, XK_1},
    {50, XK_2},
    {51, XK_3},
    {52, XK_4},
    {53, XK_5},
    {54, XK_6},
    {55, XK_7},
    {56, XK_8},
    {57, XK_9},
    {65, XK_a},
    {66, XK_b},
    {67, XK_c},
    {68, XK_d},
    {69, XK_e},
    {70, XK_f},
    {71, XK_g},
    {72, XK_h},
    {73, XK_i},
    {74, XK_j},
    {75, XK_k},
    {76, XK_l},
    {77, XK_m},
    {78, XK_n},
    {79, XK_o},
    {80, XK_p},
    {81, XK_q},
    {82, XK_r},
    {83, XK_s},
    {84, XK_t},
    {85, XK_u},
    {86, XK_v},
    {87, XK_w},
    {88, XK_x},
    {89, XK_y},
    {90, XK_z},
    {96, XK_KP_0},
    {97, XK_KP_1},
    {98, XK_KP_2},
    {99, XK_KP_3},
    {100, XK_KP_4},
    {101, XK_KP_5},
    {102, XK_KP_6},
    {103, XK_KP_7},
    {104, XK_KP_8},
    {105, XK_KP_9},
    {106, XK_KP_Multiply},
    {107, XK_KP_Add},
    {109, XK_KP_Subtract},
    {110, XK_KP_Decimal},
    {111, XK_KP_Divide},
    {112, XK_F1},
    {113, XK_F2},
    {114, XK_F3},
    {115, XK_F4},
    {116, XK_F5},
    {117, XK_F6},
    {118, XK_F7},
    {119, XK_F8},
    {120, XK_F9},
    {121, XK_F10},
    {122, XK_F11},
    {123, XK_F12},
    {186, XK_semicolon},
    {187, XK_equal},
    {188, XK_comma},
    {189, XK_minus},
    {190, XK_period},
    {191, XK_slash},
    {192, XK_grave},
    {219, XK_bracketleft},
    {220, XK_backslash},
    {221, XK_bracketright},
    {222, XK_apostrophe},
};

// Pointer buttons held while a key goes down do not change the combination.
constexpr unsigned kButtonMasks =
    Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

}  // namespace

unsigned long KeysymForVirtualKey(unsigned keyCode) {
    for (const KeyPair& k : kKeys)
        if (k.keyCode == keyCode) return k.keysym;
    return 0;
}

unsigned VirtualKeyForKeysym(unsigned long keysym) {
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    if (keysym == XK_KP_Enter) return 13;     // the keypad's Enter is Enter
    if (keysym == XK_ISO_Left_Tab) return 9;  // Shift+Tab
    if (keysym == XK_asciitilde) return 192;
    for (const KeyPair& k : kKeys)
        if (k.keysym == keysym) return k.keyCode;
    return 0;
}

std::pair<unsigned, unsigned> VirtualKeyOfEvent(const GdkEventKey* event) {
    GdkDisplay* display =
        event->window ? gdk_window_get_display(event->window) : gdk_display_get_default();
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);
    guint keyval = event->keyval;
    auto state = static_cast<GdkModifierType>(event->state & ~(GDK_SHIFT_MASK | GDK_LOCK_MASK));
    gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, state, event->group,
                                        &keyval, nullptr, nullptr, nullptr);
    unsigned modifiers = 0;
    if (event->state & GDK_CONTROL_MASK) modifiers |= kModCtrl;
    if (event->state & GDK_SHIFT_MASK) modifiers |= kModShift;
    if (event->state & GDK_MOD1_MASK) modifiers |= kModAlt;
    if (event->state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) modifiers |= kModWin;
    return {VirtualKeyForKeysym(keyval), modifiers};
}

std::unique_ptr<X11Hotkeys> X11Hotkeys::Create() {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return nullptr;
    std::unique_ptr<X11Hotkeys> self(new X11Hotkeys());
    self->display_ = GDK_DISPLAY_XDISPLAY(gdisplay);
    self->root_ = gdk_get_default_root_window();
    self->rootId_ = GDK_WINDOW_XID(self->root_);
    self->ReadModifierMasks();
    gdk_window_add_filter(self->root_, Filter, self.get());
    return self;
}

X11Hotkeys::~X11Hotkeys() {
    if (root_) gdk_window_remove_filter(root_, Filter, this);
    while (!grabs_.empty()) Unregister(grabs_.begin()->first);
}

void X11Hotkeys::ReadModifierMasks() {
    // Which of Mod1..Mod5 carry Alt, Super, Num Lock and Scroll Lock on this server.
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (map) {
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                KeyCode kc = map->modifiermap[mod * map->max_keypermod + i];
                if (kc == 0) continue;
                KeySym ks = XkbKeycodeToKeysym(display_, kc, 0, 0);
                unsigned mask = 1u << mod;
                if ((ks == XK_Alt_L || ks == XK_Alt_R) && !altMask_) altMask_ = mask;
                if ((ks == XK_Super_L || ks == XK_Super_R) && !superMask_) superMask_ = mask;
                if (ks == XK_Num_Lock && !numLockMask_) numLockMask_ = mask;
                if (ks == XK_Scroll_Lock && !scrollLockMask_) scrollLockMask_ = mask;
            }
        }
        XFreeModifiermap(map);
    }
    if (!altMask_) altMask_ = Mod1Mask;
    if (!superMask_) superMask_ = Mod4Mask;
}

HotkeyGrab X11Hotkeys::Register(int id, unsigned modifiers, unsigned keyCode) {
    Unregister(id);
    unsigned long keysym = KeysymForVirtualKey(keyCode);
    if (keysym == 0) return HotkeyGrab::NoKey;
    int keycode = XKeysymToKeycode(display_, keysym);
    if (keycode == 0) return HotkeyGrab::NoKey;
    unsigned mask = 0;
    if (modifiers & kModAlt) mask |= altMask_;
    if (modifiers & kModCtrl) mask |= ControlMask;
    if (modifiers & kModShift) mask |= ShiftMask;
    if (modifiers & kModWin) mask |= superMask_;
    // The server lets one client grab a combination twice; a second id for it is refused here
    // as the other platform refuses it.
    for (const auto& [other, grab] : grabs_)
        if (grab.keycode == keycode && grab.mask == mask) return HotkeyGrab::Taken;

    const unsigned locks[] = {0u, static_cast<unsigned>(LockMask), numLockMask_, scrollLockMask_};
    GdkDisplay* gdisplay = gdk_x11_lookup_xdisplay(display_);
    gdk_x11_display_error_trap_push(gdisplay);
    for (unsigned set = 0; set < 8; ++set) {
        unsigned extra = 0;
        bool usable = true;
        for (unsigned bit = 0; bit < 3; ++bit) {
            if (!(set & (1u << bit))) continue;
            if (locks[bit + 1] == 0) usable = false;
            extra |= locks[bit + 1];
        }
        if (!usable) continue;
        XGrabKey(display_, keycode, mask | extra, rootId_, False, GrabModeAsync, GrabModeAsync);
    }
    // Another client's grab of any variant is refused with BadAccess.
    if (gdk_x11_display_error_trap_pop(gdisplay) != 0) {
        Ungrab({keycode, mask});
        return HotkeyGrab::Taken;
    }
    grabs_[id] = {keycode, mask};
    return HotkeyGrab::Registered;
}

bool X11Hotkeys::Ungrab(const Grab& grab) {
    const unsigned locks[] = {static_cast<unsigned>(LockMask), numLockMask_, scrollLockMask_};
    GdkDisplay* gdisplay = gdk_x11_lookup_xdisplay(display_);
    gdk_x11_display_error_trap_push(gdisplay);
    for (unsigned set = 0; set < 8; ++set) {
        unsigned extra = 0;
        for (unsigned bit = 0; bit < 3; ++bit)
            if (set & (1u << bit)) extra |= locks[bit];
        XUngrabKey(display_, grab.keycode, grab.mask | extra, rootId_);
    }
    return gdk_x11_display_error_trap_pop(gdisplay) == 0;
}

void X11Hotkeys::Unregister(int id) {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    Grab grab = it->second;
    grabs_.erase(it);
    Ungrab(grab);
}

GdkFilterReturn X11Hotkeys::Filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11Hotkeys*>(data);
    auto* xe = static_cast<XEvent*>(xevent);
    if (xe->type != KeyPress && xe->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const unsigned ignored = LockMask | self->numLockMask_ | self->scrollLockMask_ | kButtonMasks;
    const unsigned mask = xe->xkey.state & ~ignored;
    for (const auto& [id, grab] : self->grabs_) {
        if (grab.keycode != static_cast<int>(xe->xkey.keycode) || grab.mask != mask) continue;
        if (xe->type == KeyPress && self->handler_) {
            int pressed = id;
            auto handler = self->handler_;  // the handler may re-register and change the map
            handler(pressed);
        }
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

bool GtkKeyboardGrab::Grab() {
    if (held_) return true;
    GdkWindow* w = gtk_widget_get_window(window_);
    if (!w || !gdk_window_is_viewable(w)) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(w));
    if (!seat) return false;
    held_ = gdk_seat_grab(seat, w, GDK_SEAT_CAPABILITY_KEYBOARD, FALSE, nullptr, nullptr, nullptr,
                          nullptr) == GDK_GRAB_SUCCESS;
    return held_;
}

void GtkKeyboardGrab::Release() {
    if (!held_) return;
    held_ = false;
    GdkDisplay* display = gtk_widget_get_display(window_);
    if (GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr)
        gdk_seat_ungrab(seat);
    if (display) gdk_display_flush(display);
}

KeyCaptureHook::KeyCaptureHook(GtkWidget* window, std::function<bool()> capturing,
                               std::function<void(unsigned, unsigned)> keyDown)
    : window_(window), capturing_(std::move(capturing)), keyDown_(std::move(keyDown)) {
    // Connected handlers run before the window hands the key to its focused content.
    press_ = g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    release_ = g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKey), this);
}

KeyCaptureHook::~KeyCaptureHook() {
    if (press_) g_signal_handler_disconnect(window_, press_);
    if (release_) g_signal_handler_disconnect(window_, release_);
}

gboolean KeyCaptureHook::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<KeyCaptureHook*>(data);
    if (!self->capturing_ || !self->capturing_()) return FALSE;
    // A modifier alone is part of the combination still being pressed: it writes nothing (it
    // would clear the field, and Shift+Tab would leave it empty).
    if (event->type == GDK_KEY_PRESS && !event->is_modifier && self->keyDown_) {
        auto [keyCode, modifiers] = VirtualKeyOfEvent(event);
        self->keyDown_(keyCode, modifiers);
    }
    return TRUE;
}

void DbusNotifier::Notify(const std::string& title, const std::string& body) {
    struct Message {
        std::string title, body;
    };
    // Asynchronous all the way: a missing or slow notification service never holds up the UI.
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Message> m(static_cast<Message*>(data));
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            if (!bus) return;
            GVariantBuilder actions, hints;
            g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
            g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
            g_dbus_connection_call(
                bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                "org.freedesktop.Notifications", "Notify",
                g_variant_new("(susssasa{sv}i)", "Tovo", 0u, "", m->title.c_str(), m->body.c_str(),
                              &actions, &hints, -1),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
            g_object_unref(bus);
        },
        new Message{title, body});
}

}  // namespace tovo::platform::linux_os

namespace tovo::platform::linux_os {

namespace {

// The atoms of a window property of type ATOM (or a single WINDOW value in [0]).
std::vector<unsigned long> LongProperty(Display* dpy, Window w, const char* name, Atom type) {
    std::vector<unsigned long> out;
    Atom actual;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 64, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            auto* values = reinterpret_cast<unsigned long*>(data);
            out.assign(values, values + count);
        }
        XFree(data);
    }
    return out;
}

}  // namespace

bool ActiveWindowIsFullScreen(unsigned long ownWindow) {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return false;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    Window root = DefaultRootWindow(dpy);
    gdk_x11_display_error_trap_push(gdisplay);  // the window may go away while we look
    bool full = false;
    std::vector<unsigned long> active = LongProperty(dpy, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active.empty() && active[0] != 0 && active[0] != ownWindow) {
        Window w = active[0];
        Atom desktop = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        std::vector<unsigned long> types = LongProperty(dpy, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        bool isDesktop = std::find(types.begin(), types.end(), desktop) != types.end();
        if (!isDesktop) {
            Atom fs = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
            std::vector<unsigned long> state = LongProperty(dpy, w, "_NET_WM_STATE", XA_ATOM);
            full = std::find(state.begin(), state.end(), fs) != state.end();
            XWindowAttributes attrs;
            if (!full && XGetWindowAttributes(dpy, w, &attrs)) {
                Window child;
                int x = 0, y = 0;
                XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child);
                GdkMonitor* m = gdk_display_get_primary_monitor(gdisplay);
                if (!m && gdk_display_get_n_monitors(gdisplay) > 0)
                    m = gdk_display_get_monitor(gdisplay, 0);
                GdkRectangle r{0, 0, 0, 0};
                if (m) gdk_monitor_get_geometry(m, &r);
                full = m && x <= r.x && y <= r.y && x + attrs.width >= r.x + r.width &&
                       y + attrs.height >= r.y + r.height;
            }
        }
    }
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return full;
}

namespace {

bool HasAtom(const std::vector<unsigned long>& atoms, Atom atom) {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The window's area on the root window; nothing when it cannot be read or is not shown.
bool ShownArea(Display* dpy, Window w, int* x, int* y, int* width, int* height) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable) return false;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child);
    *width = attrs.width;
    *height = attrs.height;
    return true;
}

}  // namespace

bool WindowIsCovered(unsigned long ownWindow) {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!ownWindow || !gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return false;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    gdk_x11_display_error_trap_push(gdisplay);
    bool covered = false;
    // Bottom to top: only the windows after our own lie above it.
    std::vector<unsigned long> stack =
        LongProperty(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    auto self = std::find(stack.begin(), stack.end(), ownWindow);
    int px = 0, py = 0, pw = 0, ph = 0;
    if (self != stack.end() && ShownArea(dpy, ownWindow, &px, &py, &pw, &ph)) {
        const Atom above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
        const Atom hidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
        const Atom dock = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
        const Atom desktop = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        for (auto it = self + 1; it != stack.end() && !covered; ++it) {
            Window w = *it;
            std::vector<unsigned long> state = LongProperty(dpy, w, "_NET_WM_STATE", XA_ATOM);
            std::vector<unsigned long> type = LongProperty(dpy, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
            if (HasAtom(state, above) || HasAtom(state, hidden) || HasAtom(type, dock) ||
                HasAtom(type, desktop))
                continue;
            Window owner = 0;
            if (XGetTransientForHint(dpy, w, &owner) && owner != 0) continue;
            int x = 0, y = 0, width = 0, height = 0;
            if (!ShownArea(dpy, w, &x, &y, &width, &height)) continue;
            // Overlapping or touching.
            covered = x <= px + pw && px <= x + width && y <= py + ph && py <= y + height;
        }
    }
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return covered;
}

void RaiseAndActivate(unsigned long window) {
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!window || !gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdisplay);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // source: a pager
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XRaiseWindow(dpy, window);
    XFlush(dpy);
}

}  // namespace tovo::platform::linux_os
