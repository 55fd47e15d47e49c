#include "platform/linux/icons_linux.h"

#include <dirent.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "platform/linux/gobject_ptr_linux.h"

namespace tovo::platform::linux_os {
namespace {

using platform::linux_os::GObjectPtr;

std::string EncodePng(GdkPixbuf* pixbuf) {
    if (!pixbuf) return {};
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    std::string out;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr))
        out.assign(buffer, size);
    g_free(buffer);
    if (error) g_error_free(error);
    return out;
}

// The picture fitted into the square (never enlarged: small pictures keep their size).
GObjectPtr<GdkPixbuf> Fit(GdkPixbuf* pixbuf, int pixels) {
    if (!pixbuf) return {};
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    if (w <= pixels && h <= pixels) return GObjectPtr<GdkPixbuf>::Ref(pixbuf);
    double scale = std::min(static_cast<double>(pixels) / w, static_cast<double>(pixels) / h);
    int sw = std::max(1, static_cast<int>(w * scale + 0.5));
    int sh = std::max(1, static_cast<int>(h * scale + 0.5));
    return GObjectPtr<GdkPixbuf>(gdk_pixbuf_scale_simple(pixbuf, sw, sh, GDK_INTERP_BILINEAR));
}

struct LoaderSize {
    int pixels;
};

// Vector pictures are drawn at the icon size; large bitmaps are decoded scaled down.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    const int pixels = static_cast<LoaderSize*>(data)->pixels;
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    const bool scalable = format && gdk_pixbuf_format_is_scalable(format);
    if (width <= 0 || height <= 0) return;
    if (!scalable && width <= pixels && height <= pixels) return;
    double scale =
        std::min(static_cast<double>(pixels) / width, static_cast<double>(pixels) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale + 0.5)),
                               std::max(1, static_cast<int>(height * scale + 0.5)));
}

std::string PngOfIconInfo(GtkIconInfo* info, int pixels) {
    if (!info) return {};
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, &error);
    if (error) g_error_free(error);
    g_object_unref(info);
    if (!pixbuf) return {};
    std::string png = EncodePng(Fit(pixbuf, pixels).get());
    g_object_unref(pixbuf);
    return png;
}

std::string KeyString(GKeyFile* file, const char* key) {
    gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    return out;
}

}  // namespace

struct GtkIconRenderer::Impl {
    IconRendererOptions options;
    GObjectPtr<GtkIconTheme> theme;
    std::optional<std::vector<platform::InstalledApp>> apps;
};

GtkIconRenderer::GtkIconRenderer(IconRendererOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->theme = GObjectPtr<GtkIconTheme>(gtk_icon_theme_new());
    if (!impl_->options.searchPath.empty()) {
        std::vector<const gchar*> dirs;
        for (const std::string& d : impl_->options.searchPath) dirs.push_back(d.c_str());
        gtk_icon_theme_set_search_path(impl_->theme.get(), dirs.data(),
                                       static_cast<gint>(dirs.size()));
    }
    if (!impl_->options.themeName.empty())
        gtk_icon_theme_set_custom_theme(impl_->theme.get(), impl_->options.themeName.c_str());
}

GtkIconRenderer::~GtkIconRenderer() = default;

std::string GtkIconRenderer::RenderImage(std::string_view bytes, int pixels) {
    if (bytes.empty()) return {};
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    LoaderSize size{pixels};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &size);
    GError* error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                      bytes.size(), &error);
    if (error) g_clear_error(&error);
    ok = gdk_pixbuf_loader_close(loader.get(), &error) && ok;
    if (error) g_clear_error(&error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    std::string png = pixbuf ? EncodePng(Fit(pixbuf, pixels).get()) : std::string();
    g_signal_handlers_disconnect_by_data(loader.get(), &size);
    return png;
}

std::string GtkIconRenderer::RenderImageFile(const std::string& path, int pixels) {
    std::optional<unsigned long long> size = sys::FileSize(path);
    if (!size || *size > platform::kMaxIconSourceBytes) return {};
    std::optional<std::string> bytes = sys::ReadFile(path);
    return bytes ? RenderImage(*bytes, pixels) : std::string();
}

std::string GtkIconRenderer::ThemeIcon(const std::string& name, int pixels) {
    if (name.empty()) return {};
    auto lookup = [&](const std::string& n) {
        return PngOfIconInfo(gtk_icon_theme_lookup_icon(impl_->theme.get(), n.c_str(), pixels,
                                                        GTK_ICON_LOOKUP_FORCE_SIZE),
                             pixels);
    };
    std::string png = lookup(name);
    // Some entries name their icon with its file extension.
    if (png.empty()) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) {
            std::string ext = name.substr(dot);
            if (ext == ".png" || ext == ".svg" || ext == ".xpm") png = lookup(name.substr(0, dot));
        }
    }
    return png;
}

std::string GtkIconRenderer::FileIcon(const std::string& path, int pixels) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    std::string png;
    if (info) {
        if (GIcon* icon = g_file_info_get_icon(info.get())) {
            png = PngOfIconInfo(gtk_icon_theme_lookup_by_gicon(impl_->theme.get(), icon, pixels,
                                                               GTK_ICON_LOOKUP_FORCE_SIZE),
                                pixels);
        }
    }
    if (png.empty()) {
        png = ThemeIcon(sys::DirectoryExists(path) ? "folder" : "text-x-generic", pixels);
    }
    return png;
}

std::string GtkIconRenderer::ContentType(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return {};
    const char* type = g_file_info_get_content_type(info.get());
    if (!type) return {};
    gchar* mime = g_content_type_get_mime_type(type);
    std::string out = mime ? mime : type;
    g_free(mime);
    return out;
}

bool GtkIconRenderer::IsProgram(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<platform::InstalledApp> GtkIconRenderer::InstalledApps() {
    if (impl_->apps) return *impl_->apps;
    std::vector<std::string> dirs = impl_->options.appDirs;
    if (dirs.empty()) {
        dirs.push_back(std::string(g_get_user_data_dir()) + "/applications");
        for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d)
            dirs.push_back(std::string(*d) + "/applications");
    }
    std::vector<platform::InstalledApp> apps;
    for (const std::string& dir : dirs) {
        for (const std::string& name : sys::ListFiles(dir)) {
            if (!name.ends_with(".desktop")) continue;
            GKeyFile* file = g_key_file_new();
            if (g_key_file_load_from_file(file, (dir + "/" + name).c_str(), G_KEY_FILE_NONE,
                                          nullptr) &&
                !g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, "Hidden", nullptr)) {
                platform::InstalledApp app{KeyString(file, "Exec"), KeyString(file, "TryExec"),
                                           KeyString(file, "Icon")};
                if (!app.icon.empty()) apps.push_back(std::move(app));
            }
            g_key_file_free(file);
        }
    }
    impl_->apps = apps;
    return apps;
}

std::string CurrentIconThemeName() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return {};
    gchar* name = nullptr;
    g_object_get(settings, "gtk-icon-theme-name", &name, nullptr);
    std::string out = name ? name : "";
    g_free(name);
    return out;
}

}  // namespace tovo::platform::linux_os
