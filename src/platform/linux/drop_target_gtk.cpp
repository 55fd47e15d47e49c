#include "platform/linux/drop_target_gtk.h"

#include <webkit2/webkit2.h>

namespace tovo::platform::gtk {
namespace {

constexpr const char* kFormats[] = {"text/x-moz-url", "_NETSCAPE_URL", "text/uri-list"};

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

GdkAtom GtkDropTarget::BestTarget(GdkDragContext* context) {
    for (const char* format : kFormats) {
        GdkAtom wanted = gdk_atom_intern_static_string(format);
        for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
            if (GDK_POINTER_TO_ATOM(t->data) == wanted) return wanted;
        }
    }
    return GDK_NONE;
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
    if (BestTarget(context) == GDK_NONE) return FALSE;
    GdkDragAction action = ModalDialogOpen() ? static_cast<GdkDragAction>(0) : Action(context);
    gdk_drag_status(context, action, time);
    return TRUE;
}

gboolean GtkDropTarget::OnDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                               gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    if (gtk_drag_get_source_widget(context)) return FALSE;
    GdkAtom target = BestTarget(context);
    if (target == GDK_NONE) return FALSE;
    if (ModalDialogOpen() || Action(context) == 0) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    self->pending_ = context;
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void GtkDropTarget::OnData(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    if (context != self->pending_) return;  // the engine's own request
    self->pending_ = nullptr;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const guchar* bytes = gtk_selection_data_get_data(selection);
    gint length = gtk_selection_data_get_length(selection);
    bool ok = bytes && length > 0;
    if (ok) {
        gchar* format = gdk_atom_name(gtk_selection_data_get_target(selection));
        std::string formatText = format ? format : "";
        g_free(format);
        std::string content(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        gtk_drag_finish(context, TRUE, FALSE, time);
        if (self->handler_) self->handler_(formatText, content);
        return;
    }
    gtk_drag_finish(context, FALSE, FALSE, time);
}

}  // namespace tovo::platform::gtk
