#pragma once
// Drops from other programs onto the web view of a host window: files from a file manager and
// addresses from a browser reach the host instead of the page. Drags that start inside the
// program itself (a picture or a link of the page) are left to the engine.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/window_linux.h"

namespace tovo::platform::linux_os {

class GtkDropTarget {
public:
    /// Receives the data of one drop in every format of ours the source offered
    /// ("text/uri-list", "text/x-moz-url", "_NETSCAPE_URL"): pairs of format and bytes.
    using Handler =
        std::function<void(const std::vector<std::pair<std::string, std::string>>& parts)>;

    /// Takes drops on the web view inside `window`. Returns nothing when the window holds no
    /// web view.
    static std::unique_ptr<GtkDropTarget> Attach(GtkHostWindow& window, Handler handler);
    ~GtkDropTarget();
    GtkDropTarget(const GtkDropTarget&) = delete;
    GtkDropTarget& operator=(const GtkDropTarget&) = delete;

    /// True while a modal box of the program is open: drops are refused then.
    static bool ModalDialogOpen();

private:
    GtkDropTarget(GtkWidget* view, Handler handler);
    static gboolean OnMotion(GtkWidget* w, GdkDragContext* c, gint x, gint y, guint time,
                             gpointer self);
    static gboolean OnDrop(GtkWidget* w, GdkDragContext* c, gint x, gint y, guint time,
                           gpointer self);
    static void OnData(GtkWidget* w, GdkDragContext* c, gint x, gint y, GtkSelectionData* data,
                       guint info, guint time, gpointer self);
    /// The formats of ours the drag offers, best first.
    static std::vector<GdkAtom> Offered(GdkDragContext* context);
    /// The action to report: copy, else link; 0 when the drop is refused.
    static GdkDragAction Action(GdkDragContext* context);

    GtkWidget* view_;
    Handler handler_;
    GdkDragContext* pending_ = nullptr;                       // the drop whose data we asked for
    std::vector<GdkAtom> toFetch_;                            // its formats still to ask for
    std::vector<std::pair<std::string, std::string>> parts_;  // what came so far
};

}  // namespace tovo::platform::linux_os
