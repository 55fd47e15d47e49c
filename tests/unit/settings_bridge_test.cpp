// The settings page's bridge against the real configuration store, language packs and cfg.ini in
// a temporary folder: saving with its refusals, the reload once per burst, the settings document
// after a reload, the theme list and the routing of the window requests.
#include "webhost/settings_bridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/files.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/stored_text.h"
#include "support/fake_host_services.h"
#include "support/fake_settings_port.h"
#include "support/temp_dir.h"
#include "webhost/main_bridge.h"

namespace tovo::webhost {
namespace {

class RecordingSettingsWindow : public SettingsWindowService {
public:
    std::vector<std::string> calls;
    bool StartMove() override {
        calls.push_back("StartMove");
        return true;
    }
    void Close() override { calls.push_back("Close"); }
    void ShowDebugMenu() override { calls.push_back("ShowDebugMenu"); }
    void ShowTextMenu() override { calls.push_back("ShowTextMenu"); }
};

class SettingsBridgeTest : public ::testing::Test {
protected:
    SettingsBridgeTest() {
        app.version = "1.2.2";
        app.productName = "Tovo";
        app.dataDir = app.exeDir = dir.path();
        app.cfgPath = dir.path() + "cfg.ini";
        app.mainWindow = 7;
        config = std::make_unique<shell::ConfigStore>(app, port, port, language);
        config->LoadAll();
        app.webReady = 1;
        reload = std::make_unique<shell::ReloadScheduler>(timers, app, *config);
        SettingsBridgeServices s;
        s.app = &app;
        s.config = config.get();
        s.language = &language;
        s.launch = &launch;
        s.window = &window;
        s.scheduleReload = [this] { reload->Schedule(); };
        s.keyCapture = [this](bool on) { captures.push_back(on); };
        bridge = std::make_unique<SettingsBridge>(std::move(s));
    }

    BridgeReply Send(std::string type, std::string action, std::string a = "undefined",
                     std::string b = "undefined") {
        BridgeRequest r;
        r.type = std::move(type);
        r.action = std::move(action);
        r.args[0] = std::move(a);
        r.args[1] = std::move(b);
        return bridge->Handle(r);
    }
    std::string Cfg() {
        // Stored as GBK where every character fits.
        std::ifstream f(dir.path() + "cfg.ini", std::ios::binary);
        return store::DecodeStoredText(std::string(std::istreambuf_iterator<char>(f), {}));
    }
    // A whole line of cfg.ini (either line ending).
    bool HasLine(const std::string& line) {
        const std::string text = Cfg();
        const size_t at = text.find("\n" + line);
        return at != std::string::npos && at + 1 + line.size() < text.size() &&
               (text[at + 1 + line.size()] == '\r' || text[at + 1 + line.size()] == '\n');
    }
    bool FireReload() { return timers.Fire(shell::ReloadScheduler::kTimerId); }
    size_t PageReloads() { return port.CallsTo("RunPanelScript javascript:loadCfg();").size(); }

    test::TempDir dir;
    shell::AppState app;
    test::FakeSettingsPort port;
    test::FakeTimerPort timers;
    test::FakeLaunch launch;
    RecordingSettingsWindow window;
    shell::LanguageStore language;
    std::unique_ptr<shell::ConfigStore> config;
    std::unique_ptr<shell::ReloadScheduler> reload;
    std::unique_ptr<SettingsBridge> bridge;
    std::vector<bool> captures;
};

TEST_F(SettingsBridgeTest, SavesChecksEveryKeyAndValue) {
    const std::string big(100 * 1024, 'x');
    struct Case {
        std::string key, value;
        bool stored;
        std::string inFile;  // a line expected in cfg.ini ("" when nothing may be written)
    } cases[] = {
        {"autoStart", "0", true, "autoStart=0"},
        {"soList", "bd|百度|true|bd.png|https://b/?q=%s\ng|谷歌|TRUE|g.png|https://g/?q=%s", true,
         "soList=bd|百度|true|bd.png|https://b/?q=%s#br#g|谷歌|TRUE|g.png|https://g/?q=%s"},
        {"winName", "x=y [z]", true, "winName=x=y [z]"},
        {"theme", "dark.less", true, "theme=dark.less"},
        {"theme", "", true, "theme="},
        {"undefined", "1", false, ""},
        {"null", "1", false, ""},
        {"", "1", false, ""},
        {"noSuchSetting", "1", false, ""},
        {"a=b", "1", false, ""},
        {"[cfg]", "1", false, ""},
        {"debug\nx", "1", false, ""},
        {"winName", big, false, ""},
        {"theme", "../evil.less", false, ""},
        {"theme", "skins/dark.less", false, ""},
        {"theme", "..", false, ""},
        {"theme", "a\\b.less", false, ""},
        {"zoomLevel", "abc", false, ""},
        {"winOpacity", "", false, ""},
        {"edgeShowDelay", "1e3", false, ""},
        {"layoutLeftWidth", "99999999999", false, ""},
        {"autoStart", "true", false, ""},
        {"tabHoverDelay", "-5", true, "tabHoverDelay=-5"},
        {"mouseHotKey", "+523", true, "mouseHotKey=+523"},
    };
    for (const Case& c : cases) {
        std::remove((dir.path() + "cfg.ini").c_str());
        EXPECT_EQ(Send("cfg", "save", c.key, c.value), BridgeReply::Bool(c.stored)) << c.key;
        if (c.stored)
            EXPECT_TRUE(HasLine(c.inFile)) << Cfg();
        else
            EXPECT_EQ(Cfg(), "") << c.key;
    }
    // A line feed value reads back whole after the reload.
    Send("cfg", "save", "soList", "a|甲|true|i|u1\nb|乙|false|j|u2");
    FireReload();
    EXPECT_EQ(config->config().soList, "a|甲|true|i|u1\nb|乙|false|j|u2");
}

TEST_F(SettingsBridgeTest, ABurstOfSavesReloadsOnceAndTheNoKeySaveStillReloads) {
    const size_t before = PageReloads();
    Send("cfg", "save", "tipTool", "0");
    Send("cfg", "save", "tipToolName", "0");
    Send("cfg", "save", "layoutType", "3");
    EXPECT_EQ(timers.armed.size(), 1u);
    EXPECT_EQ(PageReloads(), before);
    ASSERT_TRUE(FireReload());
    EXPECT_FALSE(FireReload());  // one-shot
    EXPECT_EQ(PageReloads(), before + 1);
    EXPECT_EQ(config->config().layoutType, 3);
    EXPECT_EQ(config->config().tipToolName, 0);

    EXPECT_EQ(Send("cfg", "save", "undefined", "1"), BridgeReply::Bool(false));
    EXPECT_TRUE(FireReload());
    EXPECT_EQ(Send("cfg", "save", "noSuchSetting", "1"), BridgeReply::Bool(false));
    EXPECT_FALSE(FireReload());
}

TEST_F(SettingsBridgeTest, AReadOnlyFileIsReportedAndKeepsItsContent) {
    Send("cfg", "save", "winTop", "1");
    ASSERT_EQ(chmod((dir.path() + "cfg.ini").c_str(), 0444), 0);
    EXPECT_EQ(Send("cfg", "save", "winTop", "0"), BridgeReply::Bool(false));
    chmod((dir.path() + "cfg.ini").c_str(), 0644);
    EXPECT_NE(Cfg().find("winTop=1"), std::string::npos);
}

TEST_F(SettingsBridgeTest, TheSettingsDocumentFollowsTheReloadAndItsRanges) {
    std::ofstream(dir.path() + "cfg.ini", std::ios::binary)
        << "[cfg]\nMemoryCache=1\ndisableTabHover=1\n";
    Send("cfg", "save", "edgeShowDelay", "900");
    Send("cfg", "save", "mouseNotifyIconShowDelay", "-5");
    EXPECT_EQ(Send("cfg", "save", "zoomLevel", "abc"), BridgeReply::Bool(false));
    Send("cfg", "save", "HotKey", "Ctrl+Alt+K");
    FireReload();
    BridgeReply r = Send("cfg", "loadJson");
    ASSERT_EQ(r.kind, BridgeReply::Kind::Text);
    const std::string& j = r.text;
    EXPECT_EQ(j.rfind("{\"version\":\"1.2.2\",\"language\":\"0\",\"autoStart\":true", 0), 0u) << j;
    for (const char* member :
         {"\"edgeShowDelay\":\"500\"", "\"mouseNotifyIconShowDelay\":\"0\"",
          "\"zoomLevel\":\"100\"", "\"HotKey\":\"Ctrl+Alt+K\"", "\"MemoryCache\":true",
          "\"disableTabHover\":true", "\"mouseHotKey\":519", "\"layouNameLine\":0"})
        EXPECT_NE(j.find(member), std::string::npos) << member << " in " << j;
    // The file keeps what was typed.
    EXPECT_NE(Cfg().find("edgeShowDelay=900"), std::string::npos);
}

TEST_F(SettingsBridgeTest, ThemeListComesFromTheSkinFolder) {
    EXPECT_EQ(Send("cfg", "load", "themeList"), BridgeReply::Text("[]"));
    ASSERT_TRUE(sys::MakeDirectories(dir.path() + "skin"));
    for (const char* f : {"a.LESS", "b.less", "c.less.bak"})
        std::ofstream(dir.path() + "skin/" + f) << "@colorPrimary: #222;";
    BridgeReply r = Send("cfg", "load", "themeList");
    ASSERT_EQ(r.kind, BridgeReply::Kind::Text);
    EXPECT_TRUE(r.text == "[\"a.LESS\",\"b.less\"]" || r.text == "[\"b.less\",\"a.LESS\"]")
        << r.text;
    EXPECT_EQ(Send("cfg", "load", "other"), BridgeReply::Nothing());
}

TEST_F(SettingsBridgeTest, RoutesTheWindowRequests) {
    EXPECT_EQ(Send("resize", "move"), BridgeReply::Bool(true));
    EXPECT_EQ(Send("resize", "size"), BridgeReply::Bool(false));
    EXPECT_EQ(Send("button", "1001"), BridgeReply::Bool(true));
    EXPECT_EQ(Send("button", "1002"), BridgeReply::Bool(true));
    EXPECT_EQ(Send("button", "1003"), BridgeReply::Nothing());
    EXPECT_EQ(Send("menu", "text"), BridgeReply::Bool(true));
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"StartMove", "Close", "ShowDebugMenu", "ShowTextMenu"}));

    EXPECT_EQ(Send("cmd", "open", "https://example.org/"), BridgeReply::Nothing());
    Send("cmd", "open");  // no address: nothing opened
    EXPECT_EQ(launch.calls, std::vector<std::string>{"Open https://example.org/"});
    Send("cmd", "keyCapture", "1");
    Send("cmd", "keyCapture", "0");
    Send("cmd", "keyCapture");
    EXPECT_EQ(captures, (std::vector<bool>{true, false, false}));

    BridgeReply lang = Send("LANG", "get");
    ASSERT_EQ(lang.kind, BridgeReply::Kind::Text);
    EXPECT_NE(lang.text.find("\"Setting\":\"设置\""), std::string::npos);
    EXPECT_NE(lang.text.find("\"helpAry\""), std::string::npos);
    EXPECT_EQ(lang.text.find("\"exe\""), std::string::npos);
    EXPECT_EQ(Send("nothing", "here"), BridgeReply::Nothing());
}

TEST_F(SettingsBridgeTest, ALanguageSaveReselectsThePacksForBothPagesAndTheHost) {
    Send("cfg", "save", "language", "2");
    FireReload();
    EXPECT_NE(Send("LANG", "get").text.find("\"Setting\":\"設定\""), std::string::npos);
    EXPECT_EQ(language.Caption("menu.cut"), "剪下(&T)");
    EXPECT_NE(language.SectionJson(shell::LanguageStore::Section::Main).find("資源回收筒"),
              std::string::npos);
}

}  // namespace
}  // namespace tovo::webhost
