#include "webhost/panel_window.h"

#include <algorithm>

#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/language.h"
#include "webhost/main_bridge.h"
#include "webhost/page_scripts.h"
#include "webhost/text_menu.h"

namespace tovo::webhost {

namespace {

// Read of a geometry key: the sentinel tells a missing key from any stored text.
constexpr std::string_view kMissing = "^_^";

std::optional<std::string> GeometryKey(const shell::ConfigSnapshot& snapshot,
                                       std::string_view key) {
    std::string v = snapshot.Read(key, kMissing);
    if (v == kMissing) return std::nullopt;
    return v;
}

platform::WindowRect ToWindow(const ScreenRect& r) {
    return {r.left, r.top, r.width, r.height};
}
ScreenRect ToScreen(const platform::WindowRect& r) {
    return {r.left, r.top, r.width, r.height};
}

platform::ScriptResult ToScript(const BridgeReply& reply) {
    switch (reply.kind) {
        case BridgeReply::Kind::Bool: return platform::ScriptResult::Bool(reply.boolean);
        case BridgeReply::Kind::Text: return platform::ScriptResult::Text(reply.text);
        case BridgeReply::Kind::None: break;
    }
    return platform::ScriptResult::Undefined();
}

// The resource server's context with the settings as they are now.
ResourceContext CurrentContext(const ResourceContext& base, const shell::Config& cfg) {
    ResourceContext ctx = base;
    ctx.debug = cfg.debug == 1;
    ctx.theme = cfg.theme;
    ctx.memoryCache = cfg.MemoryCache == 1;
    return ctx;
}

platform::WebResource ToWebResource(ResourceAnswer answer) {
    return platform::WebResource{std::move(answer.bytes), std::move(answer.mimeType)};
}

}  // namespace

PanelWindow::PanelWindow(PanelParts parts) : p_(std::move(parts)) {}

PanelWindow::~PanelWindow() {
    if (savePending_ && settled_ && !sliding_) SavePanelGeometry();
    if (watching_) p_.screen.StopWatchingPointer();
    for (unsigned id :
         {kSlideTimer, kEdgePollTimer, kEdgeDelayTimer, kCornerPollTimer, kSaveTimer, kSettleTimer})
        p_.timers.Kill(id);
}

PanelWindow::CreateResult PanelWindow::Create() {
    shell::AppState& app = p_.app;

    // Geometry from cfg.ini; a first start on a high-DPI screen scales and stores the zoom.
    shell::ConfigSnapshot snapshot = p_.config.file().Snapshot();
    platform::WindowRect screen = p_.window.PrimaryScreen();
    PanelGeometryInput in;
    in.top = GeometryKey(snapshot, "top");
    in.left = GeometryKey(snapshot, "left");
    in.height = GeometryKey(snapshot, "height");
    in.width = GeometryKey(snapshot, "width");
    // The place kept for this arrangement of monitors wins over the last place on any other.
    std::vector<ScreenRect> monitors;
    for (const auto& m : p_.window.Monitors()) monitors.push_back(ToScreen(m));
    if (auto text = GeometryKey(snapshot, LayoutGeometryKey(monitors))) {
        if (std::optional<ScreenRect> r = ParseLayoutGeometry(*text)) {
            in.left = std::to_string(r->left);
            in.top = std::to_string(r->top);
            in.width = std::to_string(r->width);
            in.height = std::to_string(r->height);
        }
    }
    in.dpi = app.dpi > 0 ? app.dpi : 96;
    in.engineZoomsByDpi = app.engineZoomsByDpi;
    in.screenWidth = screen.width;
    in.screenHeight = screen.height;
    PanelGeometry geometry = ComputePanelGeometry(in);
    if (geometry.zoomLevelToStore)
        p_.config.file().Write("zoomLevel", std::to_string(*geometry.zoomLevelToStore));
    p_.window.SetFrame(ToWindow(geometry.rect));
    saved_ = geometry.rect;

    p_.config.LoadAll();
    const shell::Config& cfg = p_.config.config();

    platform::WebEngineOptions options;
    options.dataDir = app.engineDataDir;
    options.cookieJarPath = app.engineDataDir + "cookies.dat";
    options.inspectorPath = app.exeDir + "front_end/inspector.html";
    std::string missing;
    if (!p_.engine.Initialize(options, &missing)) {
        std::string text = p_.language.Caption("tips.engineMissing", {{"file", missing}});
        p_.window.ShowNotice(text, p_.language.Caption("tips.engineMissingTitle"),
                             platform::NoticeIcon::Error);
        return CreateResult::EngineMissing;
    }
    view_ = p_.engine.CreateView(p_.window);
    if (!view_) {
        p_.window.ShowNotice(p_.language.Caption("tips.creatWinFail"), app.productName,
                             platform::NoticeIcon::Error);
        return CreateResult::ViewFailed;
    }
    view_->SetTransparent(true);
    // The native window exists from here on (its visual is chosen): a reload reaches the panel
    // only while this id is set.
    app.mainWindow = p_.window.NativeId();

    p_.window.SetResizable(cfg.lockPanelSize == 0);
    view_->SetNavigationToNewWindowEnabled(false);
    view_->SetMemoryCacheEnabled(true);
    view_->SetCspCheckEnabled(false);
    view_->SetZoomFactor(std::clamp(cfg.zoomLevel, 70, 600) / 100.0);
    view_->SetDeviceParameter("navigator.platform", "Linux");

    app.webReady = 1;
    ConfigureView();

    // Shown before the load begins: a view that appears while its first page is starting waits
    // about half a second longer for its first frame.
    if (cfg.hidePanelStart == 0) SetVisible(true);
    view_->LoadUrl(kPanelPageUrl);
    KeepOnScreen(true);
    saved_ = ToScreen(p_.window.Frame());
    if (cfg.edgeHide == 1) SlideOutToEdge();
    app.panelVisible = p_.window.IsVisible() ? 1 : 0;
    created_ = true;
    if (!sliding_) settled_ = true;
    return CreateResult::Ok;
}

void PanelWindow::ConfigureView() {
    MainBridge& bridge = p_.bridge;
    view_->BindFunction("sendMessage", 6, [&bridge](const std::vector<std::string>& a) {
        BridgeRequest r;
        r.type = a[0];
        r.action = a[1];
        for (size_t i = 0; i < 4; ++i) r.args[i] = a[i + 2];
        return ToScript(bridge.Handle(r));
    });
    if (p_.config.config().debug == 1) {
        view_->BindFunction("Debug", 5, [&bridge](const std::vector<std::string>& a) {
            return ToScript(bridge.HandleDebug(a[0], a[1]));
        });
    }

    platform::HostWindow& window = p_.window;
    const shell::LanguageStore& language = p_.language;
    platform::PageDialogHandlers dialogs;
    dialogs.alert = [&window](const std::string& text) {
        window.ShowNotice(text, "", platform::NoticeIcon::None);
    };
    dialogs.confirm = [&window](const std::string& text) { return window.AskYesNo(text, ""); };
    dialogs.prompt = [&window, &language](const std::string& text, const std::string& def) {
        return window.AskText(text, language.Caption("tips.pleaseEnter"), def);
    };
    view_->SetDialogHandlers(std::move(dialogs));

    view_->SetUrlBeginHandler(
        [this](const std::string& url) -> std::optional<platform::WebResource> {
            std::optional<ResourceAnswer> answer =
                ServeResource(url, CurrentContext(p_.resources, p_.config.config()));
            if (!answer) return std::nullopt;
            return ToWebResource(std::move(*answer));
        });
    // Icons still being made are answered when they are ready; the page keeps running.
    view_->SetDeferredUrlHandler(
        [this](const std::string& url,
               std::function<void(std::optional<platform::WebResource>)> done) {
            ResourceContext ctx = CurrentContext(p_.resources, p_.config.config());
            DeferredResource later;
            ctx.deferred = &later;
            std::optional<ResourceAnswer> answer = ServeResource(url, ctx);
            if (later) {
                later([done](std::optional<ResourceAnswer> late) {
                    if (!late) return done(std::nullopt);
                    done(ToWebResource(std::move(*late)));
                });
            } else if (answer) {
                done(ToWebResource(std::move(*answer)));
            } else {
                done(std::nullopt);
            }
            return true;
        });
}

void PanelWindow::KeepOnScreen(bool force) {
    if (sliding_ && !force) return;
    ScreenRect panel = ToScreen(p_.window.Frame());
    std::vector<ScreenRect> monitors;
    for (const auto& m : p_.window.Monitors()) monitors.push_back(ToScreen(m));
    std::optional<ScreenRect> monitor = NearestMonitor(panel, monitors);
    if (!monitor) return;
    if (std::optional<ScreenRect> moved = webhost::KeepOnScreen(panel, *monitor)) {
        p_.window.Move(moved->left, moved->top);
    }
}

void PanelWindow::OnInstanceRequest(const std::string& text) {
    if (shell::IsWinShowRequest(text)) TogglePanel(true);
}

void PanelWindow::SetVisible(bool visible) {
    if (visible) {
        dockedStrip_.reset();
        if (created_ && !sliding_) PlaceOnShow();
        p_.window.Show(true);
        if (view_) view_->SetFocus(true);
    } else {
        // A move or resize still waiting to be written is written before the panel goes.
        if (savePending_ && settled_ && !sliding_) SavePanelGeometry();
        p_.window.Hide();
    }
    p_.app.panelVisible = visible ? 1 : 0;
    if (view_ && created_) view_->RunScript(visible ? PanelShownScript() : PanelHiddenScript());
    if (p_.handlers.visibilityChanged) p_.handlers.visibilityChanged(visible);
}

void PanelWindow::TogglePanel(bool showOnly) {
    const shell::Config& cfg = p_.config.config();
    ToggleFacts facts;
    facts.visible = p_.window.IsVisible();
    facts.showOnly = showOnly;
    facts.edgeHide = cfg.edgeHide == 1;
    facts.followMouse = cfg.winFollowMouse == 1;
    facts.keepOnTop = cfg.winTop == 1;
    facts.sliding = sliding_;
    // The cover test walks the window stack: only ask it when the answer matters.
    facts.covered =
        facts.visible && !facts.keepOnTop && p_.handlers.covered && p_.handlers.covered();
    switch (DecideToggle(facts)) {
        case ToggleAction::Nothing: return;
        case ToggleAction::SlideIn:
            if (!SlideInFromEdge() && !p_.window.IsVisible()) SetVisible(true);
            return;
        case ToggleAction::SlideOut:
            if (!SlideOutToEdge() && !sliding_ && p_.window.IsVisible()) SetVisible(false);
            return;
        case ToggleAction::BringToFront:
            if (!p_.handlers.raise || !p_.handlers.raise()) {
                p_.window.Show(true);
                p_.window.SetTopmost(true);
                p_.window.SetTopmost(cfg.winTop == 1);
            }
            return;
        case ToggleAction::Raise: p_.window.Show(true); return;
        case ToggleAction::Show:
            showFromRequest_ = true;
            SetVisible(true);
            showFromRequest_ = false;
            return;
        case ToggleAction::Hide: SetVisible(false); return;
    }
}

bool PanelWindow::IsFullScreenActive() const {
    const bool dnd = p_.handlers.doNotDisturb && p_.handlers.doNotDisturb();
    return webhost::IsFullScreenActive(dnd, !dnd && p_.screen.FrontWindowFullScreen());
}

bool PanelWindow::TriggersQuiet() const {
    return p_.config.config().fullScreenMode == 1 && IsFullScreenActive();
}

void PanelWindow::TriggerToggle(bool showOnly) {
    if (!TriggersQuiet()) TogglePanel(showOnly);
}

ScreenRect PanelWindow::PrimaryRect() const {
    return ToScreen(p_.window.PrimaryScreen());
}

std::optional<ScreenPoint> PanelWindow::Cursor() const {
    std::optional<platform::PointerPosition> p = p_.screen.Pointer();
    if (!p) return std::nullopt;
    return ScreenPoint{p->x, p->y};
}

// The shown handler's placement: at the cursor when the panel follows the mouse, else at the
// saved geometry (on the cursor's monitor when a request showed it), always inside a monitor.
// A panel docked at an edge stays where its slide puts it.
void PanelWindow::PlaceOnShow() {
    const shell::Config& cfg = p_.config.config();
    std::vector<ScreenRect> monitors;
    for (const auto& m : p_.window.Monitors()) monitors.push_back(ToScreen(m));
    if (cfg.winFollowMouse == 1) {
        std::optional<ScreenPoint> cursor = Cursor();
        if (!cursor) return;
        ScreenRect frame = ToScreen(p_.window.Frame());
        ScreenRect area = MonitorAt(*cursor, monitors).value_or(PrimaryRect());
        ScreenRect place = FollowMousePlace(*cursor, frame, area);
        p_.window.Move(place.left, place.top);
        return;
    }
    if (cfg.edgeHide == 1) return;
    ScreenRect target = saved_;
    // The cursor can only move the panel to another monitor: with one, asking the X server where
    // the cursor is would hold the show back for nothing.
    if (showFromRequest_ && monitors.size() > 1) {
        if (std::optional<ScreenPoint> cursor = Cursor()) {
            if (auto moved = PlaceOnCursorMonitor(saved_, *cursor, monitors)) target = *moved;
        }
    }
    if (!(ToScreen(p_.window.Frame()) == target)) p_.window.SetFrame(ToWindow(target));
    KeepOnScreen(false);
}

void PanelWindow::RunSlide(std::vector<ScreenPoint> path, std::function<void()> done) {
    slidePath_ = std::move(path);
    slideIndex_ = 0;
    slideDone_ = std::move(done);
    // The first step at once, then one after each pause.
    if (slidePath_.size() > 1 &&
        p_.timers.Arm(kSlideTimer, kSlidePauseMs, [this] { SlideStep(); })) {
        SlideStep();
        return;
    }
    // No timers: the slide jumps to its end.
    while (slideIndex_ < slidePath_.size()) SlideStep();
    if (slidePath_.empty()) SlideStep();
}

void PanelWindow::SlideStep() {
    if (slideIndex_ < slidePath_.size()) {
        const ScreenPoint& at = slidePath_[slideIndex_++];
        p_.window.Move(at.x, at.y);
    }
    if (slideIndex_ < slidePath_.size()) return;
    p_.timers.Kill(kSlideTimer);
    auto done = std::move(slideDone_);
    slideDone_ = nullptr;
    if (done) done();
}

void PanelWindow::EndSlide() {
    sliding_ = false;
    // Moves the window system still reports for the slide must not be saved.
    if (p_.timers.Arm(kSettleTimer, kSettleDelayMs, [this] {
            p_.timers.Kill(kSettleTimer);
            settled_ = !sliding_;
        }))
        return;
    settled_ = true;
}

ScreenRect PanelWindow::PanelRect() const {
    if (dockedStrip_ && !p_.window.IsVisible()) return *dockedStrip_;
    return ToScreen(p_.window.Frame());
}

bool PanelWindow::SlideOutToEdge() {
    if (sliding_ || !view_) return false;
    ScreenRect panel = PanelRect();
    ScreenEdge edge = DockedEdge(panel, PrimaryRect());
    if (edge == ScreenEdge::None) return false;
    sliding_ = true;
    settled_ = false;
    p_.timers.Kill(kSaveTimer);
    savePending_ = false;
    RunSlide(SlideOutPath(panel, PrimaryRect(), edge), [this, panel] {
        if (p_.window.IsVisible()) SetVisible(false);
        // A window manager may keep part of a shown window on screen; hidden, the panel goes to
        // its strip, and the strip is where the edge poll looks whatever the window reports.
        ScreenRect strip = panel;
        strip.left = slidePath_.back().x;
        strip.top = slidePath_.back().y;
        p_.window.Move(strip.left, strip.top);
        dockedStrip_ = strip;
        EndSlide();
    });
    return true;
}

bool PanelWindow::SlideInFromEdge() {
    if (sliding_ || !view_ || p_.window.IsVisible()) return false;
    sliding_ = true;
    settled_ = false;
    ScreenRect panel = PanelRect();
    SetVisible(true);
    ScreenEdge edge = HiddenEdge(panel, PrimaryRect());
    RunSlide(SlideInPath(panel, PrimaryRect(), edge), [this] {
        saved_ = ToScreen(p_.window.Frame());
        EndSlide();
    });
    return true;
}

// The polls run on the pointer's moves where the desktop watches it away from the UI thread,
// else on a timer of their own.
bool PanelWindow::ArmPoll(unsigned timerId, bool armed) {
    bool& flag = timerId == kEdgePollTimer ? edgePoll_ : cornerPoll_;
    p_.timers.Kill(timerId);
    flag = false;
    if (!armed) {
        if (!edgePoll_ && !cornerPoll_ && watching_) {
            p_.screen.StopWatchingPointer();
            watching_ = false;
        }
        return true;
    }
    if (!watching_)
        watching_ = p_.screen.WatchPointer(kPollIntervalMs, [this] {
            if (edgePoll_) PollEdge();
            if (cornerPoll_) PollCorner();
        });
    if (!watching_) {
        auto poll = [this, timerId] { timerId == kEdgePollTimer ? PollEdge() : PollCorner(); };
        if (!p_.timers.Arm(timerId, kPollIntervalMs, poll)) return false;
    }
    flag = true;
    return true;
}

bool PanelWindow::SetEdgeDocking(bool docked) {
    if (!docked) {
        p_.timers.Kill(kEdgeDelayTimer);
        edgeRest_.reset();
        return ArmPoll(kEdgePollTimer, false);
    }
    if (!ArmPoll(kEdgePollTimer, true)) return false;
    PollEdge();
    SlideOutToEdge();
    return true;
}

bool PanelWindow::SetCornerPoll(bool armed) {
    if (!ArmPoll(kCornerPollTimer, armed)) return false;
    if (armed) PollCorner();
    return true;
}

void PanelWindow::PollEdge() {
    const shell::Config& cfg = p_.config.config();
    if (cfg.edgeHide != 1 || sliding_ || p_.window.IsVisible()) return;
    std::optional<ScreenPoint> cursor = Cursor();
    if (!cursor || !EdgeStripHit(*cursor, PanelRect(), PrimaryRect())) {
        if (cursor) TracePoll("edge", *cursor, "off");
        edgeRest_.reset();
        p_.timers.Kill(kEdgeDelayTimer);
        return;
    }
    if (TriggersQuiet()) {  // asked only on the strip: it reads the window in front
        TracePoll("edge", *cursor, "quiet");
        return;
    }
    if (cfg.edgeShowDelay < 1) {
        TracePoll("edge", *cursor, "show");
        SlideInFromEdge();
        return;
    }
    TracePoll("edge", *cursor, "rest");
    if (edgeRest_) return;  // a rest is being timed
    edgeRest_ = cursor;
    p_.timers.Arm(kEdgeDelayTimer, static_cast<unsigned>(cfg.edgeShowDelay), [this] {
        p_.timers.Kill(kEdgeDelayTimer);
        std::optional<ScreenPoint> before = edgeRest_;
        edgeRest_.reset();
        std::optional<ScreenPoint> now = Cursor();
        if (before && now && *before == *now) {
            if (!TriggersQuiet()) SlideInFromEdge();
            return;
        }
        PollEdge();  // moved: a rest starts again from where the pointer is now
    });
}

void PanelWindow::PollCorner() {
    if (p_.app.panelVisible == 1 || p_.window.IsVisible() || sliding_) return;
    std::optional<ScreenPoint> cursor = Cursor();
    if (!cursor) return;
    ScreenRect panel = ToScreen(p_.window.Frame());
    std::vector<ScreenRect> monitors;
    for (const auto& m : p_.window.Monitors()) monitors.push_back(ToScreen(m));
    std::optional<ScreenRect> monitor = NearestMonitor(panel, monitors);
    const bool hit = monitor && CornerHit(*cursor, panel, *monitor);
    TracePoll("corner", *cursor, hit ? "hit" : "miss");
    if (hit) TriggerToggle(true);
}

void PanelWindow::TracePoll(const char* poll, ScreenPoint at, const char* verdict) {
    if (!p_.handlers.pollTrace) return;
    std::string line =
        std::string(poll) + " " + std::to_string(at.x) + "," + std::to_string(at.y) + " " + verdict;
    if (line == lastPollTrace_) return;
    p_.handlers.pollTrace(line);
    lastPollTrace_ = std::move(line);
}

void PanelWindow::OnPointerLeft() {
    if (!p_.window.IsVisible()) return;
    const shell::Config& cfg = p_.config.config();
    LeaveFacts f;
    f.panel = ToScreen(p_.window.Frame());
    f.screen = PrimaryRect();
    std::vector<ScreenRect> monitors;
    for (const auto& m : p_.window.Monitors()) monitors.push_back(ToScreen(m));
    f.monitor = NearestMonitor(f.panel, monitors).value_or(f.screen);
    f.edgeHide = cfg.edgeHide == 1;
    f.cornerShow = cfg.deskCornerShow == 1;
    f.hideOnMouseOut = cfg.hidePanelMouseOut == 1;
    f.sliding = sliding_;
    switch (DecideMouseLeave(f)) {
        case LeaveAction::Nothing: return;
        case LeaveAction::SlideOut: SlideOutToEdge(); return;
        case LeaveAction::Hide: SetVisible(false); return;
    }
}

void PanelWindow::OnFocusLost() {
    if (p_.config.config().hidePanelKillFocus == 1 && !sliding_ && p_.window.IsVisible())
        SetVisible(false);
}

void PanelWindow::OnFrameChanged() {
    if (!created_ || !settled_ || sliding_ || !p_.window.IsVisible()) return;
    const shell::Config& cfg = p_.config.config();
    const ScreenRect now = ToScreen(p_.window.Frame());
    const bool moved = now.left != saved_.left || now.top != saved_.top;
    const bool resized = now.width != saved_.width || now.height != saved_.height;
    if (!((moved && cfg.lockPanelPosition == 0) || (resized && cfg.lockPanelSize == 0))) return;
    savePending_ = true;
    if (p_.timers.Arm(kSaveTimer, kSaveDelayMs, [this] {
            p_.timers.Kill(kSaveTimer);
            if (savePending_ && settled_ && !sliding_) SavePanelGeometry();
        }))
        return;
    SavePanelGeometry();
}

void PanelWindow::SavePanelGeometry() {
    savePending_ = false;
    ScreenRect now = ToScreen(p_.window.Frame());
    if (now.width <= 0 || now.height <= 0) return;
    saved_ = now;
    const shell::ConfigFile& file = p_.config.file();
    file.Write("top", std::to_string(now.top));
    file.Write("left", std::to_string(now.left));
    file.Write("height", std::to_string(now.height));
    file.Write("width", std::to_string(now.width));
    std::vector<ScreenRect> monitors;
    for (const auto& m : p_.window.Monitors()) monitors.push_back(ToScreen(m));
    file.Write(LayoutGeometryKey(monitors), FormatLayoutGeometry(now));
}

void PanelWindow::Hide() {
    SetVisible(false);
}

void PanelWindow::HideAfterRun(std::string_view mode) {
    const shell::Config& cfg = p_.config.config();
    switch (
        DecideHideAfterRun(mode, p_.window.IsVisible(), cfg.edgeHide == 1, cfg.hidePanelRun == 1)) {
        case AfterRunAction::Nothing: return;
        case AfterRunAction::Toggle: TogglePanel(false); return;
        case AfterRunAction::Hide: SetVisible(false); return;
    }
}

bool PanelWindow::StartMove() {
    if (p_.config.config().lockPanelPosition == 1) return false;
    // The page gets its answer at once; the panel is put back on its monitor when the drag ends.
    return p_.window.BeginMoveDrag([this] { KeepOnScreen(false); });
}

void PanelWindow::Quit(bool ask) {
    if (ask) {
        // The close button: hides when the user asked for that, else asks; "No" hides too.
        if (p_.config.config().notExitClose == 1) {
            SetVisible(false);
            return;
        }
        const std::string text =
            p_.language.Caption("tips.exitBtn", {{"name", p_.app.productName}});
        if (!p_.window.AskYesNo(text, "")) {
            SetVisible(false);
            return;
        }
    }
    if (p_.handlers.quit) p_.handlers.quit();
}

void PanelWindow::OpenSettings() {
    if (p_.handlers.openSettings) p_.handlers.openSettings();
}

void PanelWindow::ShowTextMenu() {
    if (!view_) return;
    platform::WebView* view = view_.get();
    p_.menus.ShowAtPointer(p_.window, TextMenuEntries(p_.language),
                           [view](int command) { RunTextMenuCommand(*view, command); });
}

void PanelWindow::ReloadPage() {
    if (view_) view_->Reload();
}

void PanelWindow::ShowDeveloperTools() {
    if (view_) view_->ShowDevTools();
}

}  // namespace tovo::webhost
