// The settings window against recording window, engine and menu doubles, with the real
// configuration store and language packs; and the panel's own menu and close button.
#include "webhost/settings_window.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "support/fake_desktop_ports.h"
#include "support/fake_host_services.h"
#include "support/fake_settings_port.h"
#include "support/fake_web_window.h"
#include "support/temp_dir.h"
#include "webhost/main_bridge.h"
#include "webhost/panel_window.h"

namespace tovo::webhost {
namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    void Make(const std::string& cfg = "", int dpi = 96) {
        std::ofstream(dir.path() + "cfg.ini", std::ios::binary) << "[cfg]\n" << cfg;
        app.version = "1.2.2";
        app.productName = "Tovo";
        app.dataDir = app.exeDir = dir.path();
        app.cfgPath = dir.path() + "cfg.ini";
        app.dpi = dpi;
        config = std::make_unique<shell::ConfigStore>(app, port, port, language);
        config->LoadAll();
        SettingsWindowParts parts(app, *config, language, engine);
        parts.makeWindow = [this]() -> std::unique_ptr<platform::HostWindow> {
            ++windowsMade;
            auto w = std::make_unique<test::FakeHostWindow>();
            w->id = 0x5000 + windowsMade;
            window = w.get();
            return w;
        };
        parts.post = [this](std::function<void()> task) { posted.push_back(std::move(task)); };
        parts.menus = &menus;
        parts.launch = &launch;
        parts.scheduleReload = [this] { ++reloads; };
        parts.keyCapture = [this](bool on) { captures.push_back(on); };
        settings = std::make_unique<SettingsWindow>(std::move(parts));
    }
    void RunPosted() {
        auto tasks = std::move(posted);
        posted.clear();
        for (auto& t : tasks) t();
    }

    test::TempDir dir;
    shell::AppState app;
    test::FakeSettingsPort port;
    shell::LanguageStore language;
    test::FakeWebEngine engine;
    test::FakePopupMenus menus;
    test::FakeLaunch launch;
    std::unique_ptr<shell::ConfigStore> config;
    std::unique_ptr<SettingsWindow> settings;
    test::FakeHostWindow* window = nullptr;
    int windowsMade = 0, reloads = 0;
    std::vector<bool> captures;
    std::vector<std::function<void()>> posted;
};

TEST_F(SettingsWindowTest, OpensCentredScaledAboveWithItsPageAndBridge) {
    struct Case {
        int dpi, left, top, width, height;
        double zoom;
    } cases[] = {{96, 640, 305, 640, 470, 1.0}, {144, 480, 188, 960, 705, 1.5}};
    for (const Case& c : cases) {
        Make("", c.dpi);
        ASSERT_TRUE(settings->Open());
        EXPECT_EQ(window->frame.left, c.left);
        EXPECT_EQ(window->frame.top, c.top);
        EXPECT_EQ(window->frame.width, c.width);
        EXPECT_EQ(window->frame.height, c.height);
        EXPECT_DOUBLE_EQ(engine.view->zoom, c.zoom);
    }
    EXPECT_TRUE(window->visible && window->activated && window->topmost);
    EXPECT_EQ(app.settingsWindow, window->id);
    test::FakeWebView& v = *engine.view;
    EXPECT_EQ(v.loaded, std::vector<std::string>{"tova:set.html"});
    EXPECT_EQ(v.bound.count("Debug_set"), 0u);
    ASSERT_EQ(v.bound.count("sendMessage_set"), 1u);
    platform::ScriptResult r = v.Call("sendMessage_set", {"cfg", "save", "winTop", "0"});
    EXPECT_EQ(r.kind, platform::ScriptResult::Kind::Bool);
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(reloads, 1);
    r = v.Call("sendMessage_set", {"cfg", "loadJson"});
    EXPECT_EQ(r.text.rfind("{\"version\":\"1.2.2\"", 0), 0u);
    // The page comes from the bundle; nothing outside the program's folders is served.
    auto page = v.urlHandler("tova:set.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->bytes.find("Tova Setting"), std::string::npos);
    EXPECT_FALSE(v.urlHandler("file:///etc/passwd").has_value());

    // The caption drags the window; dropped past the right edge, it comes back on screen.
    EXPECT_EQ(v.Call("sendMessage_set", {"resize", "move"}).flag, true);
    ASSERT_TRUE(window->dragEnded);
    window->frame.left = 1700;
    window->dragEnded();
    EXPECT_EQ(window->frame.left, 1920 - 960);

    // A tiny screen never puts the window above or left of its origin.
    EXPECT_EQ(SettingsWindowRect(96, {0, 0, 600, 400}).left, 0);
    EXPECT_EQ(SettingsWindowRect(96, {0, 0, 600, 400}).top, 0);
    // The page zoom follows the DPI unless the engine zooms pages by it already (WebKitGTK):
    // zooming again would draw the text at the square of the desktop's scale.
    EXPECT_EQ(SettingsZoom(144), 1.5);
    EXPECT_EQ(SettingsZoom(0), 1.0);
    EXPECT_EQ(SettingsZoom(168, true), 1.0);
}

TEST_F(SettingsWindowTest, OneWindowAtATimeRaisedAndRecentredByASecondOpen) {
    Make("debug=1\n", 144);
    ASSERT_TRUE(settings->Open());
    EXPECT_EQ(engine.view->bound.count("Debug_set"), 1u);
    window->frame = {5, 5, 960, 705};
    window->visible = false;
    ASSERT_TRUE(settings->Open());
    EXPECT_EQ(windowsMade, 1);
    EXPECT_EQ(engine.views, 1);
    EXPECT_EQ(window->frame.left, 480);  // centred again, not scaled twice
    EXPECT_EQ(window->frame.width, 960);
    EXPECT_TRUE(window->visible);
}

TEST_F(SettingsWindowTest, CloseHidesAtOnceAndDestroysAfterTheRequest) {
    Make();
    ASSERT_TRUE(settings->Open());
    test::FakeWebView* v = engine.view;
    v->Call("sendMessage_set", {"button", "1001"});
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(settings->IsOpen());
    EXPECT_NE(settings->view(), nullptr);  // still alive inside its own call
    EXPECT_EQ(captures, std::vector<bool>{false});
    RunPosted();
    EXPECT_EQ(settings->view(), nullptr);
    EXPECT_EQ(app.settingsWindow, 0u);
    ASSERT_TRUE(settings->Open());
    EXPECT_EQ(windowsMade, 2);

    // A close still pending when the window is opened again: one fresh window, and the stale
    // task does not close it.
    settings->Close();
    ASSERT_TRUE(settings->Open());
    RunPosted();
    EXPECT_TRUE(settings->IsOpen());
    EXPECT_EQ(windowsMade, 3);
}

TEST_F(SettingsWindowTest, MenusCarryThePackCaptionsAndActOnTheView) {
    Make("language=2\n");
    ASSERT_TRUE(settings->Open());
    test::FakeWebView& v = *engine.view;
    v.Call("sendMessage_set", {"menu", "text"});
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].owner, window);
    EXPECT_EQ(menus.Captions(),
              (std::vector<std::string>{"還原(&U)", "—", "剪下(&T)", "複製(&C)", "貼上(&P)",
                                        "刪除(&D)", "—", "全選(&A)", "刪除所有內容(&X)"}));
    for (int command : {1101, 1102, 1103, 1104, 1105, 1106, 1107}) menus.shown[0].chosen(command);
    EXPECT_EQ(v.editor, (std::vector<std::string>{"Undo", "Cut", "Copy", "Paste", "Delete",
                                                  "SelectAll", "SelectAll", "Delete"}));

    v.Call("sendMessage_set", {"button", "1002"});
    EXPECT_EQ(menus.Captions(), (std::vector<std::string>{"重新整理", "開啟偵錯", "—", "結束"}));
    menus.shown.back().chosen(2001);
    menus.shown.back().chosen(2002);
    EXPECT_EQ(v.reloads, 1);
    EXPECT_EQ(v.devTools, 1);
    menus.shown.back().chosen(1004);
    EXPECT_FALSE(settings->IsOpen());
    RunPosted();
    // A choice from a menu of a window that is gone does nothing.
    ASSERT_TRUE(settings->Open());
    menus.shown[0].chosen(1103);
    EXPECT_TRUE(engine.view->editor.empty());
}

TEST_F(SettingsWindowTest, CapturedHotKeysReachTheHotkeyFieldEscaped) {
    Make();
    settings->ShowCapturedHotKey("Ctrl+'");  // nothing while closed
    ASSERT_TRUE(settings->Open());
    settings->ShowCapturedHotKey("Ctrl+'");
    EXPECT_EQ(engine.view->scripts.back(),
              "javascript:$('input[name=\"HotKey\"]').val('Ctrl+\\'');");
    // The capture itself is switched by the page's requests through the handler set later.
    std::vector<bool> other;
    settings->SetKeyCaptureHandler([&other](bool on) { other.push_back(on); });
    engine.view->Call("sendMessage_set", {"cmd", "keyCapture", "1"});
    settings->Close();
    EXPECT_EQ(other, (std::vector<bool>{true, false}));
    EXPECT_TRUE(captures.empty());
}

// The panel: its window id is taken once the native window exists, so a reload after a save
// reaches the running page; its close button and text-field menu.
class PanelSettingsTest : public SettingsWindowTest {
protected:
    void MakePanel(const std::string& cfg) {
        Make(cfg);
        MainBridgeServices s;
        s.app = &app;
        s.config = &config->config();
        s.language = &language;
        bridge = std::make_unique<MainBridge>(s);
        PanelHandlers handlers;
        handlers.quit = [this] { ++quits; };
        handlers.openSettings = [this] { settings->Open(); };
        panel = std::make_unique<PanelWindow>(PanelParts{app, *config, language, panelWindow,
                                                         engine, *bridge, timers, screen, menus,
                                                         ResourceContext{}, std::move(handlers)});
        bridge->services().panel = panel.get();
        ASSERT_EQ(panel->Create(), PanelWindow::CreateResult::Ok);
        panelView = engine.view;
    }
    test::FakeHostWindow panelWindow;
    test::FakeTimerPort timers;
    test::FakeScreen screen;
    std::unique_ptr<MainBridge> bridge;
    std::unique_ptr<PanelWindow> panel;
    test::FakeWebView* panelView = nullptr;
    int quits = 0;
};

TEST_F(PanelSettingsTest, AReloadAfterASaveReachesTheRunningPanel) {
    MakePanel("");
    EXPECT_EQ(app.mainWindow, panelWindow.id);
    shell::ReloadScheduler reload(timers, app, *config);
    const size_t before = port.CallsTo("RunPanelScript javascript:loadCfg();").size();
    reload.Schedule();
    timers.Fire(shell::ReloadScheduler::kTimerId);
    EXPECT_EQ(port.CallsTo("RunPanelScript javascript:loadCfg();").size(), before + 1);

    // "setting" and "about" open the one settings window.
    EXPECT_EQ(bridge->Handle("button-menu", "setting"), BridgeReply::Bool(true));
    EXPECT_EQ(bridge->Handle("button-menu", "about"), BridgeReply::Bool(true));
    EXPECT_EQ(windowsMade, 1);
}

TEST_F(PanelSettingsTest, CloseButtonHidesOrAsksAndNoHides) {
    MakePanel("notExitClose=1\n");
    EXPECT_EQ(bridge->Handle("button", "1003"), BridgeReply::Bool(true));
    EXPECT_FALSE(panelWindow.visible);
    EXPECT_TRUE(panelWindow.notices.empty());  // no question
    EXPECT_EQ(quits, 0);

    std::ofstream(dir.path() + "cfg.ini", std::ios::binary) << "[cfg]\n";
    config->LoadAll();
    panel->SetVisible(true);
    panelWindow.yes = false;
    bridge->Handle("button", "1003");
    ASSERT_EQ(panelWindow.notices.size(), 1u);
    EXPECT_EQ(panelWindow.notices[0].rfind("ask |是否完全退出 Tovo ？", 0), 0u);
    EXPECT_FALSE(panelWindow.visible);
    EXPECT_EQ(quits, 0);
    panelWindow.yes = true;
    bridge->Handle("button", "1003");
    EXPECT_EQ(quits, 1);
}

TEST_F(PanelSettingsTest, TextMenuActsOnThePanelView) {
    MakePanel("");
    EXPECT_EQ(bridge->Handle("menu", "text"), BridgeReply::Bool(true));
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].owner, &panelWindow);
    EXPECT_EQ(menus.Captions()[2], "剪切(&T)");
    menus.shown[0].chosen(1104);
    EXPECT_EQ(panelView->editor, std::vector<std::string>{"Paste"});
}

}  // namespace
}  // namespace tovo::webhost
