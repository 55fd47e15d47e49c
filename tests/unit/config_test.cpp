#include "shell/config.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>

#include "platform/files.h"
#include "platform/text_codec.h"
#include "shell/app_state.h"
#include "shell/ini_file.h"
#include "shell/language.h"
#include "store/stored_text.h"
#include "support/default_config.h"
#include "support/fake_settings_port.h"
#include "support/temp_dir.h"

namespace tovo {
namespace {

using shell::Config;
using shell::ConfigFile;
using shell::ConfigKeyType;

std::string Bytes(const std::string& path) {
    return sys::ReadFile(path).value_or("<missing>");
}
std::string Gbk(std::string_view utf8) {
    return sys::Utf8ToGbk(utf8).value();
}
std::string Repeat(std::string_view s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out.append(s);
    return out;
}

class ConfigFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.path() + "cfg.ini";
    ConfigFile file{path};

    void Store(std::string_view bytes) { ASSERT_TRUE(sys::WriteFileAtomic(path, bytes)); }
};

TEST_F(ConfigFileTest, EveryReadYieldsTheValueOrTheDefault) {
    std::mt19937 rng(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(rng());

    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // nothing: no file
        std::string expected;              // of "HotKey", default "dflt"
    } cases[] = {
        {"no file", std::nullopt, "dflt"},
        {"empty file", "", "dflt"},
        {"random bytes", noise, "dflt"},
        {"random bytes before the section", noise + "\n[cfg]\nHotKey=Ctrl+Q\n", "Ctrl+Q"},
        {"no = anywhere", "[cfg]\nHotKey\nwinTop\n", "dflt"},
        {"other section only", "[set]\nHotKey=Ctrl+Q\n", "dflt"},
        {"duplicate keys: first wins", "[cfg]\nHotKey=first\nhotkey=second\n", "first"},
        {"line feed marks", "[cfg]\nHotKey=a#br#b#br##br#\n", "a\nb\n\n"},
        {"CR beside a mark kept", "[cfg]\nHotKey=a\r#br#b\n", "a\r\nb"},
        {"NUL byte", std::string("[cfg]\nHotKey=a\0b\n", 16), std::string("a\0b", 3)},
        {"GBK file", Gbk("[cfg]\r\nHotKey=中文键\r\n"), "中文键"},
        {"UTF-8 file", "[cfg]\nHotKey=中文键\n", "中文键"},
        {"UTF-8 file with BOM", "\xEF\xBB\xBF[cfg]\nHotKey=中文键\n", "中文键"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sys::RemoveFile(path);
        if (c.bytes) Store(*c.bytes);
        EXPECT_EQ(file.Read("HotKey", "dflt"), c.expected);
        EXPECT_EQ(file.Snapshot().Read("HotKey", "dflt"), c.expected);
    }
}

TEST_F(ConfigFileTest, ReadsStopAt32767Characters) {
    Store("[cfg]\nsoList=" + std::string(100 * 1024, 'x') + "\nwinName=" + Repeat("汉", 40000) +
          "\nHotKey=Ctrl+A\n");
    EXPECT_EQ(file.Read("soList", ""), std::string(32767, 'x'));
    EXPECT_EQ(file.Read("winName", ""), Repeat("汉", 32767));  // characters, never a split one
    EXPECT_EQ(file.Read("HotKey", ""), "Ctrl+A");
}

TEST_F(ConfigFileTest, ValuesRoundTrip) {
    const std::string values[] = {
        "plain",       "two\nlines\n",
        "null",        "",
        " 1",          "1 ",
        "\"quoted\"",  "'q'",
        "a=b",         "x\r\ny",
        "中文 繁體",   "emoji 😀 beyond GBK",
        "tab\tinside", std::string(5000, 'v'),
    };
    for (const auto& v : values) {
        ASSERT_TRUE(file.Write("winName", v)) << v;
        EXPECT_EQ(file.Read("winName", "dflt"), v) << v;
    }
    // The documented escape: a literal "#br#" comes back as a line feed.
    ASSERT_TRUE(file.Write("soList", "a#br#b"));
    EXPECT_EQ(file.Read("soList", ""), "a\nb");
    EXPECT_NE(Bytes(path).find("soList=a#br#b"), std::string::npos);
}

TEST_F(ConfigFileTest, RefusedKeysWriteNothing) {
    const std::string_view keys[] = {"", "null", "undefined", "a=b", "x\nwinTop", "[cfg]", " x"};
    for (auto key : keys) EXPECT_FALSE(file.Write(key, "1")) << key;
    EXPECT_FALSE(sys::FileExists(path));

    Store("[cfg]\nwinTop=0\n");
    EXPECT_FALSE(file.Write("x\nwinTop", "1"));
    EXPECT_EQ(Bytes(path), "[cfg]\nwinTop=0\n");
}

TEST_F(ConfigFileTest, WriteKeepsEveryOtherLineAndReplacesTheFileWhole) {
    const std::string before = Gbk(
        "; "
        "注释\r\n[other]\r\nHotKey=保留\r\nzzz\r\n[cfg]\r\nunknownKey=未知\r\nHotKey=Alt+Space\r\n"
        "winTop=1\r\n");
    Store(before);
    ASSERT_TRUE(file.Write("hotkey", "Ctrl+Space"));
    EXPECT_EQ(Bytes(path),
              Gbk("; 注释\r\n[other]\r\nHotKey=保留\r\nzzz\r\n[cfg]\r\nunknownKey=未知\r\n"
                  "HotKey=Ctrl+Space\r\nwinTop=1\r\n"));
    EXPECT_EQ(sys::ListFiles(dir.path()),
              std::vector<std::string>{"cfg.ini"});  // no temporary left

    // A character outside GBK turns the whole file into UTF-8 with a BOM; nothing is lost.
    ASSERT_TRUE(file.Write("winName", "Tovo 😀"));
    std::string bytes = Bytes(path);
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(file.Read("winName", ""), "Tovo 😀");
    EXPECT_EQ(file.Read("unknownKey", ""), "未知");
    EXPECT_EQ(shell::FindIniValue(store::DecodeStoredText(bytes), "other", "HotKey"), "保留");

    // ...and back to GBK once every character fits again.
    ASSERT_TRUE(file.Write("winName", "托沃"));
    EXPECT_EQ(Bytes(path).find("\xEF\xBB\xBF"), std::string::npos);
    EXPECT_EQ(file.Read("winName", ""), "托沃");
}

// Values whose GBK bytes are also valid UTF-8 ("住院") read as the original program wrote them,
// and survive a write of another key.
TEST_F(ConfigFileTest, HanziWhoseGbkBytesAreAlsoUtf8ReadAndSurviveAWrite) {
    Store("[cfg]\r\nwinName=\xD7\xA1\xD4\xBA\r\n");
    EXPECT_EQ(file.Read("winName", ""), "住院");
    ASSERT_TRUE(file.Write("HotKey", "Ctrl+A"));
    EXPECT_EQ(file.Read("winName", ""), "住院");
    ASSERT_TRUE(file.Write("theme", "住院"));
    EXPECT_EQ(file.Read("theme", ""), "住院");
    EXPECT_EQ(Bytes(path), Gbk("[cfg]\r\nwinName=住院\r\nHotKey=Ctrl+A\r\ntheme=住院\r\n"));
}

TEST_F(ConfigFileTest, ADamagedLineDoesNotSpoilTheOthersOnWrite) {
    // "\x81\x20" is not GBK, so the file as a whole is neither UTF-8 nor GBK.
    Store(Gbk("[other]\nname=汉字\n") + "bad=\x81\x20!\n" + Gbk("[cfg]\nwinName=名称\n"));
    EXPECT_EQ(file.Read("winName", ""), "名称");
    ASSERT_TRUE(file.Write("HotKey", "Ctrl+A"));
    EXPECT_EQ(file.Read("winName", ""), "名称");
    EXPECT_EQ(shell::FindIniValue(store::DecodeStoredText(Bytes(path)), "other", "name"), "汉字");
}

TEST_F(ConfigFileTest, FailedWritesReportFailureAndLeaveTheFile) {
    Store("[cfg]\nwinTop=0\n");
    std::filesystem::permissions(std::filesystem::u8path(path), std::filesystem::perms::owner_read);
    EXPECT_EQ(file.Read("winTop", "x"), "0");
    EXPECT_FALSE(file.Write("winTop", "1"));
    EXPECT_EQ(Bytes(path), "[cfg]\nwinTop=0\n");
    std::filesystem::permissions(std::filesystem::u8path(path), std::filesystem::perms::owner_all);

    ConfigFile inMissingFolder(dir.path() + "no" + sys::PathSeparator() + "cfg.ini");
    EXPECT_FALSE(inMissingFolder.Write("winTop", "1"));

    ASSERT_TRUE(sys::MakeDirectories(dir.path() + "folder"));
    ConfigFile aFolder(dir.path() + "folder");
    EXPECT_EQ(aFolder.Read("winTop", "d"), "d");
    EXPECT_FALSE(aFolder.Write("winTop", "1"));
}

TEST(ConfigText, ConvertsLikeTheStoredTypes) {
    struct IntCase {
        std::string_view text;
        int value;
    } ints[] = {
        {"42", 42},
        {"  -3xyz", -3},
        {"+7", 7},
        {"\t 12 34", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+-1", 0},
        {"0x10", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& c : ints) EXPECT_EQ(shell::ConfigInt(c.text), c.value) << c.text;
    const std::string_view trueTexts[] = {"1"};
    const std::string_view falseTexts[] = {"0", "true", " 1", "1 ", "01", "", "2"};
    for (auto t : trueTexts) EXPECT_EQ(shell::ConfigBool(t), 1) << t;
    for (auto t : falseTexts) EXPECT_EQ(shell::ConfigBool(t), 0) << t;
}

// ---------------------------------------------------------------------------------------------

class ConfigStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    shell::AppState app = [this] {
        shell::AppState a;
        a.productName = "Tovo";
        a.exePath = "/opt/tovo/tovo";
        a.dataDir = dir.path();
        a.cfgPath = dir.path() + "cfg.ini";
        a.instanceKey = "8F6F6";
        a.languageCode = "zh-CN";
        a.mainWindow = 1;
        return a;
    }();
    test::FakeSettingsPort port;
    shell::LanguageStore language;
    shell::ConfigStore store{app, port, port, language};

    void Store(std::string_view lines) { ASSERT_TRUE(sys::WriteFileAtomic(app.cfgPath, lines)); }
    const Config& Load() {
        port.calls.clear();
        store.LoadAll();
        return store.config();
    }
};

TEST_F(ConfigStoreTest, MissingFileLoadsEveryDefault) {
    EXPECT_FALSE(store.loaded());
    const Config& cfg = Load();
    EXPECT_TRUE(store.loaded());
    const Config expected = test::DefaultConfig();
    for (const auto& key : shell::ConfigKeys()) {
        if (key.textField)
            EXPECT_EQ(cfg.*key.textField, expected.*key.textField) << key.name;
        else
            EXPECT_EQ(cfg.*key.intField, expected.*key.intField) << key.name;
    }
    EXPECT_EQ(shell::ConfigKeys().size(), 69u);
}

TEST_F(ConfigStoreTest, StoredTextsConvertByType) {
    Store(
        "[cfg]\n"
        "autoStart=true\n debug=\" 1\"\nnewVersionCheck=1\nlayoutType=  -3xyz\nlistType=abc\n"
        "winOpacity=+42\nlayoutLeftWidth=99999999999\ntabHoverDelay=-7\nedgeShowDelay=900\n"
        "mouseNotifyIconShowDelay=-5\nzoomLevel=50\nwinName=\nsoList=g|Google|true|g|https://g/"
        "?q=%s#br#b|Bing|false|b|https://b/?q=%s\n"
        "HotKey=Ctrl+Shift+K\nHotKeyEnable=0\nMemoryCache=1\n");
    const Config& cfg = Load();
    EXPECT_EQ(cfg.autoStart, 0);
    EXPECT_EQ(cfg.debug, 0);
    EXPECT_EQ(cfg.newVersionCheck, 1);
    EXPECT_EQ(cfg.layoutType, -3);
    EXPECT_EQ(cfg.listType, 0);
    EXPECT_EQ(cfg.winOpacity, 42);
    EXPECT_EQ(cfg.layoutLeftWidth, INT_MAX);
    EXPECT_EQ(cfg.tabHoverDelay, -7);
    EXPECT_EQ(cfg.edgeShowDelay, 500);
    EXPECT_EQ(cfg.mouseNotifyIconShowDelay, 0);
    EXPECT_EQ(cfg.zoomLevel, 50);
    EXPECT_EQ(cfg.winName, "");  // present but empty: not the default
    EXPECT_EQ(cfg.soList, "g|Google|true|g|https://g/?q=%s\nb|Bing|false|b|https://b/?q=%s");
    EXPECT_EQ(cfg.HotKey, "Ctrl+Shift+K");
    EXPECT_EQ(cfg.HotKeyEnable, 0);
    EXPECT_EQ(cfg.MemoryCache, 0);  // read at start-up only
    EXPECT_EQ(port.CallsTo("RegisterPanelHotKey"),
              std::vector<std::string>{"RegisterPanelHotKey 0 Ctrl+Shift+K"});

    // The clamps are in memory only.
    EXPECT_EQ(store.file().Read("edgeShowDelay", ""), "900");

    Store("[cfg]\nmouseNotifyIconShowDelay=300\nedgeShowDelay=-1\nMemoryCache=1\n");
    EXPECT_EQ(Load().mouseNotifyIconShowDelay, 255);
    EXPECT_EQ(store.config().edgeShowDelay, 0);
    EXPECT_EQ(store.ReadMemoryCache(), 1);
    EXPECT_EQ(Load().MemoryCache, 1);  // kept across loads
}

TEST_F(ConfigStoreTest, FirstLoadAppliesInOrder) {
    const std::vector<std::string> expected = {
        "AutoStartShortcutPath Tovo_8F6F6",
        "ShortcutExists /autostart/Tovo_8F6F6.desktop",
        "CreateAutoStartShortcut /autostart/Tovo_8F6F6.desktop",
        "SetPanelTopmost 1",
        "RegisterPanelHotKey 1 Alt+Space",
        "UpdateTrayIcon 0 0",
        "SetCornerPoll 0",
        "SetEdgeDocking 0",
        "KeepPanelOnScreen",
        "SetBackupTimer 0",
    };
    Load();
    EXPECT_EQ(port.calls, expected);
    ASSERT_EQ(port.createdShortcuts.size(), 1u);
    EXPECT_EQ(port.createdShortcuts[0].target, "/opt/tovo/tovo");
    EXPECT_EQ(port.createdShortcuts[0].description, "Tovo");
    EXPECT_EQ(port.createdShortcuts[0].arguments, std::vector<std::string>{"-AutoStart"});
}

TEST_F(ConfigStoreTest, ReloadAlsoAppliesTheViewAndTellsThePage) {
    app.webReady = 1;
    app.settingsWindow = 2;
    port.existingFiles.insert("/autostart/Tovo_8F6F6.desktop");
    Store(
        "[cfg]\nwinTop=0\nNotifyIcon=2\nhideNotifyIcon=1\nzoomLevel=50\nlockPanelSize=1\n"
        "mouseHotKeyEnable=1\nedgeHide=1\nautoBack=1\n");
    const std::vector<std::string> expected = {
        "AutoStartShortcutPath Tovo_8F6F6",
        "ShortcutExists /autostart/Tovo_8F6F6.desktop",
        "SetPanelTopmost 0",
        "RaiseSettingsWindow",
        "RegisterPanelHotKey 1 Alt+Space",
        "UpdateTrayIcon 1 2",
        "SetViewZoom 70",
        "SetBorderResize 0",
        "ReevaluateTrimming",
        "StartMouseHook",
        "SetCornerPoll 0",
        "SetEdgeDocking 1",
        "SetBackupTimer 1",
        "RunPanelScript javascript:loadCfg();",
    };
    Load();
    EXPECT_EQ(port.calls, expected);

    Store("[cfg]\nzoomLevel=900\ndblclickShowTask=1\n");
    Load();
    EXPECT_EQ(port.CallsTo("SetViewZoom"), std::vector<std::string>{"SetViewZoom 600"});
    EXPECT_EQ(port.CallsTo("SetBorderResize"), std::vector<std::string>{"SetBorderResize 1"});
    EXPECT_EQ(port.CallsTo("StartMouseHook").size(), 1u);
}

TEST_F(ConfigStoreTest, CornerShowWinsOverEdgeDocking) {
    Store("[cfg]\ndeskCornerShow=1\nedgeHide=1\n");
    EXPECT_EQ(Load().edgeHide, 0);
    EXPECT_LT(port.IndexOf("SetCornerPoll 1"), port.IndexOf("SetEdgeDocking 0"));
    EXPECT_LT(port.IndexOf("SetEdgeDocking 0"), port.IndexOf("KeepPanelOnScreen"));
    EXPECT_EQ(port.IndexOf("SetEdgeDocking 1"), -1);
}

TEST_F(ConfigStoreTest, PollTimersThatCannotBeCreatedAreReported) {
    port.cornerPollResult = false;
    port.edgeDockingResult = false;
    Store("[cfg]\ndeskCornerShow=0\nedgeHide=1\n");
    Load();
    EXPECT_EQ(port.CallsTo("ShowNotice").size(), 1u);  // disarming the corner poll cannot fail
    Store("[cfg]\ndeskCornerShow=1\n");
    Load();
    EXPECT_EQ(port.CallsTo("ShowNotice"),
              std::vector<std::string>{"ShowNotice 定时器创建失败！| "});
}

TEST_F(ConfigStoreTest, AutoStartShortcutIsCreatedWhenMissingAndRemovedWhenOff) {
    const std::string link = "/autostart/Tovo_8F6F6.desktop";
    struct Case {
        const char* what;
        std::string stored;  // autoStart
        bool exists;
        bool createWorks;
        std::string folder;
        std::vector<std::string> expected;  // calls naming the shortcut or a notice
    } cases[] = {
        {"on, missing",
         "1",
         false,
         true,
         "/autostart/",
         {"ShortcutExists " + link, "CreateAutoStartShortcut " + link}},
        {"on, present: never rewritten",
         "1",
         true,
         true,
         "/autostart/",
         {"ShortcutExists " + link}},
        {"on, creation fails",
         "1",
         false,
         false,
         "/autostart/",
         {"ShortcutExists " + link, "CreateAutoStartShortcut " + link,
          "ShowNotice 开机启动，设置失败| "}},
        {"on, no autostart folder", "1", false, true, "", {"ShowNotice 开机启动，设置失败| "}},
        {"off", "0", true, true, "/autostart/", {"RemoveAutoStartShortcut " + link}},
        {"\"true\" is off", "true", true, true, "/autostart/", {"RemoveAutoStartShortcut " + link}},
        {"off, no folder", "0", false, true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port = test::FakeSettingsPort();
        port.autoStartFolder = c.folder;
        port.createShortcutResult = c.createWorks;
        if (c.exists) port.existingFiles.insert(link);
        Store("[cfg]\nautoStart=" + c.stored + "\n");
        Load();
        std::vector<std::string> seen;
        for (const auto& call : port.calls)
            if (call.find("Shortcut ") != std::string::npos || call.find("ShortcutExists") == 0 ||
                call.starts_with("ShowNotice"))
                seen.push_back(call);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(ConfigStoreTest, AutoStartOfAnotherDataFolderComesBackOnIt) {
    app.dataDirGiven = true;
    Load();
    ASSERT_EQ(port.createdShortcuts.size(), 1u);
    EXPECT_EQ(port.createdShortcuts[0].arguments,
              (std::vector<std::string>{"-AutoStart", "--data-dir", dir.path()}));
}

TEST_F(ConfigStoreTest, SelectsTheLanguagePackOfTheSettingOrTheSystem) {
    struct Case {
        const char* stored;  // the language line of cfg.ini ("" for none)
        const char* system;
        const char* exit;  // the pack's caption of the tray menu's last entry
    };
    const Case cases[] = {
        {"", "zh-CN", "退出"},
        {"", "zh-TW", "結束"},
        {"", "en", "Exit"},
        {"language=0\n", "en", "Exit"},
        {"language=1\n", "en", "退出"},
        {"language=2\n", "zh-CN", "結束"},
        {"language=3\n", "zh-TW", "Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " on " + c.system);
        app.languageCode = c.system;
        Store(std::string("[cfg]\n") + c.stored);
        Load();
        EXPECT_EQ(language.Caption("menu.exit"), c.exit);
    }
}

// ---------------------------------------------------------------------------------------------

class ReloadTest : public ConfigStoreTest {
protected:
    test::FakeTimerPort timers;
    shell::ReloadScheduler reload{timers, app, store};
};

TEST_F(ReloadTest, ABurstOfSavesGivesOneReload) {
    app.webReady = 1;
    store.LoadAll();
    port.calls.clear();
    const std::pair<const char*, const char*> saves[] = {
        {"winTop", "0"}, {"HotKey", "Ctrl+K"}, {"autoBack", "1"}};
    for (auto [key, value] : saves) {
        EXPECT_TRUE(store.file().Write(key, value));
        EXPECT_TRUE(reload.Schedule());
    }
    ASSERT_EQ(timers.armed.size(), 1u);
    EXPECT_EQ(timers.armed.begin()->second.intervalMs, 1u);
    EXPECT_TRUE(port.calls.empty());  // nothing before the timer fires

    EXPECT_TRUE(timers.Fire(shell::ReloadScheduler::kTimerId));
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_EQ(port.CallsTo("RunPanelScript").size(), 1u);
    EXPECT_EQ(store.config().winTop, 0);
    EXPECT_EQ(store.config().HotKey, "Ctrl+K");
    EXPECT_EQ(store.config().autoBack, 1);

    // "undefined" writes nothing, yet the reload still runs.
    EXPECT_FALSE(store.file().Write("undefined", "1"));
    EXPECT_TRUE(reload.Schedule());
    EXPECT_TRUE(timers.Fire(shell::ReloadScheduler::kTimerId));
    EXPECT_EQ(port.CallsTo("RunPanelScript").size(), 2u);
}

TEST_F(ReloadTest, NoReloadWithoutThePanelOrATimer) {
    app.mainWindow = 0;
    ASSERT_TRUE(reload.Schedule());
    EXPECT_TRUE(timers.Fire(shell::ReloadScheduler::kTimerId));
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_TRUE(port.calls.empty());
    EXPECT_FALSE(store.loaded());

    timers.armResult = false;
    EXPECT_FALSE(reload.Schedule());
}

}  // namespace
}  // namespace tovo
