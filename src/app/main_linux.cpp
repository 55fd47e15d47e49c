// Entry point of the Linux desktop program: builds the runtime record, keeps one instance per
// data folder, creates the launcher panel and runs the GTK main loop.
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/linux_bridge_cli.h"
#include "desktop/desktop_app.h"
#include "desktop/panel_requests.h"
#include "icons/icon_image.h"
#include "import/drop_data.h"
#include "import/drop_import.h"
#include "import/import_request.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/linux/clipboard_linux.h"
#include "platform/linux/shortcuts_linux.h"
#include "platform/linux/drop_linux.h"
#include "platform/linux/fonts_linux.h"
#include "platform/linux/icon_dialogs_linux.h"
#include "platform/linux/icons_linux.h"
#include "platform/linux/icon_jobs_linux.h"
#include "platform/linux/instance_channel_linux.h"
#include "platform/linux/launch_linux.h"
#include "platform/linux/worker_threads_linux.h"
#include "platform/linux/panel_events_linux.h"
#include "platform/linux/popup_menu_linux.h"
#include "platform/linux/hotkeys_portal_linux.h"
#include "platform/linux/modal_loops_linux.h"
#include "platform/linux/installed_apps_linux.h"
#include "platform/linux/file_watch_linux.h"
#include "platform/linux/process_linux.h"
#include "platform/linux/autostart_linux.h"
#include "platform/linux/system_linux.h"
#include "platform/linux/system_facts_linux.h"
#include "platform/linux/timers_linux.h"
#include "platform/linux/tray_linux.h"
#include "platform/linux/web_engine_linux.h"
#include "platform/linux/window_linux.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/language.h"
#include "webhost/panel_window.h"
#include "webhost/settings_window.h"
// X11 last: its macros (None, Bool, Status) would clash with names above.
#include "platform/linux/hotkeys_linux.h"
#include "platform/linux/mouse_linux.h"

namespace {

using namespace tovo;

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Milliseconds since 1970, the clock the page's performance.timeOrigin counts from.
double EpochMs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Trace mode: asks the page every 20 ms for the moment it first showed its styled tiles and
// prints it, counted from the program's start.
void TraceFirstPaint(platform::WebView* view, double startEpoch) {
    struct Probe {
        platform::WebView* view;
        double startEpoch;
        int tries = 0;
        bool done = false;
    };
    // Shared with the answers still on their way when the timer stops.
    auto* probe = new std::shared_ptr<Probe>(std::make_shared<Probe>(Probe{view, startEpoch}));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            std::shared_ptr<Probe> p = *static_cast<std::shared_ptr<Probe>*>(data);
            if (p->done || ++p->tries > 1500) return G_SOURCE_REMOVE;
            p->view->EvaluateToString(
                "String(window.tovoFirstPaint || '')", [p](std::optional<std::string> at) {
                    if (p->done || !at || at->empty()) return;
                    p->done = true;
                    fprintf(stderr, "tovo: first paint at %s (after %.1f ms)\n", at->c_str(),
                            std::strtod(at->c_str(), nullptr) - p->startEpoch);
                });
            return G_SOURCE_CONTINUE;
        },
        probe, [](gpointer data) { delete static_cast<std::shared_ptr<Probe>*>(data); });
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

shell::StartupFacts GatherFacts() {
    shell::StartupFacts f;
    f.exePath = sys::ExecutablePath();
    std::string exeDir = shell::FolderOf(f.exePath);
    f.exeDirWritable = !exeDir.empty() && access(exeDir.c_str(), W_OK) == 0;
    std::string home = EnvOr("HOME", "");
    f.userDataHome = EnvOr("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share");
    f.userCacheHome = EnvOr("XDG_CACHE_HOME", home.empty() ? std::string() : home + "/.cache");
    f.tempDir = sys::TempDirectory();
    if (char* cwd = getcwd(nullptr, 0)) {
        f.currentDir = cwd;
        free(cwd);
    }
    f.isAdmin = geteuid() == 0;
    f.languageCode =
        shell::LanguageCodeFromLocale(EnvOr("LC_ALL", EnvOr("LC_MESSAGES", EnvOr("LANG", ""))));
    f.dpi = 96;
    return f;
}

// Xft.dpi as GTK reads it; 96 when nothing is set. The monitor's scale factor is left out: GDK
// already draws every logical pixel that many times over, so counting it here would zoom and
// enlarge the panel a second time.
int ScreenDpi() {
    int xftDpi = -1;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-xft-dpi", &xftDpi, nullptr);
    double dpi = xftDpi > 0 ? xftDpi / 1024.0 : 96.0;
    int rounded = static_cast<int>(dpi + 0.5);
    return rounded > 0 ? rounded : 96;
}

// The web process extension: beside the program in a build or portable copy, in
// <prefix>/lib/tovo/ when installed into <prefix>/bin/.
std::string WebExtensionFolder(const std::string& exeDir) {
    std::string beside = exeDir + "tovo-webext";
    if (sys::DirectoryExists(beside)) return beside;
    return exeDir + "../lib/tovo";
}

// The "createCacheIcon" mode: writes the icon image of `source` to `output` (exit code 0 when
// written, 1 otherwise), or with "-" for both serves extraction jobs on standard input and
// output. Needs no display.
bool MakeIconFile(platform::linux_os::GtkIconRenderer& renderer, const std::string& spec,
                  const std::string& out, int pixels) {
    std::string bytes = icons::MakeIconImage(spec, renderer, pixels);
    return !bytes.empty() && sys::WriteFileAtomic(out, bytes);
}

int RunCreateCacheIcon(const std::string& source, const std::string& output) {
    std::string theme = EnvOr("TOVO_ICON_THEME", "");
    int pixels = atoi(EnvOr("TOVO_ICON_PIXELS", "48").c_str());
    if (pixels <= 0 || pixels > 1024) pixels = 48;
    if (source == platform::kIconJobsArgument && output == platform::kIconJobsArgument) {
        platform::linux_os::GtkIconRenderer renderer({theme, {}, {}});
        platform::linux_os::ServeIconJobs(
            0, 1, [&renderer](const std::string& spec, const std::string& out, int size) {
                return MakeIconFile(renderer, spec, out, size);
            });
        fflush(nullptr);
        _exit(0);  // nothing to tidy: the toolkit's caches die with the process
    }
    if (theme.empty() && getenv("DISPLAY") && gtk_init_check(nullptr, nullptr))
        theme = platform::linux_os::CurrentIconThemeName();
    platform::linux_os::GtkIconRenderer renderer({theme, {}, {}});
    return MakeIconFile(renderer, source, output, pixels) ? 0 : 1;
}

// "tovo --import PATH...": hands the paths (made absolute against the current folder) to the
// running copy. Returns the exit code: 0, or 1 after a message on stderr when no copy runs.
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
    platform::linux_os::UnixInstanceChannel channel;
    if (!channel.Send(instanceKey, request)) {
        fputs("tovo: no running copy of Tovo uses this data folder; start it first\n", stderr);
        return 1;
    }
    return 0;
}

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

}  // namespace

int main(int argc, char** argv) {
    const double start = NowMs();
    const double startEpoch = EpochMs();
    std::vector<std::string> args(argv + 1, argv + argc);
    shell::CommandLine cl = shell::ParseCommandLine(args);
    const std::optional<int> answered = shell::AnswerWithoutStarting(
        cl, [](const std::string& text) { fputs(text.c_str(), stdout); },
        [](const std::string& text) { fputs(text.c_str(), stderr); });
    if (answered) return *answered;
    if (cl.mode == shell::CommandLine::Mode::CreateCacheIcon)
        return RunCreateCacheIcon(cl.iconSource, cl.iconOutput);

    shell::AppState app = shell::BuildAppState(GatherFacts(), cl.dataDir);
    platform::linux_os::LinuxSystemFacts systemFacts;
    launch::PathVariables paths(systemFacts, app.exeDir, app.dataDir);

    if (cl.mode == shell::CommandLine::Mode::Bridge)
        return app::RunBridgeCommandLine(cl.bridgeArgs, app, paths);

    if (cl.mode == shell::CommandLine::Mode::Import)
        return SendImportRequest(app.instanceKey, cl.importPaths);

    if (cl.mode == shell::CommandLine::Mode::Backups ||
        cl.mode == shell::CommandLine::Mode::Restore)
        return shell::RunBackupCommand(cl, app.dbPath, app.backupDir,
                                       [](const std::string& text, bool error) {
                                           fputs(text.c_str(), error ? stderr : stdout);
                                       });

    // One instance per data folder: a second start asks the first to show its panel, or hands it
    // the command of the command line and prints its answer.
    platform::linux_os::UnixInstanceChannel instance;
    if (std::optional<int> code = desktop::SettleWithRunningCopy(
            instance, app, cl, [](const std::string& text, bool error) {
                fputs(text.c_str(), error ? stderr : stdout);
            }))
        return *code;

    if (!gtk_init_check(&argc, &argv)) {
        fputs("tovo: cannot open the X display (is DISPLAY set?)\n", stderr);
        return 1;
    }
    app.dpi = ScreenDpi();
    // WebKitGTK lays pages out at the desktop's font resolution (gtk-xft-dpi, which GNOME's text
    // scaling sets), so a page is already that much larger.
    app.engineZoomsByDpi = true;

    std::unique_ptr<platform::linux_os::GtkHostWindow> window =
        platform::linux_os::GtkHostWindow::Create("TovoLauncher", app.productName,
                                                  webhost::kPanelDefaultWidth,
                                                  webhost::kPanelDefaultHeight);
    if (!window) {
        fputs("tovo: cannot create the panel window\n", stderr);
        return 1;
    }
    const bool trace = getenv("TOVO_TRACE") != nullptr;

    // The adapters of this desktop.
    platform::linux_os::GtkPanelEvents panelEvents(*window);
    platform::linux_os::GtkWebEngine engine(WebExtensionFolder(app.exeDir));
    platform::linux_os::GlibTimers timers;
    platform::linux_os::X11Screen screen([&w = *window] { return w.NativeId(); });
    // On a Wayland session key grabs see only the keys meant for X programs: the desktop portal
    // binds the panel hotkey there.
    const char* session = g_getenv("XDG_SESSION_TYPE");
    const bool wayland = session && g_strcmp0(session, "wayland") == 0;
    std::unique_ptr<platform::linux_os::X11Hotkeys> x11Hotkeys =
        wayland ? nullptr : platform::linux_os::X11Hotkeys::Create();
    std::unique_ptr<platform::linux_os::PortalShortcuts> portal =
        x11Hotkeys ? nullptr : platform::linux_os::PortalShortcuts::Create();
    platform::HotkeyPort* hotkeys =
        x11Hotkeys ? static_cast<platform::HotkeyPort*>(x11Hotkeys.get()) : portal.get();
    platform::linux_os::DbusNotifier notifier;
    platform::linux_os::LinuxTray tray;
    platform::linux_os::GtkPopupMenus menus;
    platform::linux_os::X11MouseTriggers mouse;
    platform::linux_os::LinuxLauncher launcher;
    platform::linux_os::LinuxSystemControl systemControl;
    platform::linux_os::GtkClipboardPort clipboard;
    platform::linux_os::LinuxShortcutWriter shortcuts;
    platform::linux_os::PosixWorkerThreads workers;
    platform::linux_os::LinuxAutoStart autoStart;
    const std::string iconTheme = platform::linux_os::CurrentIconThemeName();
    platform::linux_os::GtkIconDialogs iconDialogs(window->window());
    auto iconJobs = std::make_shared<platform::linux_os::IconHelperPool>(
        sys::ExecutablePath(), std::vector<std::string>{"TOVO_ICON_THEME=" + iconTheme});
    platform::linux_os::LinuxProcess process;
    platform::linux_os::GioFileWatch fileWatch;

    const std::string settingsTitle = app.productName + "Setting";
    desktop::DesktopPorts ports{*window,   panelEvents,   engine,    timers,    screen,
                                hotkeys,   notifier,      tray,      menus,     mouse,
                                launcher,  systemControl, clipboard, shortcuts, workers,
                                autoStart, iconDialogs,   iconJobs,  process};
    ports.fileWatch = &fileWatch;
    ports.postToUi = platform::linux_os::PostLaterToUiThread;
    ports.endLoop = [] {
        platform::linux_os::EndModalLoops();  // a box opened since the quit began must not hold the
                                              // loop
        if (gtk_main_level() > 0) gtk_main_quit();
    };
    ports.makeSettingsWindow = [settingsTitle]() -> std::unique_ptr<platform::HostWindow> {
        return platform::linux_os::GtkHostWindow::Create(
            "TovoSetting", settingsTitle, webhost::kSettingsWidth, webhost::kSettingsHeight);
    };
    // Workers report failures too: hand the box to the UI thread and never wait for it, so a
    // worker cannot hold up the engine's shutdown.
    ports.runNotice = [target = window.get()](const std::string& text, platform::NoticeIcon icon) {
        platform::linux_os::PostToUiThread(
            [target, text, icon] { target->ShowNotice(text, " ", icon); });
    };
    ports.separator = '/';
    ports.fontUsable = platform::linux_os::FontFamilyUsable;
    ports.locale = MessageLocale();
    ports.themeIconFile = ThemeIconFile;
    ports.installedApps.folders = platform::linux_os::ApplicationFolders();
    ports.installedApps.desktops = platform::linux_os::CurrentDesktops();
    ports.installedApps.locale = ports.locale;
    ports.installedApps.programExists = platform::linux_os::ProgramExists;
    if (trace) {
        ports.trace = [](const std::string& line) { fprintf(stderr, "tovo: %s\n", line.c_str()); };
        // Traced runs are tests: they may shorten the ten minutes between timed backups.
        if (const char* ms = getenv("TOVO_BACKUP_INTERVAL_MS"))
            ports.backupIntervalMs = static_cast<unsigned>(std::strtoul(ms, nullptr, 10));
    }

    int exitCode = 0;
    std::unique_ptr<desktop::DesktopApp> desktopApp =
        desktop::DesktopApp::Create(std::move(ports), app, paths, cl.requestStarts, &exitCode);
    if (!desktopApp) return exitCode;
    // Asked before logind ends the session by force when no session manager took the log-out.
    systemControl.SetForcedLogOutQuestion([&w = *window, &desktopApp] {
        return w.AskYesNo(desktopApp->Caption("tips.forceLogOut"), "");
    });

    std::unique_ptr<platform::linux_os::GtkDropTarget> drops =
        platform::linux_os::GtkDropTarget::Attach(
            *window, [&desktopApp](const std::vector<std::pair<std::string, std::string>>& parts) {
                std::vector<import::DropPart> drop;
                for (const auto& [format, bytes] : parts) drop.push_back({format, bytes});
                desktopApp->Import(import::ParseDrop(drop));
            });
    if (!drops) fputs("tovo: the panel takes no drops (no web view found)\n", stderr);
    instance.SetDeferredResponder(
        [&desktopApp](const std::string& text, platform::InstanceChannel::Reply reply) {
            desktopApp->AnswerRequestLater(text, std::move(reply));
        });
    if (trace) {
        platform::WebView* view = &desktopApp->view();
        view->SetLoadFinishedHandler([view, start, startEpoch](const std::string& url) {
            fprintf(stderr, "tovo: loaded %s after %.1f ms\n", url.c_str(), NowMs() - start);
            view->EvaluateToString("document.title", [url](std::optional<std::string> title) {
                fprintf(stderr, "tovo: page %s title=%s\n", url.c_str(),
                        title ? title->c_str() : "");
            });
            TraceFirstPaint(view, startEpoch);
        });
        fprintf(stderr, "tovo: ready window=0x%lx visible=%d\n", window->NativeId(),
                window->IsVisible() ? 1 : 0);
    }
    gtk_main();
    systemControl.SetForcedLogOutQuestion(nullptr);
    instance.SetResponder(nullptr);
    return 0;
}
