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
#include "app/linux_desktop.h"
#include "app/linux_icons.h"
#include "app/linux_import.h"
#include "app/linux_settings.h"
#include "app/linux_visibility.h"
#include "desktop/hotkeys.h"
#include "desktop/panel_requests.h"
#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/linux/clipboard_gtk.h"
#include "platform/linux/desktop_shortcuts.h"
#include "platform/linux/fonts_fc.h"
#include "platform/linux/instance_socket.h"
#include "platform/linux/launch_launcher.h"
#include "platform/linux/launch_threads.h"
#include "platform/linux/settings_gtk.h"
#include "platform/linux/system_control.h"
#include "platform/linux/system_facts.h"
#include "platform/linux/timers_glib.h"
#include "platform/linux/web_engine_gtk.h"
#include "platform/linux/window_gtk.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/jdb_store.h"
#include "store/stale_temporaries.h"
#include "webhost/main_bridge.h"
#include "webhost/page_scripts.h"
#include "webhost/panel_window.h"
#include "webhost/settings_window.h"
// X11 last: its macros (None, Bool, Status) would clash with names above.
#include "platform/linux/x11_hotkeys.h"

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

// Key capture in the settings window's hotkey field: while the field has the focus the keyboard is
// held (so combinations other programs own still arrive) and each one is written into the field;
// everything is let go when the field loses the focus or the window closes.
void ConnectSettingsKeyCapture(webhost::SettingsWindow& settings) {
    struct Capture {
        std::unique_ptr<platform::gtk::GtkKeyboardGrab> keyboard;
        std::unique_ptr<desktop::KeyCapture> capture;
        std::unique_ptr<platform::gtk::KeyCaptureHook> hook;
    };
    auto state = std::make_shared<Capture>();
    settings.SetKeyCaptureHandler([&settings, state](bool on) {
        // The window is made anew at each opening: so are the grab and the key hook.
        state->hook.reset();
        state->capture.reset();
        state->keyboard.reset();
        auto* host = dynamic_cast<platform::gtk::GtkHostWindow*>(settings.window());
        if (!on || !host) return;
        GtkWidget* widget = GTK_WIDGET(host->window());
        state->keyboard = std::make_unique<platform::gtk::GtkKeyboardGrab>(widget);
        state->capture = desktop::StartSettingsKeyCapture(settings, state->keyboard.get());
        desktop::KeyCapture* capture = state->capture.get();
        state->hook = std::make_unique<platform::gtk::KeyCaptureHook>(
            widget, [capture] { return capture->active(); },
            [capture](unsigned key, unsigned modifiers) { capture->OnKeyDown(key, modifiers); });
    });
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

}  // namespace

int main(int argc, char** argv) {
    const double start = NowMs();
    const double startEpoch = EpochMs();
    std::vector<std::string> args(argv + 1, argv + argc);
    shell::CommandLine cl = shell::ParseCommandLine(args);
    switch (cl.mode) {
        case shell::CommandLine::Mode::Help: fputs(shell::UsageText().c_str(), stdout); return 0;
        case shell::CommandLine::Mode::Version: printf("Tovo %s\n", TOVO_VERSION); return 0;
        case shell::CommandLine::Mode::Invalid:
            fprintf(stderr, "tovo: %s\n%s", cl.error.c_str(), shell::UsageText().c_str());
            return 2;
        case shell::CommandLine::Mode::CreateCacheIcon:
            return app::RunCreateCacheIcon(cl.iconSource, cl.iconOutput);
        case shell::CommandLine::Mode::Bridge:
        case shell::CommandLine::Mode::Import:
        case shell::CommandLine::Mode::Run: break;
    }

    shell::AppState app = shell::BuildAppState(GatherFacts(), cl.dataDir);
    linux_adapter::LinuxSystemFacts systemFacts;
    launch::PathVariables paths(systemFacts, app.exeDir);

    if (cl.mode == shell::CommandLine::Mode::Bridge)
        return app::RunBridgeCommandLine(cl.bridgeArgs, app, paths);

    if (cl.mode == shell::CommandLine::Mode::Import)
        return app::SendImportRequest(app.instanceKey, cl.importPaths);

    // One instance per data folder: a second start asks the first to show its panel, or hands it
    // the command of the command line and prints its answer.
    platform::gtk::UnixInstanceChannel instance;
    auto askRunningCopy = [&instance, &app, &cl]() -> std::optional<int> {
        std::optional<std::string> answer =
            instance.Request(app.instanceKey, shell::BuildShowRequest(cl.request));
        if (!answer) return std::nullopt;
        const bool failed = desktop::IsErrorAnswer(*answer);
        fputs(answer->c_str(), failed ? stderr : stdout);
        if (failed && !answer->ends_with('\n')) fputc('\n', stderr);
        return failed ? 1 : 0;
    };
    if (!cl.request.empty() && !cl.requestStarts) {
        if (std::optional<int> code = askRunningCopy()) return *code;
        fprintf(stderr, "tovo: no copy of Tovo is running for the data folder \"%s\"\n",
                app.dataDir.c_str());
        return 1;
    }
    if (app.dataDir.empty() || !sys::MakeDirectories(app.dataDir)) {
        fprintf(stderr, "tovo: cannot use the data folder \"%s\"\n", app.dataDir.c_str());
        return 1;
    }

    switch (instance.Claim(app.instanceKey)) {
        case platform::InstanceRole::Second:
            if (!cl.request.empty()) return askRunningCopy().value_or(1);
            instance.Send(app.instanceKey, shell::BuildShowRequest(shell::kShowCommand));
            return 0;
        case platform::InstanceRole::Failed:
            fputs("tovo: the single-instance channel is unavailable; running without it\n", stderr);
            break;
        case platform::InstanceRole::First: break;
    }
    // Saves of earlier runs that were killed halfway leave temporary siblings; the writers are
    // gone, so they can go too.
    for (const std::string& dir :
         {app.dataDir, app.backupDir, app.dataDir + "cache/", app.dataDir + "cache/icon/"})
        store::RemoveStaleTemporaries(dir);

    if (!gtk_init_check(&argc, &argv)) {
        fputs("tovo: cannot open the X display (is DISPLAY set?)\n", stderr);
        return 1;
    }
    app.dpi = ScreenDpi();
    sys::MakeDirectories(app.engineDataDir);  // failure is silent; the engine works without it

    std::unique_ptr<platform::gtk::GtkHostWindow> window = platform::gtk::GtkHostWindow::Create(
        "TovoLauncher", app.productName, webhost::kPanelDefaultWidth, webhost::kPanelDefaultHeight);
    if (!window) {
        fputs("tovo: cannot create the panel window\n", stderr);
        return 1;
    }

    webhost::PanelWindow* panelPtr = nullptr;
    platform::gtk::GtkSettingsPort settingsPort(*window, [&panelPtr] {
        if (panelPtr) panelPtr->KeepOnScreen(false);
    });
    shell::LanguageStore language;
    app::VisibilitySettingsPort visibilityPort(settingsPort);
    app::DesktopSettingsPort desktopPort(visibilityPort);
    shell::ConfigStore config(app, desktopPort, language);
    config.ReadMemoryCache();
    store::JdbStore jdb(app.dbPath, app.backupDir);
    platform::gtk::GlibTimers timers;
    settingsPort.SetBackupHandler(
        [&jdb, &timers](bool armed) { jdb.SetBackupTimer(timers, armed); });

    webhost::MainBridgeServices services;
    services.app = &app;
    services.config = &config.config();
    services.configFile = &config.file();
    services.language = &language;
    services.jdb = &jdb;
    services.paths = &paths;
    services.fontUsable = platform::gtk::FontFamilyUsable;
    webhost::MainBridge bridge(services);

    platform::gtk::GtkWebEngine engine(WebExtensionFolder(app.exeDir));
    webhost::ResourceContext resources;
    resources.exeDir = app.dataDir;
    resources.paths = &paths;
    app::LinuxIcons icons(app, config, language, paths);
    icons.Connect(bridge, resources);
    webhost::PanelWindow panel(webhost::PanelParts{app, config, language, *window, engine, bridge,
                                                   resources, [&icons] { icons.Quit(); }});
    panelPtr = &panel;
    bridge.services().panel = &panel;
    bridge.services().developer = &panel;

    // Starting items: real processes, the desktop's default handlers, logind and the session bus.
    linux_adapter::LinuxLauncher launcher;
    linux_adapter::LinuxSystemControl systemControl;
    linux_adapter::GtkClipboardPort clipboard;
    linux_adapter::LinuxShortcutWriter shortcuts;
    linux_adapter::PosixWorkerThreads workers;
    launch::LaunchDeps launchDeps(launcher, systemControl, clipboard, shortcuts, workers, paths);
    launchDeps.panel = &panel;
    launchDeps.threadRun = [&config] { return config.config().ThreadRun == 1; };
    launchDeps.caption = [&language, &app](std::string_view key) {
        return language.Caption(key, {{"name", app.productName}});
    };
    // Workers report failures too: hand the box to the UI thread and never wait for it, so a
    // worker cannot hold up the engine's shutdown.
    launchDeps.notice = [&window](const std::string& text, platform::NoticeIcon icon) {
        platform::gtk::GtkHostWindow* target = window.get();
        linux_adapter::PostToUiThread(
            [target, text, icon] { target->ShowNotice(text, " ", icon); });
    };
    launchDeps.postToUiThread = linux_adapter::PostToUiThread;
    launch::LaunchEngine launchEngine(std::move(launchDeps));
    bridge.services().launch = &launchEngine;

    app::LinuxDesktop desktop(
        app::LinuxDesktopParts{app, config, language, *window, panel, bridge, jdb, desktopPort});
    app::LinuxVisibility visibility(
        app::LinuxVisibilityParts{config, *window, panel, timers, visibilityPort,
                                  [&desktop] { return desktop.DoNotDisturb(); }});

    const bool trace = getenv("TOVO_TRACE") != nullptr;
    webhost::PanelWindow::CreateResult created = panel.Create();
    if (created == webhost::PanelWindow::CreateResult::EngineMissing) return 1;
    if (created == webhost::PanelWindow::CreateResult::ViewFailed) return 0;
    settingsPort.SetView(panel.view());
    tovo::app::LinuxSettings settings(tovo::app::LinuxSettingsParts{
        app, config, language, engine, timers, settingsPort, panel, resources, &launchEngine});
    ConnectSettingsKeyCapture(settings.window());
    settings.window().bridge().services().hotkeyState = [&bridge]() -> std::string {
        webhost::ItemHotkeyService* hotkeys = bridge.services().hotkeys;
        return hotkeys ? hotkeys->PanelHotkeyState() : std::string();
    };
    icons.Attach(panel, *window, engine, timers, [] { gtk_main_quit(); });
    app::LinuxImport importer(*window, *panel.view(), config.config(), paths);
    if (cl.requestStarts) panel.TogglePanel(true);  // started by --show or --toggle
    instance.SetResponder([&desktop, &importer, trace](const std::string& text) -> std::string {
        if (trace) fprintf(stderr, "tovo: request %s\n", text.substr(0, 200).c_str());
        if (importer.OnInstanceRequest(text)) return {};
        return desktop.AnswerRequest(text);
    });
    if (trace) {
        platform::WebView* view = panel.view();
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
    return 0;
}
