#include "desktop/desktop_app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "desktop/hotkeys.h"
#include "desktop/memory_trim.h"
#include "desktop/mouse_triggers.h"
#include "desktop/panel_commands.h"
#include "desktop/panel_requests.h"
#include "desktop/quit_sequence.h"
#include "desktop/stale_temporaries.h"
#include "icons/custom_icons.h"
#include "icons/icon_cache.h"
#include "icons/icon_memory.h"
#include "import/drop_import.h"
#include "import/import_request.h"
#include "import/installed_apps.h"
#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/config_effects.h"
#include "shell/language.h"
#include "store/data_watch.h"
#include "store/jdb_store.h"
#include "store/memory_cache.h"
#include "store/usage_store.h"
#include "webhost/main_bridge.h"
#include "webhost/page_scripts.h"
#include "webhost/panel_window.h"
#include "webhost/resource_server.h"
#include "webhost/settings_themes.h"
#include "webhost/settings_window.h"

namespace tovo::desktop {
namespace {

/// Timer ids of the composition; the one-shot delays count upward from kFirstDelayTimer.
constexpr unsigned kTrayHoverTimer = 61401;
constexpr unsigned kDataWatchTimer = 61402;
// Conflict copies already in the data folder at start are offered once the page has started.
constexpr unsigned kStartOfferDelayMs = 1500;
constexpr unsigned kFirstDelayTimer = 61500;
constexpr unsigned kDelayTimerCount = 64;

// With tracing: what both pages show, for the end-to-end tests.
constexpr const char* kPanelProbe =
    "JSON.stringify({main: document.getElementById('main').className, search: "
    "document.getElementById('searchInput').placeholder, title: "
    "document.getElementById('title').textContent, bar: "
    "getComputedStyle(document.getElementById('top')).backgroundColor})";
constexpr const char* kItemsProbe =
    "JSON.stringify($('#listIcon .list-icon-item p').map(function () { return this.textContent; "
    "}).get())";
constexpr const char* kSettingsProbe =
    "JSON.stringify({title: document.getElementById('title').textContent, themes: "
    "$('select[name=theme] option').map(function () { return this.value; }).get(), theme: "
    "$('select[name=theme]').val(), layoutType: $('select[name=layoutType]').val(), "
    "language: $('select[name=language]').val(), routine: "
    "$('.list-tab-item[data-id=1002]').text()})";

MouseTriggerSettings TriggerSettings(const shell::Config& cfg) {
    MouseTriggerSettings s;
    s.hotKeyEnable = cfg.mouseHotKeyEnable == 1;
    s.toggleAnywhere = cfg.mouseMiddleTogglePanel == 1;
    s.desktopShow = cfg.mouseMiddleDesktopShow == 1;
    s.taskListDouble = cfg.dblclickShowTask == 1;
    s.mouseHotKey = cfg.mouseHotKey;
    return s;
}

// Icon size in device pixels: 48 logical pixels at the screen's scale.
int IconPixels(int dpi) {
    int pixels = static_cast<int>(std::lround(48.0 * (dpi > 0 ? dpi : 96) / 96.0));
    return std::clamp(pixels, 48, 256);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string Format(const char* format, auto... values) {
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// With tracing: counts the page's icon requests (each one asks whether its target exists) and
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
        last = NowMs();
        return inner_.TargetExists(target);
    }
    mutable int requests = 0;
    mutable double last = 0;

private:
    webhost::IconService& inner_;
};

}  // namespace

struct DesktopApp::Parts {
    // The effects of applying the configuration, carried out on the parts below.
    class Effects final : public shell::ConfigEffects {
    public:
        explicit Effects(Parts& p) : p_(p) {}
        void SetPanelTopmost(bool topmost) override { p_.ports.panelWindow.SetTopmost(topmost); }
        void RaiseSettingsWindow() override { p_.settings.Raise(); }
        void RegisterPanelHotKey(bool enabled, const std::string& hotKey) override {
            if (p_.hotkeys) p_.RegisterPanelHotKey(enabled, hotKey);
        }
        void UpdateTrayIcon(bool hidden, int colour) override {
            p_.Trace(hidden ? "tray icon off" : "tray icon on");
            if (hidden)
                p_.ports.tray.Remove();
            else
                p_.ports.tray.Show(TrayIconImage(colour), p_.app.productName);
        }
        void SetViewZoom(double factor) override {
            if (platform::WebView* view = p_.panel.view()) view->SetZoomFactor(factor);
        }
        void SetBorderResize(bool allowed) override { p_.ports.panelWindow.SetResizable(allowed); }
        void ReevaluateTrimming() override { p_.ReevaluateTrimming(p_.panel.IsVisible()); }
        void StartMouseHook() override { p_.StartMouseHook(); }
        bool SetCornerPoll(bool armed) override {
            // Runs once in every apply, after the mouse hook step: the triggers follow the
            // settings.
            p_.ApplyMouse();
            return p_.panel.SetCornerPoll(armed);
        }
        bool SetEdgeDocking(bool docked) override { return p_.panel.SetEdgeDocking(docked); }
        void KeepPanelOnScreen() override { p_.panel.KeepOnScreen(false); }
        void SetBackupTimer(bool armed) override { p_.jdb.SetBackupTimer(p_.ports.timers, armed); }
        void RunPanelScript(const std::string& script) override { p_.RunPageScript(script); }
        void ShowNotice(const std::string& text, const std::string& caption) override {
            p_.ports.panelWindow.ShowNotice(text, caption, platform::NoticeIcon::None);
        }

    private:
        Parts& p_;
    };

    Parts(DesktopPorts ports_, shell::AppState& app_, const launch::PathVariables& paths_)
        : ports(std::move(ports_)),
          app(app_),
          paths(paths_),
          effects(*this),
          config(app, ports.autoStart, effects, language),
          jdb(app.dbPath, app.backupDir),
          usage(app.cacheDir),
          pixels(IconPixels(app.dpi)),
          cache(IconOptions(), ports.iconJobs),
          traced(ports.trace ? std::make_unique<TracedIcons>(cache) : nullptr),
          custom(icons::CustomIconParts{
              ports.iconDialogs, *ports.iconJobs, cache, paths, cache.folder(),
              [this] { return config.config().priorityRelativePath == 1; },
              [this](std::string_view key) { return Caption(key); }, pixels}),
          hotkeys(ports.hotkeys
                      ? std::make_unique<Hotkeys>(
                            *ports.hotkeys, &ports.panelEvents.PanelKeyboard(), HotkeyActionsOf())
                      : nullptr),
          bridge(BridgeServices()),
          panel(webhost::PanelParts{app, config, language, ports.panelWindow, ports.engine, bridge,
                                    ports.timers, ports.screen, ports.menus, Resources(),
                                    PanelHandlersOf()}),
          launchEngine(LaunchDepsOf()),
          commands(PanelTargets(panel, [this](const std::string& s) { RunPageScript(s); })),
          reload(ports.timers, app, config),
          settings(SettingsPartsOf()),
          trim(ports.timers, [this] {
              ports.process.ReleaseMemory();
              ports.engine.ReleaseMemory();
              ports.iconJobs->EndIdleHelpers();  // extraction processes come back with work
          }) {}

    DesktopPorts ports;
    shell::AppState& app;
    const launch::PathVariables& paths;
    shell::LanguageStore language;
    Effects effects;
    shell::ConfigStore config;
    store::JdbStore jdb;
    store::UsageStore usage;
    int pixels;
    icons::IconCache cache;
    store::MemoryCache memory;
    icons::IconMemory memoryView{memory};
    std::unique_ptr<TracedIcons> traced;
    icons::CustomIcons custom;
    std::unique_ptr<Hotkeys> hotkeys;
    webhost::MainBridge bridge;
    webhost::PanelWindow panel;
    launch::LaunchEngine launchEngine;
    PanelCommands commands;
    PanelRequestHandlers requests;
    shell::ReloadScheduler reload;
    webhost::SettingsWindow settings;
    MemoryTrim trim;
    std::unique_ptr<QuitSequence> quit;
    std::unique_ptr<store::DataWatch> dataWatch;
    std::string cfgKnown;                 // cfg.ini as last taken up
    std::set<std::string> offeredCopies;  // sync conflict copies offered in this run

    // Key capture in the settings window's hotkey field.
    std::unique_ptr<platform::KeyboardGrabPort> settingsKeyboard;
    std::unique_ptr<KeyCapture> settingsCapture;

    // Questions of "--query" waiting for the page's answer, by token.
    std::map<std::string, platform::InstanceChannel::Reply> questions;
    unsigned long long nextQuestion = 0;

    bool memoryCacheOn = false;
    std::atomic<bool> fullScreenMode{false};
    std::atomic<bool> undisturbed{false};
    std::atomic<bool> togglePending{false};
    bool mouseErrorTold = false;
    bool firstStart = false;       // cfg.ini did not exist when this run began
    bool firstStartAsked = false;  // the page has asked about the panel hotkey
    std::string hotKeyBefore;      // the panel hotkey a new one replaced while the desktop decides
    bool hoverArmed = false;
    platform::PointerPosition hoverAt;
    unsigned nextDelay = 0;

    void Trace(const std::string& line) const {
        if (ports.trace) ports.trace(line);
    }

    std::string Caption(std::string_view key) const {
        return language.Caption(key, {{"name", app.productName}});
    }

    void RunPageScript(const std::string& script) {
        if (platform::WebView* view = panel.view()) view->RunScript(script);
    }

    // Calls `fn` once after `ms` on the UI thread.
    void After(unsigned ms, std::function<void()> fn) {
        const unsigned id = kFirstDelayTimer + (nextDelay++ % kDelayTimerCount);
        ports.timers.Arm(id, ms, [this, id, fn = std::move(fn)] {
            ports.timers.Kill(id);
            fn();
        });
    }

    icons::IconCacheOptions IconOptions() const {
        icons::IconCacheOptions options;
        options.cacheDir = app.cacheDir;
        options.pixels = pixels;
        options.workers = 2;
        options.postToUi = ports.postToUi;
        return options;
    }

    webhost::ResourceContext Resources() {
        webhost::ResourceContext resources;
        resources.exeDir = app.dataDir;
        resources.cacheDir = app.cacheDir;
        resources.paths = &paths;
        resources.icons = traced ? static_cast<webhost::IconService*>(traced.get()) : &cache;
        resources.iconMemory = &memoryView;
        // Read by a developer running with `debug` on, who watches the program's error output.
        resources.log = [](const std::string& line) {
            std::fprintf(stderr, "tovo: %s\n", line.c_str());
        };
        return resources;
    }

    webhost::MainBridgeServices BridgeServices() {
        webhost::MainBridgeServices s;
        s.app = &app;
        s.config = &config.config();
        s.configFile = &config.file();
        s.language = &language;
        s.jdb = &jdb;
        s.paths = &paths;
        s.launch = &launchEngine;
        s.panel = &panel;
        s.developer = &panel;
        s.icons = &cache;
        s.customIcons = &custom;
        s.hotkeys = hotkeys.get();
        s.fontUsable = ports.fontUsable;
        s.runPageScript = [this](const std::string& script) { RunPageScript(script); };
        s.usage = &usage;
        s.searchAnswer = [this](std::string_view token, std::string_view list) {
            Answer(token, list);
        };
        if (ports.installedApps.Listable())
            s.installedApps = [this] { return InstalledAppsJson(); };
        s.trayHost = [this] { return ports.tray.HostPresent(); };
        s.hotkeyDialog = [this] { return HotkeyDialog(); };
        s.setPanelHotKey = [this](std::string_view text) { return SetPanelHotKey(text); };
        return s;
    }

    // How long the page may take to answer a question (the channel waits a little longer).
    static constexpr unsigned kQuestionWaitMs = 4000;

    // Asks the launcher page for its result list; `reply` gets the list, or an error.
    void Ask(const SearchQuestion& question, platform::InstanceChannel::Reply reply) {
        if (question.text.size() > kMaxQuestionBytes)
            return reply("error: the search text is too long");
        if (panel.view() == nullptr) return reply("error: the panel is not ready");
        const std::string token = std::to_string(++nextQuestion);
        questions.emplace(token, std::move(reply));
        After(kQuestionWaitMs, [this, token] { Answer(token, std::nullopt); });
        RunPageScript(SearchQuestionScript(token, question));
    }

    void Answer(std::string_view token, std::optional<std::string_view> list) {
        auto it = questions.find(std::string(token));
        if (it == questions.end()) return;  // answered already, or never asked
        platform::InstanceChannel::Reply reply = std::move(it->second);
        questions.erase(it);
        if (!list) return reply("error: the panel did not answer");
        if (list->empty()) return reply("error: the panel page is not ready yet");
        // Cut short it would be no JSON at all.
        if (list->size() + 1 > kMaxQuestionAnswerBytes)
            return reply("error: the list is too long to send (" + std::to_string(list->size()) +
                         " bytes); type more of the text");
        reply(std::string(*list) + "\n");
    }

    // At the first start of a data folder the page asks once whether the panel hotkey needs the
    // user: taken by another program, or no global hotkeys on this desktop at all.
    std::string HotkeyDialog() {
        if (!firstStart || firstStartAsked) return {};
        firstStartAsked = true;
        if (!hotkeys) return "unsupported";
        const std::string state = hotkeys->PanelHotkeyState();
        if (state == "taken") return "taken";
        if (state == "not available on this desktop") return "unsupported";
        return {};
    }

    // The configured panel hotkey. A desktop that decides later (the portal asks its user) may
    // refuse a new key after cfg.ini stored it; the key it replaced is kept to be put back then.
    void RegisterPanelHotKey(bool enabled, const std::string& text) {
        const HotkeyStatus before = hotkeys->PanelStatus();
        if (!enabled || before.state != HotkeyState::Registered)
            hotKeyBefore.clear();
        else if (before.text != text)
            hotKeyBefore = before.text;
        hotkeys->RegisterPanelHotKey(enabled, text);
    }

    // The desktop refused the configured panel hotkey: the one it replaced comes back, in cfg.ini
    // and in an open settings window too, and is asked for once more (a second refusal leaves the
    // panel without a hotkey rather than going back and forth).
    void PutBackPanelHotKey() {
        const std::string previous = std::exchange(hotKeyBefore, std::string());
        shell::Config& cfg = config.config();
        if (previous.empty() || !hotkeys) return;
        const HotkeyStatus refused = hotkeys->PanelStatus();
        if (refused.state != HotkeyState::Refused || refused.text != cfg.HotKey) return;
        if (!config.file().Write("HotKey", previous)) return;
        cfg.HotKey = previous;
        settings.ShowCapturedHotKey(previous);
        Trace("panel hotkey " + refused.text + " refused; back to " + previous);
        hotkeys->RegisterPanelHotKey(cfg.HotKeyEnable == 1, previous);
    }

    // A combination the user pressed for the panel: stored only once it could be registered, so
    // cfg.ini never names a combination that does not work; otherwise the configured one is
    // registered again.
    std::string SetPanelHotKey(std::string_view text) {
        if (!hotkeys) return "not available on this desktop";
        RegisterPanelHotKey(true, std::string(text));
        const std::string state = hotkeys->PanelHotkeyState();
        shell::Config& cfg = config.config();
        if (state == "registered" && config.file().Write("HotKey", text) &&
            config.file().Write("HotKeyEnable", "1")) {
            cfg.HotKey = std::string(text);
            cfg.HotKeyEnable = 1;
        } else if (state != "registered") {
            RegisterPanelHotKey(cfg.HotKeyEnable == 1, cfg.HotKey);
        }
        Trace("panel hotkey " + std::string(text) + ": " + state);
        return state;
    }

    tovo::import::ImportContext ImportContextOf() const {
        tovo::import::ImportContext ctx;
        ctx.encodePaths = config.config().priorityRelativePath == 1;
        ctx.paths = &paths;
        ctx.separator = ports.separator;
        ctx.locale = ports.locale;
        ctx.isDirectory = [](const std::string& path) { return sys::DirectoryExists(path); };
        ctx.iconFile = ports.themeIconFile;
        return ctx;
    }

    // The applications of the desktop's menu, each made into an item as a dropped entry is, by
    // category or start menu folder in the order the scan gives.
    std::string InstalledAppsJson() const {
        const double start = NowMs();
        const tovo::import::ImportContext ctx = ImportContextOf();
        const auto apps = tovo::import::FindInstalledApps(ports.installedApps);
        nlohmann::json groups = nlohmann::json::array();
        for (const tovo::import::InstalledApp& found : apps) {
            std::optional<webhost::DroppedItem> item =
                tovo::import::ImportEntry(tovo::import::DroppedEntry::File(found.path), ctx);
            if (!item) continue;
            // A start menu link is shown under the name the start menu gives it.
            if (ports.installedApps.shortcuts && !found.name.empty()) item->n = found.name;
            // "c" names a menu category (the page words it), "g" a start menu folder as it is.
            if (groups.empty() || groups.back()["c"] != found.category ||
                groups.back().value("g", "") != found.group) {
                groups.push_back({{"c", found.category}, {"items", nlohmann::json::array()}});
                if (!found.group.empty()) groups.back()["g"] = found.group;
            }
            groups.back()["items"].push_back({{"n", item->n},
                                              {"u", item->u},
                                              {"p", item->p},
                                              {"d", item->d},
                                              {"t", item->t},
                                              {"ico", item->ico}});
        }
        Trace(Format("listed %zu installed applications in %.1f ms", apps.size(), NowMs() - start));
        return groups.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    launch::LaunchDeps LaunchDepsOf() {
        launch::LaunchDeps deps(ports.launcher, ports.systemControl, ports.clipboard,
                                ports.shortcuts, ports.workers, paths);
        deps.panel = &panel;
        deps.separator = ports.separator;
        deps.threadRun = [this] { return config.config().ThreadRun == 1; };
        deps.caption = [this](std::string_view key) { return Caption(key); };
        deps.notice = ports.runNotice;
        deps.postToUiThread = ports.postToUi;
        return deps;
    }

    HotkeyActions HotkeyActionsOf() {
        HotkeyActions actions;
        actions.togglePanel = [this] { panel.TogglePanel(false); };
        actions.runPageScript = [this](const std::string& script) { RunPageScript(script); };
        actions.quiet = [this] { return config.config().fullScreenMode == 1 && Quiet(); };
        if (ports.trace) actions.trace = ports.trace;
        actions.reportTaken = [this](const std::string& combination) {
            // At a first start the page's dialog tells of a taken panel hotkey.
            if (firstStart && !firstStartAsked && hotkeys && hotkeys->PanelHotkeyState() == "taken")
                return;
            std::string text = language.Caption("tips.hotkeyTaken", {{"key", combination}});
            if (text.empty())
                text = "The hotkey " + combination + " cannot be used: another program holds it.";
            ports.notifier.Notify(app.productName, text);
        };
        actions.reportRefused = [this](const std::string& combination) {
            std::string text = language.Caption("tips.hotkeyRefused", {{"key", combination}});
            if (text.empty())
                text =
                    "The desktop did not allow the hotkey " + combination + "; it cannot be used";
            ports.notifier.Notify(app.productName, text);
            if (!hotKeyBefore.empty()) ports.postToUi([this] { PutBackPanelHotKey(); });
        };
        return actions;
    }

    webhost::SettingsWindowParts SettingsPartsOf() {
        webhost::SettingsWindowParts w(app, config, language, ports.engine);
        w.makeWindow = ports.makeSettingsWindow;
        w.post = ports.postToUi;
        w.menus = &ports.menus;
        w.resources = Resources();
        w.launch = &launchEngine;
        w.scheduleReload = [this] { ScheduleReload(); };
        w.keyCapture = [this](bool on) { SettingsKeyCapture(on); };
        w.hotkeyState = [this] { return hotkeys ? hotkeys->PanelHotkeyState() : std::string(); };
        w.clearUsage = [this] {
            const bool gone = usage.Clear();
            RunPageScript("javascript:if(window.Fn&&Fn.usage)Fn.usage.reset();");
            return gone;
        };
        return w;
    }

    // Safe to ask from the mouse triggers' thread: only atomics and the screen's own answer.
    bool Quiet() const {
        return fullScreenMode && (undisturbed || ports.screen.FrontWindowFullScreen());
    }

    void Command(int id) {
        commands.Run(id);
        undisturbed = commands.undisturbed();
    }

    // The mouse triggers hand over one toggle; triggers before it runs give that same one.
    void HandOverToggle() {
        if (togglePending.exchange(true)) return;
        ports.postToUi([this] {
            togglePending = false;
            panel.TogglePanel(false);
        });
    }

    void ApplyMouse() {
        fullScreenMode = config.config().fullScreenMode == 1;
        ports.mouse.Apply(TriggerSettings(config.config()));
    }

    void StartMouseHook() {
        ApplyMouse();
        const unsigned long error = ports.mouse.Start();
        // Told once; the triggers stay dead until the next start of the program.
        if (error == 0 || mouseErrorTold) return;
        mouseErrorTold = true;
        ports.postToUi([this, error] {
            ports.panelWindow.ShowNotice(
                language.Caption("tips.mouseHookFail", {{"code", std::to_string(error)}}), " ",
                platform::NoticeIcon::None);
        });
    }

    // The cursor rests on the tray icon: with the option on, a hidden panel shows when the cursor
    // has not moved for the set delay (at least one millisecond, so the timer can run).
    void OnTrayHover() {
        const shell::Config& cfg = config.config();
        if (cfg.mouseNotifyIconShow != 1 || panel.IsVisible() || hoverArmed) return;
        std::optional<platform::PointerPosition> at = ports.screen.Pointer();
        if (!at) return;
        hoverAt = *at;
        hoverArmed = true;
        const unsigned delay = static_cast<unsigned>(std::max(cfg.mouseNotifyIconShowDelay, 1));
        ports.timers.Arm(kTrayHoverTimer, delay, [this] {
            ports.timers.Kill(kTrayHoverTimer);
            hoverArmed = false;
            std::optional<platform::PointerPosition> now = ports.screen.Pointer();
            if (now && now->x == hoverAt.x && now->y == hoverAt.y && !panel.IsVisible())
                panel.TogglePanel(true);
        });
    }

    void ShowTrayMenu() {
        ports.menus.Popup(TrayMenu(language, config.config().debug == 1, commands.undisturbed()),
                          [this](int id) { Command(id); });
    }

    void ReevaluateTrimming(bool visible) {
        trim.Reevaluate(visible, config.config().enableActiveMemoryManagement == 1);
    }

    void OnVisibility(bool visible) {
        Trace(visible ? "panel shown" : "panel hidden");
        ReevaluateTrimming(visible);
        if (visible) return;
        if (quit) quit->SaveIfChanged();
        if (traced)
            Trace(Format("icon requests %d, last at %.1f ms", traced->requests, traced->last));
    }

    void Probe(platform::WebView* view, const char* what, const char* script) {
        if (!view) return;
        std::string name = what;
        view->EvaluateToString(script, [this, name](std::optional<std::string> text) {
            Trace("probe " + name + " " + (text ? *text : std::string("(none)")));
        });
    }

    void ScheduleReload() {
        reload.Schedule();
        if (!ports.trace) return;
        Trace("settings saved; reload scheduled");
        // After the reload and the settings page's own language delay; again later for a busy
        // machine.
        for (unsigned delay : {800u, 2500u})
            After(delay, [this] {
                Probe(panel.view(), "panel", kPanelProbe);
                Probe(settings.view(), "settings", kSettingsProbe);
            });
    }

    void SettingsKeyCapture(bool on) {
        // The window is made anew at each opening: so is the grab.
        settingsCapture.reset();
        settingsKeyboard.reset();
        if (!on || !settings.window()) return;
        settingsKeyboard = ports.panelEvents.KeyGrabFor(
            *settings.window(), [this](unsigned key, unsigned modifiers) {
                if (settingsCapture) settingsCapture->OnKeyDown(key, modifiers);
            });
        settingsCapture = StartSettingsKeyCapture(settings, settingsKeyboard.get());
    }

    void OpenSettings() {
        const bool wasOpen = settings.IsOpen();
        const bool ok = settings.Open();
        if (ok && ports.trace && !wasOpen) {
            // The page builds its controls once its scripts have run; look a little later.
            settings.view()->SetLoadFinishedHandler([this](const std::string&) {
                After(600, [this] {
                    if (settings.IsOpen()) Probe(settings.view(), "settings", kSettingsProbe);
                });
            });
        }
        // The window's close button (where there is one) closes it like the page's.
        if (ok) settings.window()->SetCloseHandler([this] { settings.Close(); });
        if (ports.trace)
            Trace(Format("settings window %s 0x%lx", ok ? "open" : "failed",
                         settings.window() ? settings.window()->NativeId() : 0ul));
    }

    webhost::PanelHandlers PanelHandlersOf() {
        webhost::PanelHandlers h;
        h.quit = [this] { Quit(); };
        h.openSettings = [this] { OpenSettings(); };
        h.doNotDisturb = [this] { return commands.undisturbed(); };
        h.covered = [this] { return ports.panelEvents.PanelCovered(); };
        h.raise = [this] { return ports.panelEvents.RaisePanel(); };
        h.visibilityChanged = [this](bool visible) {
            OnVisibility(visible);
            // Never leave the keyboard held: capture ends when the panel hides.
            if (!visible && hotkeys) hotkeys->EndCapture();
        };
        if (ports.trace) h.pollTrace = ports.trace;
        return h;
    }

    void ConnectPanel() {
        platform::PanelEventHandlers h;
        h.pointerLeft = [this] { panel.OnPointerLeft(); };
        h.focusLost = [this] {
            // Never keep the keyboard once the focus went to another program.
            if (hotkeys) hotkeys->EndCapture();
            panel.OnFocusLost();
        };
        h.frameChanged = [this] { panel.OnFrameChanged(); };
        h.swallowClicks = [this] { return panel.sliding() && config.config().edgeHide == 1; };
        h.capturing = [this] { return hotkeys && hotkeys->capturing(); };
        h.keyDown = [this](unsigned key, unsigned modifiers) {
            if (hotkeys) hotkeys->OnKeyDown(key, modifiers);
        };
        h.menuCommand = [this](int id) { Command(id); };
        h.shellRestarted = [this] {
            const shell::Config& cfg = config.config();
            if (hotkeys) hotkeys->RegisterPanelHotKey(cfg.HotKeyEnable == 1, cfg.HotKey);
        };
        ports.panelEvents.Connect(std::move(h));

        ports.tray.SetHandlers(platform::TrayHandlers{[this] { panel.TogglePanel(false); },
                                                      [this] { ShowTrayMenu(); },
                                                      [this] { OnTrayHover(); }});
        ports.mouse.SetHandlers(
            [this] {
                Trace("mouse trigger toggle");
                HandOverToggle();
            },
            [this] {
                const bool quiet = Quiet();
                if (quiet) Trace("mouse trigger quiet");
                return quiet;
            });

        requests.toggle = [this](bool showOnly) { panel.TogglePanel(showOnly); };
        requests.hide = [this] { panel.Hide(); };
        // Opening a window or quitting happens after the requester has its answer.
        requests.openSettings = [this] { ports.postToUi([this] { panel.OpenSettings(); }); };
        requests.quit = [this] { ports.postToUi([this] { panel.Quit(false); }); };
        // A file replaced on disk is taken up by the page first, so that the item found on disk
        // is one the page can run.
        requests.itemDatabase = [this] {
            OnDatabaseChanged();
            return jdb.Load();
        };
        requests.runPageScript = [this](const std::string& script) { RunPageScript(script); };
        // The panel shows, so the user sees the groups arrive.
        requests.importApps = [this] {
            panel.TogglePanel(true);
            RunPageScript("javascript:Fn.o.importApps();");
        };
        requests.hotkeyReport = [this]() -> std::string {
            if (!hotkeys) return "error: no global hotkeys on this desktop";
            return FormatHotkeyReport(hotkeys->Report());
        };
    }

    // After the panel exists: the quit sequence, trimming, the window's close request and the
    // system's end requests.
    void ConnectQuit() {
        QuitParts q;
        q.cacheDir = app.cacheDir;
        q.memoryCacheOn = [this] { return memoryCacheOn; };
        q.cache = &memory;
        q.view = panel.view();
        q.hidePanel = [this] { ports.panelWindow.Hide(); };
        q.after = [this](unsigned ms, std::function<void()> fn) { After(ms, std::move(fn)); };
        q.endLoop = ports.endLoop;
        quit = std::make_unique<QuitSequence>(std::move(q));
        OnVisibility(ports.panelWindow.IsVisible());

        // The close request: hides when the user chose so, otherwise quits.
        ports.panelWindow.SetCloseHandler([this] {
            if (config.config().notExitClose == 1)
                panel.Hide();
            else
                Quit();
        });
        ports.process.WatchEnd([this] { Quit(); },
                               [this] {
                                   if (quit) quit->SaveIfChanged();
                               });
    }

    // After the panel exists: merges of the page's saves, and the watch on the data folder.
    void ConnectDataWatch() {
        jdb.SetMergeListener([this](const store::SaveMerge& merge) {
            // Called within the page's save: the page loads the merged items once it returned.
            ports.postToUi([this, merge] { OnSaveMerged(merge); });
        });
        cfgKnown = sys::ReadFile(app.cfgPath).value_or(std::string());
        if (ports.fileWatch == nullptr) return;
        store::DataWatchHandlers h;
        h.database = [this] { OnDatabaseChanged(); };
        h.settings = [this] { OnSettingsChanged(); };
        h.syncConflict = [this](const std::string& name) { OfferSyncCopy(name); };
        dataWatch = std::make_unique<store::DataWatch>(*ports.fileWatch, ports.timers,
                                                       kDataWatchTimer, std::move(h));
        const bool watching =
            dataWatch->Start(app.dataDir, FileNameOf(app.dbPath), FileNameOf(app.cfgPath));
        Trace(watching ? "watching the data folder" : "the data folder cannot be watched");
        After(kStartOfferDelayMs, [this] {
            for (const std::string& name : sys::ListFiles(app.dataDir))
                if (store::IsSyncConflictName(name)) OfferSyncCopy(name);
        });
    }

    void OnDatabaseChanged() {
        switch (jdb.CheckDisk()) {
            case store::JdbStore::DiskState::Changed:
                Trace("items changed on disk; reloading");
                RunPageScript(webhost::ReloadJdbScript());
                ProbeItems();
                break;
            case store::JdbStore::DiskState::Damaged:
                // Never loaded over good items; the next save keeps it aside in bak/.
                Trace("items on disk are damaged; keeping the loaded ones");
                break;
            case store::JdbStore::DiskState::Known:
            case store::JdbStore::DiskState::Missing: break;
        }
    }

    void OnSettingsChanged() {
        std::string bytes = sys::ReadFile(app.cfgPath).value_or(std::string());
        if (bytes == cfgKnown) return;
        const bool ours = shell::ConfigFile::LastWritten(app.cfgPath) == bytes;
        cfgKnown = std::move(bytes);
        if (ours) return;  // our own save
        Trace("settings changed on disk; reloading");
        ScheduleReload();
    }

    // With tracing: the names on the shown tiles once the page has taken up the items.
    void ProbeItems() {
        if (ports.trace) After(400, [this] { Probe(panel.view(), "items", kItemsProbe); });
    }

    void OnSaveMerged(const store::SaveMerge& merge) {
        RunPageScript(webhost::ReloadJdbScript());
        ProbeItems();
        std::string text = merge.conflicts == 0
                               ? Caption("tips.jdbMerged")
                               : language.Caption("tips.jdbMergedConflict",
                                                  {{"count", std::to_string(merge.conflicts)},
                                                   {"file", FileNameOf(merge.conflictCopy)}});
        ports.notifier.Notify(app.productName, text);
        Trace(Format("merged a change made on disk: %zu conflicts%s%s", merge.conflicts,
                     merge.conflictCopy.empty() ? "" : ", theirs in ",
                     FileNameOf(merge.conflictCopy).c_str()));
    }

    void OfferSyncCopy(const std::string& name) {
        if (!sys::FileExists(app.dataDir + name) || !offeredCopies.insert(name).second) return;
        Trace("sync conflict copy " + name + " offered");
        RunPageScript(webhost::OfferMergeScript(name));
    }

    void Quit() {
        if (!quit) {
            ports.endLoop();  // before the panel exists there is nothing to write
            return;
        }
        if (quit->running()) return;
        if (ports.trace) Trace(Format("quitting after %d extractions", cache.extractions()));
        quit->Run();
    }
};

DesktopApp::DesktopApp(std::unique_ptr<Parts> parts) : p_(std::move(parts)) {}

DesktopApp::~DesktopApp() {
    Parts& p = *p_;
    if (p.hotkeys) p.hotkeys->EndCapture();
    p.settingsCapture.reset();
    p.settingsKeyboard.reset();
    p.ports.timers.Kill(kTrayHoverTimer);
    p.dataWatch.reset();
    p.jdb.SetMergeListener(nullptr);
    for (unsigned i = 0; i < kDelayTimerCount; ++i) p.ports.timers.Kill(kFirstDelayTimer + i);
}

std::unique_ptr<DesktopApp> DesktopApp::Create(DesktopPorts ports, shell::AppState& app,
                                               const launch::PathVariables& paths, bool showAtStart,
                                               int* exitCode) {
    *exitCode = 0;
    // Saves of earlier runs that were killed halfway leave temporary siblings; the writers are
    // gone, so they can go too.
    const std::string sep(1, sys::PathSeparator());
    const std::string oldCacheDir = app.dataDir + "cache" + sep;
    for (const std::string& dir :
         {app.dataDir, app.backupDir, oldCacheDir, oldCacheDir + "icon" + sep, app.cacheDir,
          app.cacheDir + "icon" + sep})
        RemoveStaleTemporaries(dir);
    sys::MakeDirectories(app.engineDataDir);  // failure is silent; the engine works without it

    const bool firstStart = !sys::FileExists(app.cfgPath);
    auto parts = std::make_unique<Parts>(std::move(ports), app, paths);
    Parts& p = *parts;
    p.firstStart = firstStart;
    // Earlier versions kept the caches in the data folder. The icons are made again on demand; what
    // search has learned is carried over once. The old folder is left as it is.
    if (!app.dataDir.empty() && app.cacheDir != oldCacheDir) p.usage.CopyFrom(oldCacheDir);
    p.jdb.SetBackupInterval(p.ports.backupIntervalMs);
    p.config.ReadMemoryCache();
    p.memoryCacheOn = p.config.config().MemoryCache == 1;
    if (p.memoryCacheOn) store::LoadMemoryCache(app.cacheDir, p.memory);
    p.Trace(Format("icons %d px, memory cache %s (%zu entries)", p.pixels,
                   p.memoryCacheOn ? "on" : "off", p.memory.size()));
    webhost::PrepareSkinFolder(app.dataDir + "skin");
    p.ConnectPanel();

    switch (p.panel.Create()) {
        case webhost::PanelWindow::CreateResult::Ok: break;
        case webhost::PanelWindow::CreateResult::EngineMissing: *exitCode = 1; return nullptr;
        case webhost::PanelWindow::CreateResult::ViewFailed: *exitCode = 0; return nullptr;
    }
    p.ConnectQuit();
    p.ConnectDataWatch();
    if (showAtStart) p.panel.TogglePanel(true);  // started by --show or --toggle
    return std::unique_ptr<DesktopApp>(new DesktopApp(std::move(parts)));
}

std::string DesktopApp::AnswerRequest(const std::string& text) {
    p_->Trace("request " + text.substr(0, 200));
    if (auto paths = import::ParseImportRequest(text)) {
        std::vector<import::DroppedEntry> entries;
        for (auto& path : *paths) entries.push_back(import::DroppedEntry::File(std::move(path)));
        Import(entries);
        return {};
    }
    return AnswerPanelRequest(text, p_->requests);
}

void DesktopApp::AnswerRequestLater(const std::string& text,
                                    platform::InstanceChannel::Reply reply) {
    if (std::optional<SearchQuestion> question = ParseSearchQuestion(text)) {
        p_->Trace("question " + text.substr(0, 200));
        return p_->Ask(*question, std::move(reply));
    }
    reply(AnswerRequest(text));
}

std::size_t DesktopApp::Import(const std::vector<import::DroppedEntry>& entries) {
    Parts& p = *p_;
    const double start = NowMs();
    const import::ImportContext ctx = p.ImportContextOf();
    const std::size_t added = import::ImportDroppedFiles(
        entries, ctx, [&p](const std::string& script) { p.RunPageScript(script); });
    if (p.ports.trace)
        p.Trace(Format("imported %zu of %zu dropped in %.1f ms", added, entries.size(),
                       NowMs() - start));
    return added;
}

void DesktopApp::Quit() {
    p_->Quit();
}

std::string DesktopApp::Caption(std::string_view key) const {
    return p_->Caption(key);
}

platform::WebView& DesktopApp::view() {
    return *p_->panel.view();
}

}  // namespace tovo::desktop
