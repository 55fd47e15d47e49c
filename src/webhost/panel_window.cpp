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

std::string EngineMissingText(const std::string& component) {
    return "同目录下无法找到DLL文件:\"" + component + "\".请与作者联系.";
}

PanelWindow::PanelWindow(PanelParts parts) : p_(std::move(parts)) {}

PanelWindow::~PanelWindow() = default;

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
    in.dpi = app.dpi > 0 ? app.dpi : 96;
    in.screenWidth = screen.width;
    in.screenHeight = screen.height;
    PanelGeometry geometry = ComputePanelGeometry(in);
    if (geometry.zoomLevelToStore)
        p_.config.file().Write("zoomLevel", std::to_string(*geometry.zoomLevelToStore));
    p_.window.SetFrame(ToWindow(geometry.rect));

    p_.config.LoadAll();
    const shell::Config& cfg = p_.config.config();

    platform::WebEngineOptions options;
    options.dataDir = app.engineDataDir;
    options.cookieJarPath = app.engineDataDir + "cookies.dat";
    options.inspectorPath = app.exeDir + "front_end/inspector.html";
    std::string missing;
    if (!p_.engine.Initialize(options, &missing)) {
        p_.window.ShowNotice(EngineMissingText(missing), kEngineMissingCaption,
                             platform::NoticeIcon::Error);
        return CreateResult::EngineMissing;
    }
    view_ = p_.engine.CreateView(p_.window);
    if (!view_) {
        std::string text = p_.language.Caption("tips.creatWinFail");
        if (text.empty()) text = "窗口创建失败";
        p_.window.ShowNotice(text, app.productName, platform::NoticeIcon::Error);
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

    view_->LoadUrl(kPanelPageUrl);
    if (cfg.hidePanelStart == 0) SetVisible(true);
    KeepOnScreen(true);
    app.panelVisible = p_.window.IsVisible() ? 1 : 0;
    created_ = true;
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
        std::string title = language.Caption("tips.pleaseEnter");
        if (title.empty()) title = "请输入：";
        return window.AskText(text, title, def);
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
        p_.window.Show(true);
        if (view_) view_->SetFocus(true);
    } else {
        p_.window.Hide();
    }
    p_.app.panelVisible = visible ? 1 : 0;
    if (view_ && created_) view_->RunScript(visible ? PanelShownScript() : PanelHiddenScript());
    if (visibilityObserver_) visibilityObserver_(visible);
    if (visibilityListener_) visibilityListener_(visible);
}

void PanelWindow::TogglePanel(bool showOnly) {
    const bool visible = p_.window.IsVisible();
    const bool coveredAndLoose =
        visible && p_.config.config().winTop == 0 && covered_ && covered_();
    if (coveredAndLoose || (visible && showOnly)) {
        // Bring it to the front without hiding it.
        if (raise_) {
            raise_();
        } else {
            p_.window.Show(true);
            p_.window.SetTopmost(true);
            p_.window.SetTopmost(p_.config.config().winTop == 1);
        }
        return;
    }
    SetVisible(!visible);
}

void PanelWindow::Hide() {
    SetVisible(false);
}

void PanelWindow::HideAfterRun(std::string_view mode) {
    // The full visibility rules come with the panel behaviour; the basic rule: hide after a run
    // when the setting asks for it and the run mode does not say "noHide".
    if (p_.config.config().hidePanelRun == 1 && mode.find("noHide") == std::string_view::npos)
        SetVisible(false);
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
        std::string text = p_.language.Caption("tips.exitBtn", {{"name", p_.app.productName}});
        if (text.empty()) text = "确定退出？";
        if (!p_.window.AskYesNo(text, "")) {
            SetVisible(false);
            return;
        }
    }
    if (p_.quit) p_.quit();
}

void PanelWindow::OpenSettings() {
    if (openSettings_) openSettings_();
}

void PanelWindow::ShowTextMenu() {
    if (!menus_ || !view_) return;
    platform::WebView* view = view_.get();
    menus_->ShowAtPointer(p_.window, TextMenuEntries(p_.language),
                          [view](int command) { RunTextMenuCommand(*view, command); });
}

void PanelWindow::ReloadPage() {
    if (view_) view_->Reload();
}

void PanelWindow::ShowDeveloperTools() {
    if (view_) view_->ShowDevTools();
}

}  // namespace tovo::webhost
