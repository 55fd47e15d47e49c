#include "platform/linux/drop_linux.h"

#include <webkit2/webkit2.h>

namespace tovo::platform::linux_os {
namespace {

constexpr const char* kFormats[] = {"text/uri-list", "text/x-moz-url", "_NETSCAPE_URL"};

void FindWebView(GtkWidget* widget, gpointer found) {
    auto** out = static_cast<GtkWidget**>(found);
    if (*out) return;
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        *out = widget;
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), FindWebView, found);
    }
}

}  // namespace

std::unique_ptr<GtkDropTarget> GtkDropTarget::Attach(GtkHostWindow& window, Handler handler) {
    GtkWidget* view = nullptr;
    FindWebView(GTK_WIDGET(window.window()), &view);
    if (!view) return nullptr;
    return std::unique_ptr<GtkDropTarget>(new GtkDropTarget(view, std::move(handler)));
}

GtkDropTarget::GtkDropTarget(GtkWidget* view, Handler handler)
    : view_(view), handler_(std::move(handler)) {
    g_object_ref(view_);
    // Connected before the engine's own handlers run (they run last), so ours decide first.
    g_signal_connect(view_, "drag-motion", G_CALLBACK(OnMotion), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(OnDrop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(OnData), this);
}

GtkDropTarget::~GtkDropTarget() {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
}

bool GtkDropTarget::ModalDialogOpen() {
    GList* windows = gtk_window_list_toplevels();
    bool open = false;
    for (GList* l = windows; l && !open; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        open = gtk_window_get_modal(w) && gtk_widget_get_visible(GTK_WIDGET(w));
    }
    g_list_free(windows);
    return open;
}

std::vector<GdkAtom> GtkDropTarget::Offered(GdkDragContext* context) {
    std::vector<GdkAtom> out;
    for (const char* format : kFormats) {
        GdkAtom wanted = gdk_atom_intern_static_string(format);
        for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
            if (GDK_POINTER_TO_ATOM(t->data) == wanted) {
                out.push_back(wanted);
                break;
            }
        }
    }
    return out;
}

GdkDragAction GtkDropTarget::Action(GdkDragContext* context) {
    // Never a move: the source would delete what was dropped.
    GdkDragAction offered = gdk_drag_context_get_actions(context);
    if (offered & GDK_ACTION_COPY) return GDK_ACTION_COPY;
    if (offered & GDK_ACTION_LINK) return GDK_ACTION_LINK;
    return static_cast<GdkDragAction>(0);
}

gboolean GtkDropTarget::OnMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                 gpointer) {
    if (gtk_drag_get_source_widget(context)) return FALSE;  // a drag inside the page
    if (Offered(context).empty()) return FALSE;
    GdkDragAction action = ModalDialogOpen() ? static_cast<GdkDragAction>(0) : Action(context);
    gdk_drag_status(context, action, time);
    return TRUE;
}

gboolean GtkDropTarget::OnDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                               gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    if (gtk_drag_get_source_widget(context)) return FALSE;
    std::vector<GdkAtom> formats = Offered(context);
    if (formats.empty()) return FALSE;
    if (ModalDialogOpen() || Action(context) == 0) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    // Every format of ours, one after the other: the list holds all entries, the others titles.
    self->pending_ = context;
    self->parts_.clear();
    self->toFetch_.assign(formats.rbegin(), formats.rend());
    GdkAtom first = self->toFetch_.back();
    self->toFetch_.pop_back();
    gtk_drag_get_data(widget, context, first, time);
    return TRUE;
}

void GtkDropTarget::OnData(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    if (context != self->pending_) return;  // the engine's own request
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const guchar* bytes = gtk_selection_data_get_data(selection);
    gint length = gtk_selection_data_get_length(selection);
    if (bytes && length > 0) {
        gchar* format = gdk_atom_name(gtk_selection_data_get_target(selection));
        self->parts_.emplace_back(
            format ? format : "",
            std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
        g_free(format);
    }
    if (!self->toFetch_.empty()) {
        GdkAtom next = self->toFetch_.back();
        self->toFetch_.pop_back();
        gtk_drag_get_data(widget, context, next, time);
        return;
    }
    self->pending_ = nullptr;
    std::vector<std::pair<std::string, std::string>> parts = std::move(self->parts_);
    self->parts_.clear();
    gtk_drag_finish(context, !parts.empty(), FALSE, time);
    if (!parts.empty() && self->handler_) self->handler_(parts);
}

}  // namespace tovo::platform::linux_os
