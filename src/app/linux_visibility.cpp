#include "app/linux_visibility.h"

#include <gtk/gtk.h>

#include "platform/linux/accessible_watch_gtk.h"

#include "desktop/mouse_triggers.h"
#include "platform/linux/window_gtk.h"
#include "platform/linux/x11_mouse.h"
#include "shell/config.h"
#include "webhost/panel_window.h"

namespace tovo::app {

namespace gtk = platform::gtk;

namespace {

constexpr unsigned kFocusCheckMs = 80;  // the new focus owner is known by then

desktop::MouseTriggerSettings TriggerSettings(const shell::Config& cfg) {
    desktop::MouseTriggerSettings s;
    s.hotKeyEnable = cfg.mouseHotKeyEnable == 1;
    s.toggleAnywhere = cfg.mouseMiddleTogglePanel == 1;
    s.desktopShow = cfg.mouseMiddleDesktopShow == 1;
    s.taskListDouble = cfg.dblclickShowTask == 1;
    s.mouseHotKey = cfg.mouseHotKey;
    return s;
}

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
    return ours || gtk::ActiveWindowIsOurs();
}

}  // namespace

struct LinuxVisibility::State {
    explicit State(LinuxVisibilityParts p)
        : parts(std::move(p)), screen([&w = parts.window] { return w.NativeId(); }) {}
    LinuxVisibilityParts parts;
    gtk::X11Screen screen;
    std::unique_ptr<gtk::X11ButtonGrab> grab;
    std::unique_ptr<gtk::X11LeftReleases> releases;
    desktop::TaskListDoubleClick doubleClick;
    guint focusCheck = 0;
    guint toggleIdle = 0;
    gulong leave = 0, focusOut = 0, configure = 0, add = 0, hide = 0;

    GtkWidget* Widget() const { return GTK_WIDGET(parts.window.window()); }

    // The mouse triggers hand over one toggle; clicks before it runs give that same one.
    void HandOverToggle() {
        if (toggleIdle) return;
        toggleIdle = g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<State*>(data);
                self->toggleIdle = 0;
                self->parts.panel.TogglePanel(false);
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
    }

    void ApplyMouse() {
        const desktop::MouseTriggerSettings settings = TriggerSettings(parts.config.config());
        if (releases) releases->Watch(settings.taskListDouble);
        if (!grab) return;
        std::optional<desktop::TriggerButton> button = desktop::ArmedTriggerButton(settings);
        grab->Grab(button ? button->button : 0);  // a taken button simply does not trigger
    }

    static long long NowMs() { return g_get_monotonic_time() / 1000; }

    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
        auto* self = static_cast<State*>(data);
        // Into a child window, or into a grab of our own menus: the pointer has not left.
        if (e->detail == GDK_NOTIFY_INFERIOR || e->mode != GDK_CROSSING_NORMAL) return FALSE;
        self->parts.panel.OnPointerLeft();
        return FALSE;
    }

    static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
        auto* self = static_cast<State*>(data);
        if (self->focusCheck) g_source_remove(self->focusCheck);
        self->focusCheck = g_timeout_add(
            kFocusCheckMs,
            [](gpointer d) -> gboolean {
                auto* s = static_cast<State*>(d);
                s->focusCheck = 0;
                if (!gtk_window_is_active(s->parts.window.window()) && !FocusStaysWithUs())
                    s->parts.panel.OnFocusLost();
                return G_SOURCE_REMOVE;
            },
            self);
        return FALSE;
    }

    // Clicks during a slide at an edge do nothing: the page never sees them.
    static gboolean SwallowWhileSliding(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<State*>(data);
        return self->parts.panel.sliding() && self->parts.config.config().edgeHide == 1;
    }

    // The web view arrives inside the panel's creation; its handlers must run before the view's.
    static void OnAdd(GtkContainer*, GtkWidget* child, gpointer data) {
        for (const char* signal : {"button-press-event", "button-release-event", "scroll-event"})
            g_signal_connect(child, signal, G_CALLBACK(SwallowWhileSliding), data);
    }

    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
        static_cast<State*>(data)->parts.panel.OnFrameChanged();
        return FALSE;
    }
};

LinuxVisibility::LinuxVisibility(LinuxVisibilityParts parts)
    : s_(std::make_unique<State>(std::move(parts))) {
    State& s = *s_;
    webhost::PanelWindow& panel = s.parts.panel;
    panel.SetDesktop(&s.parts.timers, &s.screen);
    panel.SetDoNotDisturb(s.parts.doNotDisturb);

    GtkWidget* w = s.Widget();
    gtk_widget_add_events(w, GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK);
    s.leave = g_signal_connect(w, "leave-notify-event", G_CALLBACK(State::OnLeave), &s);
    s.focusOut = g_signal_connect(w, "focus-out-event", G_CALLBACK(State::OnFocusOut), &s);
    s.configure = g_signal_connect(w, "configure-event", G_CALLBACK(State::OnConfigure), &s);
    s.add = g_signal_connect(w, "add", G_CALLBACK(State::OnAdd), &s);
    s.hide = DropAccessibleWatchesOnHide(w);

    s.grab = gtk::X11ButtonGrab::Create();
    if (s.grab) {
        s.grab->SetHandlers(
            [&s](desktop::PointerOver over) {
                const desktop::MouseTriggerSettings settings =
                    TriggerSettings(s.parts.config.config());
                // The full-screen test reads other windows: ask it only for a press that counts.
                desktop::MouseDecision d = desktop::DecideButtonPress(settings, over, false);
                if (d.consume && s.parts.panel.TriggersQuiet()) d = {};
                if (d.toggle) s.HandOverToggle();
                return d.consume;
            },
            [&s] {
                desktop::MouseDecision d =
                    desktop::DecideButtonRelease(TriggerSettings(s.parts.config.config()), true);
                if (d.toggle) s.HandOverToggle();
            });
    }
    s.releases = gtk::X11LeftReleases::Create();
    if (s.releases) {
        s.releases->SetHandler([&s](desktop::PointerOver over) {
            // The full-screen test reads other windows: asked only for releases over the task list.
            const bool quiet =
                over == desktop::PointerOver::TaskList && s.parts.panel.TriggersQuiet();
            if (s.doubleClick.OnLeftRelease(State::NowMs(), over, quiet)) s.HandOverToggle();
        });
    }
    s.parts.settings.onApplyMouse = [&s] { s.ApplyMouse(); };
    s.parts.settings.onCornerPoll = [&panel](bool armed) { return panel.SetCornerPoll(armed); };
    s.parts.settings.onEdgeDocking = [&panel](bool docked) { return panel.SetEdgeDocking(docked); };
}

LinuxVisibility::~LinuxVisibility() {
    State& s = *s_;
    GtkWidget* w = s.Widget();
    for (gulong id : {s.leave, s.focusOut, s.configure, s.add, s.hide})
        if (id) g_signal_handler_disconnect(w, id);
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(w)))
        g_signal_handlers_disconnect_by_func(
            child, reinterpret_cast<gpointer>(State::SwallowWhileSliding), &s);
    if (s.focusCheck) g_source_remove(s.focusCheck);
    if (s.toggleIdle) g_source_remove(s.toggleIdle);
    s.parts.settings.onApplyMouse = nullptr;
    s.parts.settings.onCornerPoll = nullptr;
    s.parts.settings.onEdgeDocking = nullptr;
    s.parts.panel.SetDesktop(&s.parts.timers, nullptr);
    s.parts.panel.SetDoNotDisturb(nullptr);
}

}  // namespace tovo::app
