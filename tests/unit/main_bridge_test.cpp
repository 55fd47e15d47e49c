#include "webhost/main_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/jdb_store.h"
#include "support/default_config.h"
#include "support/fake_host_services.h"
#include "support/temp_dir.h"
#include "webhost/page_fonts.h"
#include "webhost/page_settings.h"

namespace tovo::webhost {
namespace {

using Calls = std::vector<std::string>;
const BridgeReply kNone = BridgeReply::Nothing();
BridgeReply True() {
    return BridgeReply::Bool(true);
}
BridgeReply False() {
    return BridgeReply::Bool(false);
}

class MainBridgeTest : public ::testing::Test {
protected:
    MainBridgeTest()
        : file(dir.path() + "cfg.ini"), jdb(dir.path() + "JDB.json", dir.path() + "bak") {
        app.version = "1.2.2";
        app.productName = "Tovo";
        app.dataDir = dir.path();
        app.cacheDir = dir.path() + "machine" + sys::PathSeparator();
        app.cfgPath = file.path();
        config = test::DefaultConfig();
        language.Select(1, "zh-CN");
        launch.log = &log;
        panel.log = &log;
        paths.programFolder = "/opt/tovo";
    }

    MainBridgeServices All() {
        MainBridgeServices s;
        s.app = &app;
        s.config = &config;
        s.configFile = &file;
        s.language = &language;
        s.jdb = &jdb;
        s.launch = &launch;
        s.paths = &paths;
        s.panel = &panel;
        s.icons = &icons;
        s.customIcons = &customIcons;
        s.hotkeys = &hotkeys;
        s.developer = &developer;
        s.today = [this] { return today; };
        return s;
    }
    // Every call any service received, in one list.
    Calls AllCalls() const {
        Calls all = log;
        for (const Calls* c : {&icons.calls, &customIcons.calls, &hotkeys.calls, &developer.calls})
            all.insert(all.end(), c->begin(), c->end());
        return all;
    }

    test::TempDir dir;
    shell::AppState app;
    shell::Config config;
    shell::ConfigFile file;
    shell::LanguageStore language;
    store::JdbStore jdb;
    Calls log;
    test::FakeLaunch launch;
    test::FakePaths paths;
    test::FakePanel panel;
    test::FakeIcons icons;
    test::FakeCustomIcons customIcons;
    test::FakeHotkeys hotkeys;
    test::FakeDeveloper developer;
    std::string today = "20240301";
};

TEST_F(MainBridgeTest, DispatchesEveryRequestToItsService) {
    struct Case {
        std::vector<std::string_view> call;  // type, action, a, b, c, d (missing = "undefined")
        BridgeReply reply;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {{"listIcon", "RUN", "null", "%mp%/app", "-v", "/tmp"},
         True(),
         {"Run null|/opt/tovo/app|-v|/tmp"}},
        {{"listIcon", "RUN", "admin|noHide", "/bin/x"},
         True(),
         {"Run admin|noHide|/bin/x|undefined|undefined"}},
        {{"listIcon", "OPEN", "fileLocation", "%mp%/a"}, kNone, {"OpenFileLocation /opt/tovo/a"}},
        {{"listIcon", "OPEN", "other", "/a"}, kNone, {}},
        {{"listIcon", "COPY", "CompletePath", "%mp%/a"}, True(), {"CopyCompletePath /opt/tovo/a"}},
        {{"listIcon", "CREATE", "desktopShortcuts", "URL:https://x.org", "X", "null"},
         True(),
         {"CreateDesktopShortcut URL:https://x.org|X|"}},
        {{"listIcon", "CREATE", "desktopShortcuts", "/a", "A", "-q"},
         True(),
         {"CreateDesktopShortcut /a|A|-q"}},
        {{"listIcon", "CREATE", "desktopShortcuts", "/a", "A"},
         True(),
         {"CreateDesktopShortcut /a|A|"}},
        {{"listIcon", "CREATE", "iconCache", "1001", "%mp%/a|%mp%/i.png"},
         True(),
         {"QueueIconCache 1001|/opt/tovo/a|/opt/tovo/i.png"}},
        {{"listIcon", "CREATE", "iconCache", "../../cfg", "/a"}, False(), {}},
        {{"listIcon", "CREATE", "iconCache", "undefined", "/a"}, False(), {}},
        {{"listIcon", "DEL", "iconCache", "1001"}, kNone, {"DeleteIconCache 1001"}},
        {{"listIcon", "DEL", "iconCache", "1001/../x"}, kNone, {}},
        {{"listIcon", "editIcon", "1001", "%mp%/a"},
         BridgeReply::Text("/icons/a.png"),
         {"ChooseItemIcon 1001|/opt/tovo/a"}},
        {{"listIcon", "editIconView", "/a|/icons/b.ico,2"},
         BridgeReply::Text("/icons/a.png"),
         {"PickIconFromSpec /a|/icons/b.ico,2"}},
        {{"listIcon", "SOMETHING", "a", "b"}, kNone, {}},
        {{"cmd", "keyCapture", "1", "hotKeyInput"}, kNone, {"SetKeyCapture on|hotKeyInput"}},
        {{"cmd", "keyCapture", "0"}, kNone, {"SetKeyCapture off|undefined"}},
        {{"cmd", "RegHotKeyItem", R"([{"key":"F9","cid":"1000","id":"1001"}])"},
         kNone,
         {R"(RegisterItemHotkeys [{"key":"F9","cid":"1000","id":"1001"}])"}},
        {{"cmd", "hotKeyState"}, BridgeReply::Text("taken"), {}},
        {{"cmd", "enEnvironmentPath", "/opt/tovo/a"}, BridgeReply::Text("%mp%/a"), {}},
        {{"cmd", "deEnvironmentPath", "%mp%/a"}, BridgeReply::Text("/opt/tovo/a"), {}},
        {{"cmd", "open", "https://x.org"}, kNone, {"Open https://x.org"}},
        {{"cmd", "copy", "some text"}, kNone, {"CopyText some text"}},
        {{"cmd", "copy"}, kNone, {}},
        {{"cmd", "copy", "null"}, kNone, {}},
        {{"cmd", "copy", ""}, kNone, {}},
        {{"button", "1002"}, True(), {"Hide"}},
        {{"button", "1003"}, True(), {"Quit ask"}},
        {{"button", "1004"}, kNone, {}},
        {{"button-menu", "setting"}, True(), {"OpenSettings"}},
        {{"button-menu", "about"}, True(), {"OpenSettings"}},
        {{"button-menu", "exit"}, True(), {"Quit"}},
        {{"menu", "text"}, True(), {"ShowTextMenu"}},
        {{"menu", "other"}, kNone, {}},
        {{"resize", "move"}, True(), {"StartMove"}},
        {{"resize", "size"}, False(), {}},
        {{"JDB", "backup"}, False(), {}},
        {{"loadCfg", "getVersion"}, BridgeReply::Text("1.2.2"), {}},
        {{"loadCfg", "newVersionCheck"}, True(), {}},
        {{"loadCfg", "getMemoryCacheKey"}, BridgeReply::Text("{}"), {}},
        {{"loadCfg", "nothing"}, kNone, {}},
        // Exact, case-sensitive names; unknown requests do nothing.
        {{"lang", "get"}, kNone, {}},
        {{"LANG", "GET"}, kNone, {}},
        {{"ListIcon", "RUN", "null", "/a"}, kNone, {}},
        {{"listIcon", "run", "null", "/a"}, kNone, {}},
        {{"unknown", "x"}, kNone, {}},
        {{"", ""}, kNone, {}},
        {{"undefined", "undefined"}, kNone, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        for (Calls* calls : {&icons.calls, &customIcons.calls, &hotkeys.calls, &developer.calls})
            calls->clear();
        MainBridge bridge(All());
        BridgeRequest r;
        r.type = c.call[0];
        r.action = c.call[1];
        for (size_t i = 2; i < c.call.size(); ++i) r.args[i - 2] = c.call[i];
        const std::string label = r.type + " " + r.action + " " + r.args[0];
        EXPECT_EQ(bridge.Handle(r), c.reply) << label;
        EXPECT_EQ(AllCalls(), c.calls) << label;
    }
}

TEST_F(MainBridgeTest, MissingServicesAnswerNoValueAndDoNothing) {
    MainBridge bridge(MainBridgeServices{});
    const std::vector<std::vector<std::string_view>> calls = {
        {"LANG", "get"},
        {"JDB", "load"},
        {"JDB", "save", "{}"},
        {"loadCfg", "getJson"},
        {"loadCfg", "newVersionCheck"},
        {"loadCfg", "isAllowUpdates"},
        {"resize", "move"},
        {"button", "1002"},
        {"button-menu", "exit"},
        {"menu", "text"},
        {"listIcon", "RUN", "null", "/a"},
        {"listIcon", "COPY", "CompletePath", "/a"},
        {"listIcon", "CREATE", "iconCache", "1", "/a"},
        {"listIcon", "CREATE", "desktopShortcuts", "/a"},
        {"listIcon", "editIcon", "1"},
        {"cmd", "enEnvironmentPath", "/a"},
        {"cmd", "open", "/a"},
    };
    for (const auto& c : calls) {
        BridgeRequest r{std::string(c[0]), std::string(c[1])};
        for (size_t i = 2; i < c.size(); ++i) r.args[i - 2] = c[i];
        EXPECT_EQ(bridge.Handle(r), kNone) << c[0] << " " << c[1];
    }
    // Only the version needs nothing.
    EXPECT_EQ(bridge.Handle("loadCfg", "getVersion"), BridgeReply::Text(TOVO_VERSION));

    // A run without launcher does not hide the panel either.
    MainBridgeServices s;
    s.panel = &panel;
    MainBridge panelOnly(std::move(s));
    EXPECT_EQ(panelOnly.Handle("listIcon", "RUN", "null", "/a"), kNone);
    EXPECT_TRUE(panel.calls.empty());
}

// Item execution owns the hide-after-run rule: the bridge only hands the run over.
TEST_F(MainBridgeTest, RunReportsTheLaunchResultAndLeavesTheHideRuleToItemExecution) {
    MainBridge bridge(All());
    launch.result = false;
    EXPECT_EQ(bridge.Handle("listIcon", "RUN", "mini", "/no/such"), False());
    EXPECT_EQ(log, (Calls{"Run mini|/no/such|undefined|undefined"}));
}

TEST_F(MainBridgeTest, LockedPanelDoesNotMove) {
    config.lockPanelPosition = 1;
    MainBridge bridge(All());
    EXPECT_EQ(bridge.Handle("resize", "move"), False());
    EXPECT_TRUE(panel.calls.empty());
    config.lockPanelPosition = 0;
    panel.moveResult = false;
    EXPECT_EQ(bridge.Handle("resize", "move"), False());
    EXPECT_EQ(panel.calls, Calls{"StartMove"});
}

TEST_F(MainBridgeTest, DatabaseLoadAndSave) {
    MainBridge bridge(All());
    EXPECT_EQ(bridge.Handle("JDB", "load"), BridgeReply::Text(""));  // no JDB.json yet
    EXPECT_EQ(bridge.Handle("JDB", "save", R"({"CI":1001})"), True());
    EXPECT_EQ(bridge.Handle("JDB", "load"), BridgeReply::Text(R"({"CI":1001})"));
    EXPECT_EQ(bridge.Handle("JDB", "save"), False());  // argument missing: "undefined"
    EXPECT_EQ(bridge.Handle("JDB", "load"), BridgeReply::Text(R"({"CI":1001})"));
}

TEST_F(MainBridgeTest, SettingsRequests) {
    MainBridge bridge(All());
    EXPECT_EQ(bridge.Handle("LANG", "get"),
              BridgeReply::Text(language.SectionJson(shell::LanguageStore::Section::Main)));

    config.disableTabHover = 1;
    app.isAdmin = 1;
    auto json = bridge.Handle("loadCfg", "getJson");
    EXPECT_EQ(json, BridgeReply::Text(BuildPageSettingsJson(config, true)));
    EXPECT_NE(json.text.find(R"("disableTabHover":false)"), std::string::npos);
    EXPECT_EQ(json.text.rfind(R"({"isAdmin":true,)", 0), 0u);

    config.newVersionCheck = 0;
    EXPECT_EQ(bridge.Handle("loadCfg", "newVersionCheck"), False());
}

TEST_F(MainBridgeTest, UpdateGateRecordsEveryCheck) {
    MainBridge bridge(All());
    EXPECT_EQ(bridge.Handle("loadCfg", "isAllowUpdates"), False());  // first call ever
    EXPECT_EQ(file.Read("lastCheckUpdateTime", ""), "20240301");
    today = "20240303";
    EXPECT_EQ(bridge.Handle("loadCfg", "isAllowUpdates"), False());
    EXPECT_EQ(file.Read("lastCheckUpdateTime", ""), "20240303");
    today = "20240306";
    EXPECT_EQ(bridge.Handle("loadCfg", "isAllowUpdates"), True());
    today = "20240401";  // a month change counts as many days
    EXPECT_EQ(bridge.Handle("loadCfg", "isAllowUpdates"), True());
}

TEST_F(MainBridgeTest, MemoryCacheKeysOnlyWithTheMemoryCache) {
    MainBridge bridge(All());
    const std::string keys = app.cacheDir + "MemoryCacheKey.json";
    ASSERT_TRUE(sys::MakeDirectories(app.cacheDir));
    ASSERT_TRUE(sys::WriteFileAtomic(keys, R"({"1001":"k1"})"));
    EXPECT_EQ(bridge.Handle("loadCfg", "getMemoryCacheKey"), BridgeReply::Text("{}"));
    config.MemoryCache = 1;
    EXPECT_EQ(bridge.Handle("loadCfg", "getMemoryCacheKey"), BridgeReply::Text(R"({"1001":"k1"})"));
    // The original program's GBK file, here of characters whose GBK bytes are also UTF-8.
    ASSERT_TRUE(sys::WriteFileAtomic(keys, "{\"1001\":\"\xD7\xA1\xD4\xBA\"}"));
    EXPECT_EQ(bridge.Handle("loadCfg", "getMemoryCacheKey"),
              BridgeReply::Text(R"({"1001":"住院"})"));
    // A file far larger than any page's keys is not trusted.
    ASSERT_TRUE(sys::WriteFileAtomic(keys, std::string(17u << 20, ' ')));
    EXPECT_EQ(bridge.Handle("loadCfg", "getMemoryCacheKey"), BridgeReply::Text(""));
    sys::RemoveFile(keys);
    EXPECT_EQ(bridge.Handle("loadCfg", "getMemoryCacheKey"), BridgeReply::Text(""));
}

// The page's font list leaves out what the system lacks, keeps its order, and always ends with
// the generic family; it must be the list the style names.
TEST_F(MainBridgeTest, FontFamiliesTheSystemHas) {
    EXPECT_EQ(MainBridge(All()).Handle("loadCfg", "fontFamily"), kNone);
    struct Case {
        std::vector<std::string_view> installed;
        std::string css;
    };
    const Case cases[] = {
        {{}, "sans-serif"},
        {{"Arial"}, "'Arial', sans-serif"},
        {{"Arial", "PingFang SC"}, "'PingFang SC', 'Arial', sans-serif"},
        {{"Microsoft YaHei", "微软雅黑", "PingFang SC", "Arial"},
         "'Microsoft YaHei', '微软雅黑', 'PingFang SC', 'Arial', sans-serif"},
    };
    for (const Case& c : cases) {
        MainBridgeServices s = All();
        s.fontUsable = [&c](std::string_view family) {
            return std::find(c.installed.begin(), c.installed.end(), family) != c.installed.end();
        };
        EXPECT_EQ(MainBridge(s).Handle("loadCfg", "fontFamily"), BridgeReply::Text(c.css));
    }
    auto less = sys::ReadFile(std::string(TOVO_SOURCE_DIR) + "/ui/main.less");
    ASSERT_TRUE(less);
    EXPECT_NE(less->find("\n@fontFamily: " + PageFontFamilyCss(nullptr) + ";\n"), std::string::npos)
        << "ui/main.less and kPageFontFamilies name different lists";
}

TEST_F(MainBridgeTest, InstalledApplicationsAndTrayHostOnlyWhereTheDesktopTells) {
    MainBridgeServices s = All();
    EXPECT_EQ(MainBridge(s).Handle("cmd", "installedApps"), kNone);
    EXPECT_EQ(MainBridge(s).Handle("cmd", "trayHost"), kNone);
    s.installedApps = [] { return std::string(R"([{"c":"Game","items":[]}])"); };
    s.trayHost = [] { return false; };
    EXPECT_EQ(MainBridge(s).Handle("cmd", "installedApps"),
              BridgeReply::Text(R"([{"c":"Game","items":[]}])"));
    EXPECT_EQ(MainBridge(s).Handle("cmd", "trayHost"), False());
}

TEST_F(MainBridgeTest, DebugFunction) {
    MainBridge bridge(All());
    EXPECT_EQ(bridge.HandleDebug("debug", "6001"), kNone);  // not bound while debug is 0
    EXPECT_TRUE(developer.calls.empty());
    config.debug = 1;
    EXPECT_EQ(bridge.HandleDebug("debug", "6001"), kNone);
    EXPECT_EQ(bridge.HandleDebug("debug", "6002"), kNone);
    EXPECT_EQ(bridge.HandleDebug("debug", "6003"), kNone);
    EXPECT_EQ(bridge.HandleDebug("Debug", "6001"), False());
    EXPECT_EQ(bridge.HandleDebug("undefined", "undefined"), False());
    EXPECT_EQ(developer.calls, (Calls{"ReloadPage", "ShowDeveloperTools"}));
}

TEST_F(MainBridgeTest, HostileArgumentsCrashNothing) {
    MainBridge bridge(All());
    const std::string big(4u << 20, 'x');
    const std::string invalid = "\xFF\xFE\xC0\x80\xED\xA0\x80";
    const std::string withNul("a\0b", 3);
    for (const std::string* arg : {&big, &invalid, &withNul}) {
        const std::vector<std::pair<std::string_view, std::string_view>> requests = {
            {"JDB", "save"},          {"listIcon", "RUN"},          {"listIcon", "CREATE"},
            {"cmd", "RegHotKeyItem"}, {"cmd", "deEnvironmentPath"}, {"LANG", "get"},
            {"loadCfg", "getJson"}};
        for (auto [type, action] : requests) {
            bridge.Handle(type, action, *arg, *arg, *arg, *arg);
            bridge.Handle(*arg, *arg, *arg);
        }
    }
    EXPECT_EQ(bridge.Handle("JDB", "save", invalid), False());
    EXPECT_EQ(bridge.Handle("JDB", "load"), BridgeReply::Text(""));  // nothing was stored
    EXPECT_EQ(bridge.Handle("listIcon", "CREATE", "iconCache", big, "/a"), False());
}

TEST(BridgeReplyJson, EveryKind) {
    EXPECT_EQ(ToJson(BridgeReply::Nothing()), "null");
    EXPECT_EQ(ToJson(BridgeReply::Bool(true)), "true");
    EXPECT_EQ(ToJson(BridgeReply::Bool(false)), "false");
    EXPECT_EQ(ToJson(BridgeReply::Text("")), "\"\"");
    EXPECT_EQ(ToJson(BridgeReply::Text("a\"b\\c\n分")), "\"a\\\"b\\\\c\\n分\"");
    EXPECT_EQ(ToJson(BridgeReply::Text("\xFF")), "\"\xEF\xBF\xBD\"");
}

TEST(BridgeRequestJson, ArgumentsBecomeTextsAsTheScriptEngineWritesThem) {
    auto r = BridgeRequestFromJson(R"(["listIcon","RUN",null,"/a",12,true])");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "listIcon");
    EXPECT_EQ(r->action, "RUN");
    EXPECT_EQ(r->args, (std::array<std::string, 4>{"null", "/a", "12", "true"}));

    r = BridgeRequestFromJson(R"(["cmd"])");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->action, "undefined");
    EXPECT_EQ(r->args[0], "undefined");

    r = BridgeRequestFromJson(R"(["a","b","1","2","3","4","5",{"x":[1]}])");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->args[3], "4");
    r = BridgeRequestFromJson(R"(["a","b",{"x":[1]}])");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->args[0], R"({"x":[1]})");

    for (std::string_view bad : {"", "{}", "\"text\"", "[1,", "null", "[\"\xFF\"]"})
        EXPECT_FALSE(BridgeRequestFromJson(bad)) << bad;
    EXPECT_FALSE(BridgeRequestFromJson(std::string(100000, '[')));
}

}  // namespace
}  // namespace tovo::webhost
