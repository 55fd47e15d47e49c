// The launcher panel's creation handler and panel operations against recording window and engine
// doubles, with the real configuration store, language packs and bridge.
#include "webhost/panel_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "support/fake_settings_port.h"
#include "support/fake_web_window.h"
#include "support/temp_dir.h"
#include "webhost/main_bridge.h"

namespace tovo::webhost {
namespace {

class RecordingWindow : public platform::HostWindow {
public:
    platform::WindowRect frame;
    std::vector<platform::WindowRect> monitors{{0, 0, 1920, 1080}};
    bool visible = false, resizable = false, activated = false, dragOk = true;
    int moves = 0;
    std::vector<std::string> notices;  // "caption|text"
    bool yes = true;

    void SetFrame(const platform::WindowRect& r) override { frame = r; }
    void Move(int l, int t) override {
        frame.left = l;
        frame.top = t;
        ++moves;
    }
    platform::WindowRect Frame() const override { return frame; }
    std::vector<platform::WindowRect> Monitors() const override { return monitors; }
    platform::WindowRect PrimaryScreen() const override { return monitors.front(); }
    void Show(bool activate) override {
        visible = true;
        activated = activate;
    }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    void SetResizable(bool r) override { resizable = r; }
    void SetTopmost(bool) override {}
    std::function<void()> dragEnded;
    bool BeginMoveDrag(std::function<void()> ended) override {
        if (dragOk) dragEnded = std::move(ended);
        return dragOk;
    }
    bool SupportsTransparency() const override { return false; }
    bool SetTransparent(bool) override { return false; }
    unsigned long NativeId() const override { return 42; }
    void ShowNotice(const std::string& text, const std::string& caption,
                    platform::NoticeIcon) override {
        notices.push_back(caption + "|" + text);
    }
    void SetCloseHandler(std::function<void()>) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return yes; }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return std::nullopt;
    }
};

class RecordingView : public platform::WebView {
public:
    std::map<std::string, platform::BoundFunction> bound;
    std::vector<std::string> loaded, scripts;
    double zoom = 0;
    std::string platformValue;
    platform::UrlBeginHandler urlHandler;
    bool focused = false;

    bool SetTransparent(bool) override { return false; }
    void Resize(int, int) override {}
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void SetFocus(bool f) override { focused = f; }
    void SetNavigationToNewWindowEnabled(bool) override {}
    void SetMemoryCacheEnabled(bool) override {}
    bool SetCspCheckEnabled(bool) override { return false; }
    bool SetDeviceParameter(std::string_view n, std::string_view v) override {
        if (n == "navigator.platform") platformValue = v;
        return true;
    }
    void SetZoomFactor(double f) override { zoom = f; }
    void LoadUrl(std::string_view u) override { loaded.emplace_back(u); }
    void Reload() override { ++reloads; }
    void SetUrlBeginHandler(platform::UrlBeginHandler h) override { urlHandler = std::move(h); }
    void SetDialogHandlers(platform::PageDialogHandlers) override {}
    bool BindFunctionImpl(std::string_view n, int, platform::BoundFunction f) override {
        bound[std::string(n)] = std::move(f);
        return true;
    }
    void RunScript(std::string_view s) override { scripts.emplace_back(s); }
    void EvaluateToString(std::string_view,
                          std::function<void(std::optional<std::string>)>) override {}
    int devTools = 0, reloads = 0;
    bool ShowDevTools() override {
        ++devTools;
        return true;
    }
    void RunEditorCommand(platform::EditorCommand) override {}
    void SetLoadFinishedHandler(std::function<void(const std::string&)>) override {}
};

class RecordingEngine : public platform::WebEngine {
public:
    bool start = true, makeView = true;
    RecordingView* view = nullptr;
    bool Initialize(const platform::WebEngineOptions&, std::string* missing) override {
        if (!start && missing) *missing = "libtovo-webext.so";
        return start;
    }
    bool IsInitialized() const override { return start; }
    std::unique_ptr<platform::WebView> CreateView(platform::HostWindow&) override {
        if (!makeView) return nullptr;
        auto v = std::make_unique<RecordingView>();
        view = v.get();
        return v;
    }
};

ScreenRect ToScreenRect(const platform::WindowRect& r) {
    return {r.left, r.top, r.width, r.height};
}

class FakeScreen : public platform::ScreenPort {
public:
    std::optional<platform::PointerPosition> pointer;
    bool fullScreen = false;
    int fullScreenAsks = 0;
    std::optional<platform::PointerPosition> Pointer() const override { return pointer; }
    bool FrontWindowFullScreen() const override {
        ++const_cast<FakeScreen*>(this)->fullScreenAsks;
        return fullScreen;
    }
};

class PanelWindowTest : public ::testing::Test {
protected:
    void WriteCfg(const std::string& text) {
        std::ofstream(dir.path() + "cfg.ini", std::ios::binary) << "[cfg]\n" << text;
    }
    PanelWindow::CreateResult Create(int dpi = 96) {
        app.version = "1.2.2";
        app.productName = "Tovo";
        app.dataDir = app.exeDir = dir.path();
        app.cfgPath = dir.path() + "cfg.ini";
        app.dbPath = dir.path() + "JDB.json";
        app.engineDataDir = dir.path() + "engine/";
        app.dpi = dpi;
        language.Select(1, "zh-CN");  // the boxes' texts come from the pack
        config = std::make_unique<shell::ConfigStore>(app, port, port, language);
        MainBridgeServices s;
        s.app = &app;
        s.config = &config->config();
        bridge = std::make_unique<MainBridge>(s);
        PanelHandlers handlers;
        handlers.quit = [this] { ++quits; };
        handlers.doNotDisturb = [this] { return dnd; };
        handlers.covered = [this] { return covered; };
        handlers.visibilityChanged = [this](bool v) { seen.push_back(v); };
        panel = std::make_unique<PanelWindow>(PanelParts{app, *config, language, window, engine,
                                                         *bridge, timers, screen, menus,
                                                         ResourceContext{}, std::move(handlers)});
        bridge->services().panel = panel.get();
        bridge->services().developer = panel.get();
        return panel->Create();
    }
    std::string Cfg() {
        std::ifstream f(dir.path() + "cfg.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    test::TempDir dir;
    test::FakeTimerPort timers;  // outlive the panel, which stops its timers when it goes
    FakeScreen screen;
    test::FakePopupMenus menus;
    // What the desktop answers the panel, and what it was told.
    bool dnd = false;
    bool covered = false;
    std::vector<bool> seen;
    shell::AppState app;
    test::FakeSettingsPort port;
    shell::LanguageStore language;
    RecordingWindow window;
    RecordingEngine engine;
    std::unique_ptr<shell::ConfigStore> config;
    std::unique_ptr<MainBridge> bridge;
    std::unique_ptr<PanelWindow> panel;
    int quits = 0;
};

TEST_F(PanelWindowTest, FirstStartConfiguresAndShowsThePanel) {
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    EXPECT_EQ(window.frame.left, 665);
    EXPECT_EQ(window.frame.top, 270);
    EXPECT_EQ(window.frame.width, 590);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.activated);
    EXPECT_TRUE(window.resizable);
    EXPECT_EQ(app.webReady, 1);
    EXPECT_EQ(app.panelVisible, 1);
    EXPECT_EQ(app.mainWindow, 42u);
    RecordingView& v = *engine.view;
    EXPECT_EQ(v.loaded, std::vector<std::string>{"file:///tova:Index.html"});
    EXPECT_DOUBLE_EQ(v.zoom, 1.0);
    EXPECT_EQ(v.platformValue, "Linux");
    EXPECT_EQ(v.bound.count("sendMessage"), 1u);
    EXPECT_EQ(v.bound.count("Debug"), 0u);  // only with debug 1
    EXPECT_EQ(Cfg().find("zoomLevel"), std::string::npos);

    // The bound function reaches the bridge with the page's texts.
    platform::ScriptResult r = v.bound["sendMessage"](
        {"loadCfg", "getVersion", "undefined", "undefined", "undefined", "undefined"});
    EXPECT_EQ(r.kind, platform::ScriptResult::Kind::Text);
    EXPECT_EQ(r.text, "1.2.2");
    r = v.bound["sendMessage"]({"no", "such", "undefined", "undefined", "undefined", "undefined"});
    EXPECT_EQ(r.kind, platform::ScriptResult::Kind::Undefined);
    // Pages are served from the bundle through the resource server.
    auto page = v.urlHandler("file:///tova:Index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->bytes.find("Tova Main"), std::string::npos);
    EXPECT_FALSE(v.urlHandler("file:///etc/passwd").has_value());
}

TEST_F(PanelWindowTest, HighDpiFirstStartStoresZoomAndScales) {
    ASSERT_EQ(Create(144), PanelWindow::CreateResult::Ok);
    EXPECT_EQ(window.frame.width, 885);
    EXPECT_EQ(window.frame.height, 810);
    EXPECT_NE(Cfg().find("zoomLevel=150"), std::string::npos);
    EXPECT_DOUBLE_EQ(engine.view->zoom, 1.5);  // the stored level is what the load applies
}

TEST_F(PanelWindowTest, SavedSettingsApply) {
    WriteCfg(
        "height=540\nleft=1800\ntop=10\nwidth=590\nhidePanelStart=1\nlockPanelSize=1\ndebug="
        "1\nzoomLevel=50\n");
    ASSERT_EQ(Create(144), PanelWindow::CreateResult::Ok);
    EXPECT_EQ(Cfg().find("zoomLevel=150"), std::string::npos);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(app.panelVisible, 0);
    EXPECT_FALSE(window.resizable);
    EXPECT_EQ(window.frame.left, 1330);  // pulled back onto the monitor
    EXPECT_DOUBLE_EQ(engine.view->zoom, 0.7);
    RecordingView& v = *engine.view;
    ASSERT_EQ(v.bound.count("Debug"), 1u);
    v.bound["Debug"]({"debug", "6001", "undefined", "undefined", "undefined"});
    v.bound["Debug"]({"debug", "6002", "undefined", "undefined", "undefined"});
    EXPECT_EQ(v.reloads, 1);
    EXPECT_EQ(v.devTools, 1);
    EXPECT_EQ(v.bound["Debug"]({"other", "6001", "", "", ""}).kind,
              platform::ScriptResult::Kind::Bool);
}

TEST_F(PanelWindowTest, EngineFailuresEndTheStartWithTheirBoxes) {
    engine.start = false;
    EXPECT_EQ(Create(), PanelWindow::CreateResult::EngineMissing);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0],
              "DLL ERROR|同目录下无法找到DLL文件:\"libtovo-webext.so\".请与作者联系.");

    window.notices.clear();
    RecordingEngine noView;
    noView.makeView = false;
    PanelWindow other(PanelParts{app,
                                 *config,
                                 language,
                                 window,
                                 noView,
                                 *bridge,
                                 timers,
                                 screen,
                                 menus,
                                 ResourceContext{},
                                 {}});
    EXPECT_EQ(other.Create(), PanelWindow::CreateResult::ViewFailed);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0], "Tovo|窗口创建失败");
}

TEST_F(PanelWindowTest, CloseButtonOnlyHidesWhenTheSettingSaysSo) {
    WriteCfg("notExitClose=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    window.yes = true;
    panel->SetVisible(true);
    panel->Quit(true);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(quits, 0);
}

TEST_F(PanelWindowTest, ShowRequestsAndPanelOperations) {
    WriteCfg("hidePanelStart=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    RecordingView& v = *engine.view;
    panel->OnInstanceRequest("@Tova-IPC:Other");
    EXPECT_FALSE(window.visible);
    panel->OnInstanceRequest("@Tova-IPC:WinShow");
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(v.focused);
    EXPECT_EQ(v.scripts.back(), "javascript:Fn.winEvent.show();");

    EXPECT_EQ(bridge->Handle("button", "1002").kind, BridgeReply::Kind::Bool);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(v.scripts.back(), "javascript:Fn.winEvent.hide();");

    window.yes = false;
    panel->SetVisible(true);
    panel->Quit(true);  // the close button, not confirmed: the panel hides, the program stays
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(window.visible);
    panel->Quit(false);
    EXPECT_EQ(quits, 1);

    // A drag that ends beyond the monitor's right edge is pulled back when it ends.
    EXPECT_TRUE(panel->StartMove());
    window.frame.left = 1700;
    ASSERT_TRUE(window.dragEnded);
    window.dragEnded();
    EXPECT_EQ(window.frame.left, 1920 - 590);

    window.dragOk = false;
    EXPECT_FALSE(panel->StartMove());
}

TEST_F(PanelWindowTest, LockedPositionRefusesMoves) {
    WriteCfg("lockPanelPosition=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    EXPECT_EQ(bridge->Handle("resize", "move"), BridgeReply::Bool(false));
}

}  // namespace
}  // namespace tovo::webhost

namespace tovo::webhost {
namespace {

TEST_F(PanelWindowTest, TogglePanel) {
    WriteCfg("hidePanelStart=1\nwinTop=0\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    seen.clear();

    panel->TogglePanel(false);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(engine.view->scripts.back(), "javascript:Fn.winEvent.show();");
    panel->TogglePanel(true);  // show only: stays
    EXPECT_TRUE(window.visible);
    covered = true;  // not kept on top and covered: comes to the front instead of hiding
    panel->TogglePanel(false);
    EXPECT_TRUE(window.visible);
    covered = false;
    panel->TogglePanel(false);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(app.panelVisible, 0);
    EXPECT_EQ(engine.view->scripts.back(), "javascript:Fn.winEvent.hide();");
    panel->TogglePanel(true);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace tovo::webhost

namespace tovo::webhost {
namespace {

class PanelBehaviourTest : public PanelWindowTest {
protected:
    // Runs a slide to its end as the timers would.
    int FinishSlide() {
        int steps = 0;
        while (timers.Fire(PanelWindow::kSlideTimer)) ++steps;
        timers.Fire(PanelWindow::kSettleTimer);
        return steps;
    }
    void MoveTo(int left, int top) {
        window.frame.left = left;
        window.frame.top = top;
        panel->OnFrameChanged();
    }
    std::string Key(const std::string& key) { return config->file().Read(key, "absent"); }
};

TEST_F(PanelBehaviourTest, MovesAndResizesAreSavedUnlessLocked) {
    WriteCfg("left=100\ntop=100\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    EXPECT_EQ(Key("height"), "absent");  // opening where it was saved writes nothing
    MoveTo(300, 200);
    EXPECT_EQ(Key("left"), "100");  // written once the panel stays put
    ASSERT_TRUE(timers.Fire(PanelWindow::kSaveTimer));
    EXPECT_EQ(Key("left"), "300");
    EXPECT_EQ(Key("top"), "200");
    EXPECT_EQ(Key("width"), "590");
    EXPECT_EQ(Key("height"), "540");
    EXPECT_EQ(panel->savedGeometry(), (ScreenRect{300, 200, 590, 540}));

    // A move still waiting is written when the panel hides, and when the program ends.
    MoveTo(310, 210);
    panel->Hide();
    EXPECT_EQ(Key("left"), "310");
    panel->TogglePanel(false);
    EXPECT_EQ(window.frame.left, 310);  // opens at the saved place
    MoveTo(320, 220);
    panel.reset();
    EXPECT_EQ(Key("left"), "320");
}

TEST_F(PanelBehaviourTest, LockedGeometryIsNotSaved) {
    WriteCfg("left=100\ntop=100\nlockPanelPosition=1\nlockPanelSize=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    MoveTo(300, 200);
    window.frame.width = 700;
    panel->OnFrameChanged();
    EXPECT_FALSE(timers.Fire(PanelWindow::kSaveTimer));
    panel.reset();
    EXPECT_EQ(Key("left"), "100");
    EXPECT_EQ(Key("width"), "absent");
}

TEST_F(PanelBehaviourTest, BadSavedGeometryOpensInsideAMonitor) {
    // Two monitors side by side; saved values that lie off every monitor or make no window.
    struct Case {
        const char* name;
        std::string cfg;
        ScreenRect expected;
    } cases[] = {
        {"beyond the second monitor", "left=5000\ntop=3000\n", {2610, 484, 590, 540}},
        {"left of the first", "left=-2000\ntop=100\n", {0, 100, 590, 540}},
        {"on an unplugged third monitor",
         "left=3400\ntop=100\nwidth=590\nheight=540\n",
         {2610, 100, 590, 540}},
        {"zero and negative size", "left=10\ntop=10\nwidth=0\nheight=-5\n", {10, 10, 590, 540}},
        {"not numbers", "left=abc\ntop=\nwidth=x\nheight=-0\n", {0, 0, 590, 540}},
        {"larger than the monitor",
         "left=50\ntop=50\nwidth=3000\nheight=2000\n",
         {0, 0, 3000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
        window.frame = {};
        WriteCfg(c.cfg);
        ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
        EXPECT_EQ(ToScreenRect(window.frame), c.expected);
        panel.reset();
    }
}

TEST_F(PanelBehaviourTest, EdgeDockingSlidesOutAndRestOnTheStripBringsItBack) {
    WriteCfg("left=100\ntop=0\nedgeHide=1\nedgeShowDelay=100\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    // Started docked: it slides out at once, in 50-pixel steps.
    EXPECT_TRUE(panel->sliding());
    panel->TogglePanel(false);     // dropped during the slide
    EXPECT_EQ(FinishSlide(), 11);  // 12 places, the first at once
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.frame.top, 4 - 540);
    EXPECT_EQ(Key("top"), "0");  // slides are never saved

    ASSERT_TRUE(panel->SetEdgeDocking(true));  // applying again slides the hidden panel again
    FinishSlide();
    EXPECT_EQ(window.frame.top, 4 - 540);
    screen.pointer = platform::PointerPosition{300, 2};
    timers.Fire(PanelWindow::kEdgePollTimer);
    EXPECT_FALSE(window.visible);                        // the rest is being timed
    screen.pointer = platform::PointerPosition{301, 2};  // moved: no
    timers.Fire(PanelWindow::kEdgeDelayTimer);
    EXPECT_FALSE(window.visible);
    timers.Fire(PanelWindow::kEdgePollTimer);
    timers.Fire(PanelWindow::kEdgeDelayTimer);  // rested
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(FinishSlide(), 10);
    EXPECT_EQ(window.frame.top, 0);
    EXPECT_EQ(panel->savedGeometry().top, 0);

    // The pointer leaving slides it out again; a run does the same through a toggle.
    panel->OnPointerLeft();
    FinishSlide();
    EXPECT_FALSE(window.visible);
    panel->TogglePanel(true);
    FinishSlide();
    EXPECT_TRUE(window.visible);
    config->config().hidePanelRun = 1;
    panel->HideAfterRun("null|NoHide");
    EXPECT_FALSE(panel->sliding());
    panel->HideAfterRun("null");
    panel->HideAfterRun("null");  // the second call of the same run finds the slide running
    FinishSlide();
    EXPECT_FALSE(window.visible);

    // A full-screen window in front: the strip does nothing.
    screen.fullScreen = true;
    screen.pointer = platform::PointerPosition{300, 0};
    timers.Fire(PanelWindow::kEdgePollTimer);
    EXPECT_FALSE(timers.armed.count(PanelWindow::kEdgeDelayTimer));
    EXPECT_FALSE(window.visible);

    // Switched off: the poll goes at once.
    EXPECT_TRUE(panel->SetEdgeDocking(false));
    EXPECT_FALSE(timers.armed.count(PanelWindow::kEdgePollTimer));
}

TEST_F(PanelBehaviourTest, UndockedPanelWithEdgeDockingHidesNormally) {
    WriteCfg("left=100\ntop=100\nedgeHide=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    EXPECT_FALSE(panel->sliding());
    EXPECT_TRUE(window.visible);
    panel->OnPointerLeft();
    EXPECT_TRUE(window.visible);
    panel->TogglePanel(false);
    EXPECT_FALSE(window.visible);
}

TEST_F(PanelBehaviourTest, FullScreenAndDoNotDisturbQuietTheTriggers) {
    WriteCfg("hidePanelStart=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    screen.fullScreen = true;
    panel->TriggerToggle(false);
    EXPECT_FALSE(window.visible);
    screen.fullScreen = false;
    dnd = true;
    panel->TriggerToggle(false);
    EXPECT_FALSE(window.visible);
    panel->TogglePanel(false);  // the tray and requests are not triggers
    EXPECT_TRUE(window.visible);
    panel->Hide();
    config->config().fullScreenMode = 0;  // the rule acts only with fullScreenMode on
    screen.fullScreen = true;
    panel->TriggerToggle(false);
    EXPECT_TRUE(window.visible);
}

TEST_F(PanelBehaviourTest, CornerShowsAndLeavingHides) {
    WriteCfg("left=1330\ntop=540\ndeskCornerShow=1\nhidePanelStart=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    ASSERT_TRUE(panel->SetCornerPoll(true));
    screen.pointer = platform::PointerPosition{0, 0};  // the wrong corner
    timers.Fire(PanelWindow::kCornerPollTimer);
    EXPECT_FALSE(window.visible);
    screen.pointer = platform::PointerPosition{1919, 1079};
    timers.Fire(PanelWindow::kCornerPollTimer);
    EXPECT_TRUE(window.visible);
    panel->OnPointerLeft();
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(panel->SetCornerPoll(false));
    EXPECT_FALSE(timers.armed.count(PanelWindow::kCornerPollTimer));
}

TEST_F(PanelBehaviourTest, MouseOutFocusLossAndFollowMouse) {
    WriteCfg("left=100\ntop=100\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    panel->OnPointerLeft();
    panel->OnFocusLost();
    EXPECT_TRUE(window.visible);  // both options off
    config->config().hidePanelMouseOut = 1;
    panel->OnPointerLeft();
    EXPECT_FALSE(window.visible);
    panel->TogglePanel(false);
    config->config().hidePanelKillFocus = 1;
    panel->OnFocusLost();
    EXPECT_FALSE(window.visible);

    config->config().winFollowMouse = 1;
    screen.pointer = platform::PointerPosition{5, 5};
    panel->TogglePanel(false);
    EXPECT_EQ(ToScreenRect(window.frame), (ScreenRect{0, 0, 590, 540}));
    panel->Hide();
    screen.pointer = platform::PointerPosition{1000, 600};
    panel->TogglePanel(false);
    EXPECT_EQ(ToScreenRect(window.frame), (ScreenRect{705, 330, 590, 540}));
}

TEST_F(PanelBehaviourTest, RequestedShowComesToTheCursorsMonitor) {
    window.monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    WriteCfg("left=100\ntop=100\nhidePanelStart=1\n");
    ASSERT_EQ(Create(), PanelWindow::CreateResult::Ok);
    screen.pointer = platform::PointerPosition{2500, 500};
    panel->TogglePanel(false);
    EXPECT_EQ(ToScreenRect(window.frame), (ScreenRect{2020, 100, 590, 540}));
    panel->Hide();
    screen.pointer = platform::PointerPosition{500, 500};
    panel->TogglePanel(false);
    EXPECT_EQ(ToScreenRect(window.frame), (ScreenRect{100, 100, 590, 540}));
}

}  // namespace
}  // namespace tovo::webhost

namespace tovo::webhost {
namespace {

TEST_F(PanelBehaviourTest, EachMonitorLayoutKeepsItsPlace) {
    const std::vector<platform::WindowRect> laptop{{0, 0, 1920, 1080}};
    const std::vector<platform::WindowRect> docked{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    auto startWith = [&](const std::vector<platform::WindowRect>& monitors) {
        panel.reset();
        window.monitors = monitors;
        EXPECT_EQ(Create(), PanelWindow::CreateResult::Ok);
        return ToScreenRect(window.frame);
    };
    startWith(laptop);
    MoveTo(300, 200);
    timers.Fire(PanelWindow::kSaveTimer);
    // A layout never seen opens at the last place saved anywhere.
    EXPECT_EQ(startWith(docked), (ScreenRect{300, 200, 590, 540}));
    MoveTo(2500, 100);
    timers.Fire(PanelWindow::kSaveTimer);
    EXPECT_EQ(Key("left"), "2500");
    EXPECT_EQ(startWith(laptop), (ScreenRect{300, 200, 590, 540}));
    EXPECT_EQ(startWith(docked), (ScreenRect{2500, 100, 590, 540}));
}

}  // namespace
}  // namespace tovo::webhost
