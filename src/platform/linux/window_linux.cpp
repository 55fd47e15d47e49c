#include "platform/linux/window_linux.h"

#include <gdk/gdkx.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/modal_loops_linux.h"

// X11 defines None as a macro; this file means NoticeIcon::None.
#ifdef None
#undef None
#endif

namespace tovo::platform::linux_os {

namespace {

constexpr int kBorder = 5;        // resize band
constexpr int kCornerLarge = 10;  // bottom-right corner zone

GtkMessageType MessageTypeFor(NoticeIcon icon) {
    switch (icon) {
        case NoticeIcon::Information: return GTK_MESSAGE_INFO;
        case NoticeIcon::Warning: return GTK_MESSAGE_WARNING;
        case NoticeIcon::Error: return GTK_MESSAGE_ERROR;
        case NoticeIcon::None: break;
    }
    return GTK_MESSAGE_OTHER;
}

GtkWidget* NewMessageDialog(GtkWindow* owner, GtkMessageType type, GtkButtonsType buttons,
                            const std::string& text, const std::string& caption) {
    GtkWidget* dialog =
        gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, type, buttons, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.empty() ? " " : caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // Enter answers with the first button, as message boxes do.
    gtk_dialog_set_default_response(
        GTK_DIALOG(dialog), buttons == GTK_BUTTONS_YES_NO ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
    return dialog;
}

}  // namespace

std::unique_ptr<GtkHostWindow> GtkHostWindow::Create(const std::string& wmClass,
                                                     const std::string& title, int width,
                                                     int height) {
    if (!gdk_display_get_default()) return nullptr;
    std::unique_ptr<GtkHostWindow> self(new GtkHostWindow());
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    self->window_ = GTK_WINDOW(w);
    gtk_window_set_title(self->window_, title.c_str());
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(self->window_, wmClass.c_str(), wmClass.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_decorated(self->window_, FALSE);
    gtk_window_set_skip_taskbar_hint(self->window_, TRUE);
    gtk_window_set_skip_pager_hint(self->window_, TRUE);
    gtk_window_set_default_size(self->window_, width, height);
    self->frame_ = {0, 0, width, height};
    gtk_widget_add_events(w, GDK_STRUCTURE_MASK);
    g_signal_connect(w, "configure-event", G_CALLBACK(OnConfigure), self.get());
    g_signal_connect(w, "delete-event", G_CALLBACK(OnDelete), self.get());
    return self;
}

GtkHostWindow::~GtkHostWindow() {
    if (moveWatch_) g_source_remove(moveWatch_);
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        if (content_) {
            g_signal_handlers_disconnect_by_data(content_, this);
            g_object_remove_weak_pointer(G_OBJECT(content_),
                                         reinterpret_cast<gpointer*>(&content_));
        }
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void GtkHostWindow::SetContent(GtkWidget* content) {
    if (content_)
        g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
    content_ = content;
    // The view may be destroyed before the window (the panel goes first at the end).
    if (content_)
        g_object_add_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
    gtk_container_add(GTK_CONTAINER(window_), content);
    gtk_widget_add_events(content, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
    g_signal_connect(content, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(content, "button-press-event", G_CALLBACK(OnButton), this);
    // The content may be destroyed before the window (its owner goes first).
    g_signal_connect(content, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<GtkHostWindow*>(self)->content_ = nullptr;
                     }),
                     this);
    gtk_widget_show(content);
}

bool GtkHostWindow::EdgeAt(GtkWidget* widget, double x, double y, GdkWindowEdge* edge) const {
    if (!resizable_) return false;
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_))) {
        if (gdk_window_get_state(gw) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))
            return false;
    }
    int w = gtk_widget_get_allocated_width(widget);
    int h = gtk_widget_get_allocated_height(widget);
    bool left = x < kBorder, right = x >= w - kBorder, top = y < kBorder, bottom = y >= h - kBorder;
    if (x >= w - kCornerLarge && y >= h - kCornerLarge) {
        *edge = GDK_WINDOW_EDGE_SOUTH_EAST;
        return true;
    }
    if (top && left)
        *edge = GDK_WINDOW_EDGE_NORTH_WEST;
    else if (top && right)
        *edge = GDK_WINDOW_EDGE_NORTH_EAST;
    else if (bottom && left)
        *edge = GDK_WINDOW_EDGE_SOUTH_WEST;
    else if (top)
        *edge = GDK_WINDOW_EDGE_NORTH;
    else if (bottom)
        *edge = GDK_WINDOW_EDGE_SOUTH;
    else if (left)
        *edge = GDK_WINDOW_EDGE_WEST;
    else if (right)
        *edge = GDK_WINDOW_EDGE_EAST;
    else
        return false;
    return true;
}

gboolean GtkHostWindow::OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    GdkWindowEdge edge;
    GdkWindow* gw = event->window;
    if (self->EdgeAt(widget, event->x, event->y, &edge)) {
        static const char* const kNames[] = {"nw-resize", "n-resize",  "ne-resize", "w-resize",
                                             "e-resize",  "sw-resize", "s-resize",  "se-resize"};
        GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gw), kNames[edge]);
        gdk_window_set_cursor(gw, cursor);
        if (cursor) g_object_unref(cursor);
        self->cursorSet_ = true;
        return TRUE;  // the page does not see pointer moves on the border
    }
    if (self->cursorSet_) {
        gdk_window_set_cursor(gw, nullptr);
        self->cursorSet_ = false;
    }
    return FALSE;
}

gboolean GtkHostWindow::OnButton(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    GdkWindowEdge edge;
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    if (!self->EdgeAt(widget, event->x, event->y, &edge)) return FALSE;
    gtk_window_begin_resize_drag(self->window_, edge, 1, static_cast<int>(event->x_root),
                                 static_cast<int>(event->y_root), event->time);
    return TRUE;
}

gboolean GtkHostWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    int x = 0, y = 0;
    gtk_window_get_position(self->window_, &x, &y);
    self->frame_ = {x, y, event->width, event->height};
    return FALSE;
}

gboolean GtkHostWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (self->onClose_) self->onClose_();
    return TRUE;  // the owner decides; the window is never destroyed behind its back
}

void GtkHostWindow::SetFrame(const WindowRect& rect) {
    frame_ = rect;
    gtk_window_move(window_, rect.left, rect.top);
    gtk_window_resize(window_, rect.width > 0 ? rect.width : 1, rect.height > 0 ? rect.height : 1);
    gtk_window_set_default_size(window_, rect.width > 0 ? rect.width : 1,
                                rect.height > 0 ? rect.height : 1);
}

void GtkHostWindow::Move(int left, int top) {
    frame_.left = left;
    frame_.top = top;
    gtk_window_move(window_, left, top);
    // GTK sends the move of a shown window with its next frame; send it now, so each step of a
    // slide shows and a hide that follows a move finds the window already there.
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gw && gtk_widget_get_visible(GTK_WIDGET(window_))) gdk_window_move(gw, left, top);
}

WindowRect GtkHostWindow::Frame() const {
    return frame_;
}

std::vector<WindowRect> GtkHostWindow::Monitors() const {
    std::vector<WindowRect> out;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        GdkRectangle r;
        gdk_monitor_get_geometry(m, &r);
        WindowRect wr{r.x, r.y, r.width, r.height};
        if (m == primary)
            out.insert(out.begin(), wr);
        else
            out.push_back(wr);
    }
    return out;
}

WindowRect GtkHostWindow::PrimaryScreen() const {
    auto monitors = Monitors();
    if (monitors.empty()) return {};
    return monitors.front();
}

void GtkHostWindow::Show(bool activate) {
    GtkWidget* w = GTK_WIDGET(window_);
    gtk_window_move(window_, frame_.left, frame_.top);
    gtk_widget_show(w);
    if (!activate) return;
    guint32 stamp = GDK_CURRENT_TIME;
    if (GdkWindow* gw = gtk_widget_get_window(w)) {
        if (GDK_IS_X11_WINDOW(gw)) stamp = gdk_x11_get_server_time(gw);
    }
    gtk_window_present_with_time(window_, stamp);
}

void GtkHostWindow::Hide() {
    gtk_widget_hide(GTK_WIDGET(window_));
}

bool GtkHostWindow::IsVisible() const {
    return gtk_widget_get_visible(GTK_WIDGET(window_));
}

void GtkHostWindow::SetResizable(bool resizable) {
    resizable_ = resizable;
}

void GtkHostWindow::SetTopmost(bool topmost) {
    gtk_window_set_keep_above(window_, topmost);
}

bool GtkHostWindow::BeginMoveDrag(std::function<void()> ended) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!pointer || !gw) return false;
    GdkModifierType mask = static_cast<GdkModifierType>(0);
    int x = 0, y = 0;
    gdk_window_get_device_position(gdk_screen_get_root_window(gdk_window_get_screen(gw)), pointer,
                                   &x, &y, &mask);
    if (!(mask & GDK_BUTTON1_MASK)) return false;
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
    // The window manager runs the move; its end shows as the button going up.
    moveEnded_ = std::move(ended);
    if (moveWatch_) g_source_remove(moveWatch_);
    moveWatch_ = g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkHostWindow*>(data);
            GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(self->window_));
            GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(self->window_));
            GdkSeat* s = gdk_display_get_default_seat(d);
            GdkDevice* p = s ? gdk_seat_get_pointer(s) : nullptr;
            GdkModifierType state = static_cast<GdkModifierType>(0);
            if (w && p) {
                gdk_window_get_device_position(gdk_screen_get_root_window(gdk_window_get_screen(w)),
                                               p, nullptr, nullptr, &state);
            }
            if (state & GDK_BUTTON1_MASK) return G_SOURCE_CONTINUE;
            self->moveWatch_ = 0;
            int left = 0, top = 0;
            gtk_window_get_position(self->window_, &left, &top);
            self->frame_.left = left;
            self->frame_.top = top;
            auto done = std::move(self->moveEnded_);
            self->moveEnded_ = nullptr;
            if (done) done();
            return G_SOURCE_REMOVE;
        },
        this);
    return true;
}

bool GtkHostWindow::SupportsTransparency() const {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    return screen && gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen);
}

bool GtkHostWindow::SetTransparent(bool transparent) {
    GtkWidget* w = GTK_WIDGET(window_);
    GdkScreen* screen = gtk_widget_get_screen(w);
    bool can = transparent && SupportsTransparency();
    if (!gtk_widget_get_realized(w)) {
        gtk_widget_set_visual(
            w, can ? gdk_screen_get_rgba_visual(screen) : gdk_screen_get_system_visual(screen));
    }
    gtk_widget_set_app_paintable(w, can);
    transparent_ = can;
    return can;
}

static unsigned long NativeIdOf(GtkWindow* window) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gw || !GDK_IS_X11_WINDOW(gw)) return 0;
    return GDK_WINDOW_XID(gw);
}

unsigned long GtkHostWindow::NativeId() const {
    // The X window exists once the widget is realised; realising does not show it.
    if (!gtk_widget_get_realized(GTK_WIDGET(window_))) gtk_widget_realize(GTK_WIDGET(window_));
    return NativeIdOf(window_);
}

// A box owned by the window gives the focus back to it when it closes, as message boxes do.
void GtkHostWindow::ReturnFocus() {
    if (IsVisible()) Show(true);
}

void GtkHostWindow::ShowNotice(const std::string& text, const std::string& caption,
                               NoticeIcon icon) {
    GtkWidget* d = NewMessageDialog(IsVisible() ? window_ : nullptr, MessageTypeFor(icon),
                                    GTK_BUTTONS_OK, text, caption);
    if (getenv("TOVO_TRACE")) fprintf(stderr, "tovo: notice %s\n", text.c_str());
    RunModalDialog(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    ReturnFocus();
}

bool GtkHostWindow::AskYesNo(const std::string& text, const std::string& caption) {
    GtkWidget* d = NewMessageDialog(IsVisible() ? window_ : nullptr, GTK_MESSAGE_QUESTION,
                                    GTK_BUTTONS_YES_NO, text, caption);
    if (getenv("TOVO_TRACE")) fprintf(stderr, "tovo: question %s\n", text.c_str());
    int r = RunModalDialog(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    ReturnFocus();
    return r == GTK_RESPONSE_YES;
}

std::optional<std::string> GtkHostWindow::AskText(const std::string& message,
                                                  const std::string& title,
                                                  const std::string& initial) {
    GtkWidget* d = gtk_dialog_new_with_buttons(
        title.empty() ? " " : title.c_str(), IsVisible() ? window_ : nullptr, GTK_DIALOG_MODAL,
        "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(d));
    GtkWidget* label = gtk_label_new(message.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), initial.c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 6);
    gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 6);
    gtk_widget_show_all(area);
    std::optional<std::string> result;
    if (RunModalDialog(GTK_DIALOG(d)) == GTK_RESPONSE_OK)
        result = gtk_entry_get_text(GTK_ENTRY(entry));
    gtk_widget_destroy(d);
    ReturnFocus();
    return result;
}

}  // namespace tovo::platform::linux_os
