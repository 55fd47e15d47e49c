#include "app/linux_import.h"

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "import/drop_import.h"
#include "import/import_request.h"
#include "platform/files.h"
#include "platform/linux/drop_target_gtk.h"
#include "platform/linux/instance_socket.h"
#include "platform/web_engine.h"
#include "shell/config.h"

namespace tovo::app {
namespace {

std::string MessageLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        if (v && *v) return v;
    }
    return {};
}

// The file of an icon theme name, at the size icons are cached at; bitmaps preferred.
std::string ThemeIconFile(const std::string& name) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme) return {};
    for (GtkIconLookupFlags flags : {GTK_ICON_LOOKUP_NO_SVG, static_cast<GtkIconLookupFlags>(0)}) {
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, name.c_str(), 48, flags);
        if (!info) continue;
        const gchar* file = gtk_icon_info_get_filename(info);
        std::string out = file ? file : "";
        g_object_unref(info);
        if (!out.empty()) return out;
    }
    return {};
}

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

LinuxImport::LinuxImport(platform::gtk::GtkHostWindow& window, platform::WebView& view,
                         const shell::Config& config, const webhost::PathService& paths)
    : view_(view), config_(config), paths_(paths) {
    target_ = platform::gtk::GtkDropTarget::Attach(
        window, [this](const std::vector<std::pair<std::string, std::string>>& parts) {
            std::vector<import::DropPart> drop;
            for (const auto& [format, bytes] : parts) drop.push_back({format, bytes});
            Import(import::ParseDrop(drop));
        });
    if (!target_) fputs("tovo: the panel takes no drops (no web view found)\n", stderr);
}

LinuxImport::~LinuxImport() = default;

std::size_t LinuxImport::Import(const std::vector<import::DroppedEntry>& entries) {
    const double start = NowMs();
    import::ImportContext ctx;
    ctx.encodePaths = config_.priorityRelativePath == 1;
    ctx.paths = &paths_;
    ctx.separator = '/';
    ctx.locale = MessageLocale();
    ctx.isDirectory = [](const std::string& path) { return sys::DirectoryExists(path); };
    ctx.iconFile = ThemeIconFile;
    std::size_t added = import::ImportDroppedFiles(
        entries, ctx, [this](const std::string& script) { view_.RunScript(script); });
    if (getenv("TOVO_TRACE"))
        fprintf(stderr, "tovo: imported %zu of %zu dropped in %.1f ms\n", added, entries.size(),
                NowMs() - start);
    return added;
}

bool LinuxImport::OnInstanceRequest(const std::string& text) {
    auto paths = import::ParseImportRequest(text);
    if (!paths) return false;
    std::vector<import::DroppedEntry> entries;
    for (auto& path : *paths) entries.push_back(import::DroppedEntry::File(std::move(path)));
    Import(entries);
    return true;
}

int SendImportRequest(const std::string& instanceKey, const std::vector<std::string>& paths) {
    std::string currentDir;
    if (char* cwd = getcwd(nullptr, 0)) {
        currentDir = cwd;
        free(cwd);
    }
    std::vector<std::string> absolute;
    for (const auto& path : paths) absolute.push_back(import::AbsolutePath(path, currentDir));
    const std::string request = import::BuildImportRequest(absolute);
    if (request.size() > import::kMaxImportRequestBytes) {
        fputs("tovo: too many paths for one import; import them in parts\n", stderr);
        return 1;
    }
    platform::gtk::UnixInstanceChannel channel;
    if (!channel.Send(instanceKey, request)) {
        fputs("tovo: no running copy of Tovo uses this data folder; start it first\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace tovo::app
