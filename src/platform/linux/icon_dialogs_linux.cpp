#include "platform/linux/icon_dialogs_linux.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/modal_loops_linux.h"

namespace tovo::platform::linux_os {
namespace {

// "*.png" also matches "*.PNG": file names on Linux keep the case Windows ignores.
void AddPattern(GtkFileFilter* filter, const std::string& pattern) {
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    std::string upper = pattern;
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    if (upper != pattern) gtk_file_filter_add_pattern(filter, upper.c_str());
}

GdkPixbuf* PixbufOfPng(const std::string& png) {
    if (png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

// The chooser's preview: the picture the caller drew of the file under the cursor.
struct Preview {
    const std::function<std::string(const std::string&)>* draw = nullptr;
    GtkWidget* image = nullptr;

    static void OnUpdate(GtkFileChooser* chooser, gpointer data) {
        auto* self = static_cast<Preview*>(data);
        char* file = gtk_file_chooser_get_preview_filename(chooser);
        GdkPixbuf* pixbuf = file ? PixbufOfPng((*self->draw)(file)) : nullptr;
        g_free(file);
        gtk_image_set_from_pixbuf(GTK_IMAGE(self->image), pixbuf);
        gtk_file_chooser_set_preview_widget_active(chooser, pixbuf != nullptr);
        if (pixbuf) g_object_unref(pixbuf);
    }
};

// The picker's state while it runs.
struct Picker {
    const platform::IconPickRequest* request = nullptr;
    std::string file;
    GtkWidget* dialog = nullptr;
    GtkWidget* fileLabel = nullptr;
    GtkIconView* view = nullptr;
    GtkListStore* store = nullptr;

    enum { kPixbuf, kLabel, kIndex };

    void Load(const std::string& f, int select) {
        file = f;
        gtk_label_set_text(GTK_LABEL(fileLabel), f.c_str());
        gtk_list_store_clear(store);
        std::vector<std::string> icons =
            request->iconsOf ? request->iconsOf(f) : std::vector<std::string>();
        for (size_t i = 0; i < icons.size(); ++i) {
            GdkPixbuf* pixbuf = PixbufOfPng(icons[i]);
            GtkTreeIter it;
            gtk_list_store_append(store, &it);
            gtk_list_store_set(store, &it, kPixbuf, pixbuf, kLabel, std::to_string(i).c_str(),
                               kIndex, static_cast<int>(i), -1);
            if (pixbuf) g_object_unref(pixbuf);
        }
        if (!icons.empty()) {
            int marked = select >= 0 && static_cast<size_t>(select) < icons.size() ? select : 0;
            GtkTreePath* path = gtk_tree_path_new_from_indices(marked, -1);
            gtk_icon_view_select_path(view, path);
            gtk_icon_view_set_cursor(view, path, nullptr, FALSE);
            gtk_tree_path_free(path);
        }
        gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, !icons.empty());
    }

    static void OnBrowse(GtkButton*, gpointer data) {
        auto* self = static_cast<Picker*>(data);
        GtkWidget* chooser = gtk_file_chooser_dialog_new(
            "", GTK_WINDOW(self->dialog), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
            GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        if (!self->file.empty())
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), self->file.c_str());
        if (platform::linux_os::RunModalDialog(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
            char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
            if (f) self->Load(f, 0);
            g_free(f);
        }
        gtk_widget_destroy(chooser);
    }

    static void OnActivated(GtkIconView*, GtkTreePath*, gpointer data) {
        gtk_dialog_response(GTK_DIALOG(static_cast<Picker*>(data)->dialog), GTK_RESPONSE_OK);
    }
};

}  // namespace

std::string GtkIconDialogs::ChooseFile(
    const std::string& title, const std::vector<platform::FileFilter>& filters,
    const std::function<std::string(const std::string& file)>& preview) {
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (const platform::FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& p : f.patterns) AddPattern(filter, p);
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser owns it
    }
    Preview shown{&preview, nullptr};
    if (preview) {
        shown.image = gtk_image_new();
        gtk_file_chooser_set_preview_widget(chooser, shown.image);
        g_signal_connect(chooser, "update-preview", G_CALLBACK(Preview::OnUpdate), &shown);
    }
    std::string chosen;
    if (platform::linux_os::RunModalDialog(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        char* file = gtk_file_chooser_get_filename(chooser);
        if (file) chosen = file;
        g_free(file);
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

std::optional<platform::PickedIcon> GtkIconDialogs::PickIcon(
    const platform::IconPickRequest& request) {
    Picker picker;
    picker.request = &request;
    picker.dialog = gtk_dialog_new_with_buttons(
        request.title.c_str(), parent_,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Cancel",
        GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(picker.dialog), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(picker.dialog), 460, 360);
    gtk_dialog_set_default_response(GTK_DIALOG(picker.dialog), GTK_RESPONSE_OK);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(picker.dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 8);
    gtk_box_set_spacing(GTK_BOX(area), 6);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    picker.fileLabel = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(picker.fileLabel), PANGO_ELLIPSIZE_START);
    gtk_widget_set_hexpand(picker.fileLabel, TRUE);
    gtk_label_set_xalign(GTK_LABEL(picker.fileLabel), 0);
    GtkWidget* browse = gtk_button_new_with_mnemonic("_Browse…");
    g_signal_connect(browse, "clicked", G_CALLBACK(Picker::OnBrowse), &picker);
    gtk_box_pack_start(GTK_BOX(row), picker.fileLabel, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), browse, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(area), row, FALSE, FALSE, 0);

    picker.store = gtk_list_store_new(3, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_INT);
    picker.view = GTK_ICON_VIEW(gtk_icon_view_new_with_model(GTK_TREE_MODEL(picker.store)));
    gtk_icon_view_set_pixbuf_column(picker.view, Picker::kPixbuf);
    gtk_icon_view_set_text_column(picker.view, Picker::kLabel);
    gtk_icon_view_set_selection_mode(picker.view, GTK_SELECTION_BROWSE);
    gtk_icon_view_set_item_width(picker.view, 64);
    g_signal_connect(picker.view, "item-activated", G_CALLBACK(Picker::OnActivated), &picker);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_vexpand(scroll, TRUE);
    gtk_container_add(GTK_CONTAINER(scroll), GTK_WIDGET(picker.view));
    gtk_box_pack_start(GTK_BOX(area), scroll, TRUE, TRUE, 0);
    gtk_widget_show_all(area);

    picker.Load(request.file, request.index);
    gtk_widget_grab_focus(GTK_WIDGET(picker.view));

    std::optional<platform::PickedIcon> result;
    if (platform::linux_os::RunModalDialog(GTK_DIALOG(picker.dialog)) == GTK_RESPONSE_OK) {
        GList* selected = gtk_icon_view_get_selected_items(picker.view);
        if (selected) {
            GtkTreeIter it;
            if (gtk_tree_model_get_iter(GTK_TREE_MODEL(picker.store), &it,
                                        static_cast<GtkTreePath*>(selected->data))) {
                int index = 0;
                gtk_tree_model_get(GTK_TREE_MODEL(picker.store), &it, Picker::kIndex, &index, -1);
                result = platform::PickedIcon{picker.file, index};
            }
            g_list_free_full(selected, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
        }
    }
    gtk_widget_destroy(picker.dialog);
    g_object_unref(picker.store);
    return result;
}

}  // namespace tovo::platform::linux_os
