#include "app/linux_icons.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <time.h>

#include <cmath>

#include "icons/custom_icons.h"
#include "icons/icon_cache.h"
#include "icons/icon_image.h"
#include "icons/icon_memory.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/linux/icons_dialogs.h"
#include "platform/linux/icons_gtk.h"
#include "platform/linux/icons_process.h"
#include "platform/linux/launch_threads.h"
#include "platform/linux/window_gtk.h"
#include "platform/web_engine.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/memory_cache.h"
#include "store/memory_trim.h"
#include "store/quit_sequence.h"
#include "webhost/main_bridge.h"
#include "webhost/panel_window.h"
#include "webhost/resource_server.h"

namespace tovo::app {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// Icon size in device pixels: 48 logical pixels at the screen's scale.
int IconPixels(int dpi) {
    int pixels = static_cast<int>(std::lround(48.0 * (dpi > 0 ? dpi : 96) / 96.0));
    return pixels < 48 ? 48 : (pixels > 256 ? 256 : pixels);
}

bool MakeIconFile(linux_adapter::GtkIconRenderer& renderer, const std::string& spec,
                  const std::string& out, int pixels) {
    std::string bytes = icons::MakeIconImage(spec, renderer, pixels);
    return !bytes.empty() && sys::WriteFileAtomic(out, bytes);
}

}  // namespace

int RunCreateCacheIcon(const std::string& source, const std::string& output) {
    std::string theme = EnvOr("TOVO_ICON_THEME", "");
    int pixels = atoi(EnvOr("TOVO_ICON_PIXELS", "48").c_str());
    if (pixels <= 0 || pixels > 1024) pixels = 48;
    if (source == linux_adapter::kIconJobsArgument && output == linux_adapter::kIconJobsArgument) {
        linux_adapter::GtkIconRenderer renderer({theme, {}, {}});
        linux_adapter::ServeIconJobs(
            0, 1, [&renderer](const std::string& spec, const std::string& out, int size) {
                return MakeIconFile(renderer, spec, out, size);
            });
        fflush(nullptr);
        _exit(0);  // nothing to tidy: the toolkit's caches die with the process
    }
    if (theme.empty() && getenv("DISPLAY") && gtk_init_check(nullptr, nullptr))
        theme = linux_adapter::CurrentIconThemeName();
    linux_adapter::GtkIconRenderer renderer({theme, {}, {}});
    return MakeIconFile(renderer, source, output, pixels) ? 0 : 1;
}

double MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// With TOVO_TRACE: counts the page's icon requests (each one asks whether its target exists) and
// the time of the last, for the first-show benchmark.
class TracedIcons final : public webhost::IconService {
public:
    explicit TracedIcons(webhost::IconService& inner) : inner_(inner) {}
    std::string IconImage(std::string_view spec) override { return inner_.IconImage(spec); }
    bool CreateIconCache(std::string_view id, std::string_view spec) override {
        return inner_.CreateIconCache(id, spec);
    }
    void DeleteIconCache(std::string_view id) override { inner_.DeleteIconCache(id); }
    bool QueueIconCache(std::string_view id, std::string_view spec) override {
        return inner_.QueueIconCache(id, spec);
    }
    bool IsPending(std::string_view id) const override { return inner_.IsPending(id); }
    void WhenReady(std::string_view id, std::function<void(bool)> done) override {
        inner_.WhenReady(id, std::move(done));
    }
    bool LastAttemptFailed(std::string_view id) const override {
        return inner_.LastAttemptFailed(id);
    }
    bool TargetExists(std::string_view target) const override {
        ++requests;
        last = MonotonicMs();
        return inner_.TargetExists(target);
    }
    mutable int requests = 0;
    mutable double last = 0;

private:
    webhost::IconService& inner_;
};

struct LinuxIcons::Impl {
    shell::AppState& app;
    shell::ConfigStore& config;
    shell::LanguageStore& language;
    const launch::PathVariables& paths;
    bool memoryCacheOn = false;
    std::shared_ptr<linux_adapter::IconHelperPool> helpers;
    std::unique_ptr<icons::IconCache> cache;
    store::MemoryCache memory;
    icons::IconMemory memoryView{memory};
    std::unique_ptr<store::MemoryTrim> trim;
    std::unique_ptr<store::QuitSequence> quit;
    std::vector<guint> signalSources;
    webhost::MainBridge* bridge = nullptr;
    int pixels = 48;
    // The custom icon dialogs, on the UI thread; their pictures are drawn by the helpers.
    std::unique_ptr<linux_adapter::GtkIconDialogs> dialogs;
    std::unique_ptr<icons::CustomIcons> custom;
    std::unique_ptr<TracedIcons> traced;

    Impl(shell::AppState& a, shell::ConfigStore& c, shell::LanguageStore& l,
         const launch::PathVariables& p)
        : app(a), config(c), language(l), paths(p) {}
};

LinuxIcons::LinuxIcons(shell::AppState& app, shell::ConfigStore& config,
                       shell::LanguageStore& language, const launch::PathVariables& paths)
    : impl_(std::make_unique<Impl>(app, config, language, paths)) {
    const int pixels = IconPixels(app.dpi);
    impl_->pixels = pixels;
    std::vector<std::string> env{"TOVO_ICON_THEME=" + linux_adapter::CurrentIconThemeName()};
    impl_->helpers = std::make_shared<linux_adapter::IconHelperPool>(sys::ExecutablePath(), env);
    icons::IconCacheOptions options;
    options.dataDir = app.dataDir;
    options.pixels = pixels;
    options.workers = 2;
    options.postToUi = linux_adapter::PostToUiThread;
    impl_->cache = std::make_unique<icons::IconCache>(std::move(options), impl_->helpers);
    impl_->memoryCacheOn = config.config().MemoryCache == 1;
    if (impl_->memoryCacheOn) store::LoadMemoryCache(app.dataDir, impl_->memory);
    if (getenv("TOVO_TRACE"))
        fprintf(stderr, "tovo: icons %d px, memory cache %s (%zu entries)\n", pixels,
                impl_->memoryCacheOn ? "on" : "off", impl_->memory.size());
}

LinuxIcons::~LinuxIcons() {
    for (guint source : impl_->signalSources) g_source_remove(source);
}

void LinuxIcons::Connect(webhost::MainBridge& bridge, webhost::ResourceContext& resources) {
    impl_->bridge = &bridge;
    bridge.services().icons = impl_->cache.get();
    resources.icons = impl_->cache.get();
    if (getenv("TOVO_TRACE")) {
        impl_->traced = std::make_unique<TracedIcons>(*impl_->cache);
        resources.icons = impl_->traced.get();
    }
    resources.iconMemory = &impl_->memoryView;
}

void LinuxIcons::Attach(webhost::PanelWindow& panel, platform::gtk::GtkHostWindow& window,
                        platform::WebEngine& engine, platform::TimerPort& timers,
                        std::function<void()> endLoop) {
    Impl& s = *impl_;
    s.dialogs = std::make_unique<linux_adapter::GtkIconDialogs>(window.window());
    s.custom = std::make_unique<icons::CustomIcons>(
        icons::CustomIconParts{*s.dialogs, *s.helpers, *s.cache, s.paths, s.cache->folder(),
                               [&s] { return s.config.config().priorityRelativePath == 1; },
                               [&s](std::string_view key) {
                                   return s.language.Caption(key, {{"name", s.app.productName}});
                               },
                               s.pixels});
    if (s.bridge) s.bridge->services().customIcons = s.custom.get();

    store::QuitParts parts;
    parts.dataDir = s.app.dataDir;
    parts.memoryCacheOn = [&s] { return s.memoryCacheOn; };
    parts.cache = &s.memory;
    parts.view = panel.view();
    parts.hidePanel = [&window] { window.Hide(); };
    parts.after = [](unsigned ms, std::function<void()> fn) {
        auto* task = new std::function<void()>(std::move(fn));
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, ms,
            [](gpointer p) -> gboolean {
                (*static_cast<std::function<void()>*>(p))();
                return G_SOURCE_REMOVE;
            },
            task, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    };
    parts.endLoop = std::move(endLoop);
    s.quit = std::make_unique<store::QuitSequence>(std::move(parts));

    s.trim = std::make_unique<store::MemoryTrim>(timers, [&engine, &s] {
        malloc_trim(0);
        engine.ReleaseMemory();
        s.helpers->EndIdleHelpers();  // extraction processes come back when there is work
    });
    auto reevaluate = [&s](bool visible) {
        s.trim->Reevaluate(visible, s.config.config().enableActiveMemoryManagement == 1);
        if (!visible) s.quit->SaveIfChanged();
        if (!visible && s.traced)
            fprintf(stderr, "tovo: icon requests %d, last at %.1f ms\n", s.traced->requests,
                    s.traced->last);
    };
    panel.SetVisibilityObserver(reevaluate);
    reevaluate(window.IsVisible());

    // The window manager's close request: hides when the user chose so, otherwise quits.
    window.SetCloseHandler([this, &panel, &s] {
        if (s.config.config().notExitClose == 1)
            panel.Hide();
        else
            Quit();
    });
    // Termination requests (the session ending, a service manager, Ctrl+C) quit the same way.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        s.signalSources.push_back(g_unix_signal_add(
            sig,
            [](gpointer self) -> gboolean {
                static_cast<LinuxIcons*>(self)->Quit();
                return G_SOURCE_CONTINUE;
            },
            this));
    }
}

void LinuxIcons::Quit() {
    if (!impl_->quit || impl_->quit->running()) return;
    if (getenv("TOVO_TRACE"))
        fprintf(stderr, "tovo: quitting after %d extractions\n", impl_->cache->extractions());
    impl_->quit->Run();
}

}  // namespace tovo::app
