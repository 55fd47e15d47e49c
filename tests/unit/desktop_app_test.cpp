// The desktop composed once from the test double of every port: what both systems now share
// (the tray hover, stale temporaries, trimming on a settings change, the mouse triggers and the
// end requests) is proved here, natively and under Wine.
#include "desktop/desktop_app.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/hotkey_text.h"
#include "desktop/hotkeys.h"
#include "desktop/memory_trim.h"
#include "desktop/panel_requests.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "support/fake_desktop_ports.h"
#include "support/fake_system_facts.h"
#include "support/temp_dir.h"

namespace tovo::desktop {
namespace {

constexpr unsigned kTrayHoverTimer = 61401;
constexpr unsigned kReloadTimer = shell::ReloadScheduler::kTimerId;

// One desktop on its own data folder; `cfg` holds lines of cfg.ini.
struct Desktop {
    explicit Desktop(const std::string& cfg = "") {
        shell::StartupFacts f;
        f.exePath = dir.path() + "tovo";
        f.exeDirWritable = true;
        f.tempDir = dir.path();
        app = shell::BuildAppState(f, dir.path() + "data");
        EXPECT_TRUE(sys::MakeDirectories(app.dataDir));
        if (!cfg.empty()) {
            EXPECT_TRUE(sys::WriteFileAtomic(app.cfgPath, "[cfg]\n" + cfg));
        }
    }
    bool Start() {
        int code = -1;
        desktop = DesktopApp::Create(fake.Ports(), app, paths, false, &code);
        return desktop != nullptr;
    }
    void Request(std::string_view command) {
        desktop->AnswerRequest(shell::BuildShowRequest(command));
        fake.RunPosted();
    }

    test::TempDir dir;
    test::FakeSystemFacts facts = test::FakeSystemFacts::Linux();
    shell::AppState app;
    launch::PathVariables paths{facts, dir.path()};
    test::FakeDesktop fake;
    std::unique_ptr<DesktopApp> desktop;
};

TEST(DesktopApp, StaleTemporariesAreRemovedAtEveryStart) {
    Desktop d;
    // Larger than any process id Linux hands out, and not a multiple of 4 as Windows' are.
    const std::string stale = ".tmp-99999999-1";
    const std::vector<std::string> folders = {
        d.app.dataDir, d.app.backupDir, d.app.dataDir + "cache/", d.app.dataDir + "cache/icon/"};
    for (const std::string& folder : folders) {
        ASSERT_TRUE(sys::MakeDirectories(folder));
        ASSERT_TRUE(sys::WriteFileAtomic(folder + "kept.txt", "x"));
        ASSERT_TRUE(sys::WriteFileAtomic(folder + "JDB.json" + stale, "x"));
    }
    ASSERT_TRUE(d.Start());
    for (const std::string& folder : folders) {
        std::vector<std::string> left = sys::ListFiles(folder);
        EXPECT_EQ(std::count(left.begin(), left.end(), "JDB.json" + stale), 0) << folder;
        EXPECT_EQ(std::count(left.begin(), left.end(), "kept.txt"), 1) << folder;
    }
}

TEST(DesktopApp, TrayHoverWaitsAtLeastOneMillisecondForAStillPointer) {
    struct Case {
        std::string delay;
        unsigned armedMs;
        bool pointerMoves, shows;
    } cases[] = {{"0", 1, false, true},
                 {"-5", 1, false, true},
                 {"300", 255, false, true},
                 {"40", 40, true, false}};
    for (const Case& c : cases) {
        Desktop d("mouseNotifyIconShow=1\nmouseNotifyIconShowDelay=" + c.delay + "\n");
        ASSERT_TRUE(d.Start());
        d.Request("Hide");
        ASSERT_FALSE(d.fake.window.visible);
        d.fake.tray.handlers.hover();
        d.fake.tray.handlers.hover();  // one wait at a time
        ASSERT_EQ(d.fake.timers.armed.count(kTrayHoverTimer), 1u) << c.delay;
        EXPECT_EQ(d.fake.timers.armed.at(kTrayHoverTimer).intervalMs, c.armedMs) << c.delay;
        if (c.pointerMoves) d.fake.screen.pointer = platform::PointerPosition{11, 1070};
        d.fake.timers.Fire(kTrayHoverTimer);
        EXPECT_EQ(d.fake.timers.armed.count(kTrayHoverTimer), 0u);
        EXPECT_EQ(d.fake.window.visible, c.shows) << c.delay;
    }
    // Without the option the hover does nothing.
    Desktop off("mouseNotifyIconShow=0\n");
    ASSERT_TRUE(off.Start());
    off.Request("Hide");
    off.fake.tray.handlers.hover();
    EXPECT_EQ(off.fake.timers.armed.count(kTrayHoverTimer), 0u);
}

TEST(DesktopApp, TrimmingFollowsItsSettingWhenTheSettingsAreSaved) {
    Desktop d("enableActiveMemoryManagement=0\n");
    ASSERT_TRUE(d.Start());
    d.Request("Hide");
    EXPECT_EQ(d.fake.timers.armed.count(kTrimTimerId), 0u);
    EXPECT_EQ(d.fake.process.releases, 0);

    d.Request("Settings");
    ASSERT_EQ(d.fake.settingsWindows.size(), 1u);
    test::FakeWebView& page = *d.fake.engine.view;
    for (const char* on : {"1", "0"}) {
        page.Call("sendMessage_set", {"cfg", "save", "enableActiveMemoryManagement", on});
        ASSERT_TRUE(d.fake.timers.Fire(kReloadTimer));
        const bool armed = d.fake.timers.armed.count(kTrimTimerId) == 1;
        EXPECT_EQ(armed, std::string(on) == "1") << on;
    }
    // Turning it on trimmed at once: the heap, the engine and the idle extraction helpers.
    EXPECT_EQ(d.fake.process.releases, 1);
    EXPECT_EQ(d.fake.iconJobs->idleEnds, 1);
}

TEST(DesktopApp, MouseTriggersHandOverOneToggleAndKeepQuietBeforeAFullScreenWindow) {
    Desktop d("fullScreenMode=1\nmouseHotKeyEnable=1\n");
    ASSERT_TRUE(d.Start());
    d.Request("Hide");
    ASSERT_FALSE(d.fake.mouse.applied.empty());
    EXPECT_TRUE(d.fake.mouse.applied.back().hotKeyEnable);
    EXPECT_EQ(d.fake.mouse.starts, 1);

    // Triggers from the watching thread before the UI thread runs give one toggle.
    d.fake.mouse.toggle();
    d.fake.mouse.toggle();
    EXPECT_EQ(d.fake.posted.size(), 1u);
    d.fake.RunPosted();
    EXPECT_TRUE(d.fake.window.visible);

    EXPECT_FALSE(d.fake.mouse.quiet());
    d.fake.screen.fullScreen = true;
    EXPECT_TRUE(d.fake.mouse.quiet());

    Desktop loud("fullScreenMode=0\n");
    ASSERT_TRUE(loud.Start());
    loud.fake.screen.fullScreen = true;
    EXPECT_FALSE(loud.fake.mouse.quiet());
}

TEST(DesktopApp, EveryEndRequestRunsTheQuitSequenceOnce) {
    Desktop d("notExitClose=1\n");
    ASSERT_TRUE(d.Start());
    // The close request hides when the user chose so.
    d.fake.window.onClose();
    EXPECT_FALSE(d.fake.window.visible);
    EXPECT_EQ(d.fake.loopEnds, 0);

    // The system's end request quits; a second one while it runs does nothing more.
    d.fake.process.quit();
    d.fake.process.quit();
    // The page does not answer for its keys: the wait ends and so does the loop.
    for (auto& [id, timer] : std::map(d.fake.timers.armed))
        if (id >= 61500 && id < 61564) d.fake.timers.Fire(id);
    EXPECT_EQ(d.fake.loopEnds, 1);
}

}  // namespace
}  // namespace tovo::desktop

namespace tovo::desktop {
namespace {

TEST(DesktopApp, SearchQuestionsAreAnsweredByThePanelPageOrEndedByTheirTime) {
    Desktop d;
    ASSERT_TRUE(d.Start());
    test::FakeWebView& page = *d.fake.engine.view;
    std::vector<std::string> answers;
    auto ask = [&](const std::string& request) {
        d.desktop->AnswerRequestLater(shell::BuildShowRequest(request),
                                      [&answers](std::string a) { answers.push_back(a); });
    };
    page.scripts.clear();
    ask("Explain:a'b");
    ASSERT_EQ(page.scripts.size(), 1u);
    EXPECT_NE(page.scripts[0].find("Fn.search.reply('1','a\\'b',true)"), std::string::npos)
        << page.scripts[0];
    EXPECT_TRUE(answers.empty());  // the page has not answered yet
    page.Call("sendMessage", {"search", "answer", "1", R"([{"kind":"item"}])"});
    page.Call("sendMessage", {"search", "answer", "1", "[]"});  // once only
    EXPECT_EQ(answers, std::vector<std::string>{"[{\"kind\":\"item\"}]\n"});

    // A page that is not ready answers ""; one that never answers is given up after its time.
    answers.clear();
    ask("Query:x");
    page.Call("sendMessage", {"search", "answer", "2", ""});
    ask("Query:y");
    unsigned waiting = 0;
    for (const auto& [id, timer] : d.fake.timers.armed)
        if (timer.intervalMs == 4000) waiting = id;
    ASSERT_NE(waiting, 0u);
    ASSERT_TRUE(d.fake.timers.Fire(waiting));
    // A list longer than the channel carries is refused whole, not cut into broken JSON.
    ask("Query:z");
    page.Call("sendMessage",
              {"search", "answer", "4", "[" + std::string(kMaxQuestionAnswerBytes, ' ') + "]"});
    // Other requests are answered at once; an overlong text is refused before the page sees it.
    ask("Nothing");
    const size_t scripts = page.scripts.size();
    ask("Query:" + std::string(kMaxQuestionBytes + 1, 'x'));
    EXPECT_EQ(page.scripts.size(), scripts);
    ASSERT_EQ(answers.size(), 5u);
    for (const std::string& a : answers) EXPECT_TRUE(IsErrorAnswer(a)) << a.substr(0, 80);
    EXPECT_NE(answers[0].find("not ready"), std::string::npos);
    EXPECT_NE(answers[1].find("did not answer"), std::string::npos);
    EXPECT_NE(answers[2].find("too long to send"), std::string::npos);
    EXPECT_NE(answers[4].find("too long"), std::string::npos);
}

TEST(DesktopApp, APanelHotkeyTheDesktopRefusesLeavesTheKeyItReplacedInCfgIni) {
    Desktop d("HotKey=Ctrl+Alt+T\nHotKeyEnable=1\n");
    ASSERT_TRUE(d.Start());
    auto registered = [&d]() -> std::string {
        auto it = d.fake.hotkeys.registered.find(kPanelHotkeyId);
        if (it == d.fake.hotkeys.registered.end()) return "nothing";
        return FormatHotKey(it->second.second, it->second.first);
    };
    auto storedKey = [&d] {
        const std::string text = sys::ReadFile(d.app.cfgPath).value_or("");
        const size_t at = text.find("HotKey=");
        return at == std::string::npos
                   ? std::string()
                   : text.substr(at + 7, text.find_first_of("\r\n", at) - at - 7);
    };
    ASSERT_EQ(registered(), "Ctrl+Alt+T");

    // The settings store a new key at once; the desktop asks its user, who declines.
    d.Request("Settings");
    test::FakeWebView& page = *d.fake.engine.view;
    page.Call("sendMessage_set", {"cfg", "save", "HotKey", "Ctrl+Alt+K"});
    ASSERT_TRUE(d.fake.timers.Fire(kReloadTimer));
    ASSERT_EQ(registered(), "Ctrl+Alt+K");
    ASSERT_EQ(storedKey(), "Ctrl+Alt+K");
    d.fake.hotkeys.Refuse(kPanelHotkeyId);
    d.fake.RunPosted();
    ASSERT_EQ(d.fake.notifier.notes.size(), 1u);
    EXPECT_NE(d.fake.notifier.notes[0].find("Ctrl+Alt+K"), std::string::npos);
    EXPECT_EQ(storedKey(), "Ctrl+Alt+T");
    EXPECT_EQ(registered(), "Ctrl+Alt+T");                                 // asked for again
    EXPECT_NE(page.scripts.back().find("Ctrl+Alt+T"), std::string::npos);  // the field shows it

    // Refused in turn, it stays configured but unbound: no going back and forth.
    d.fake.hotkeys.Refuse(kPanelHotkeyId);
    d.fake.RunPosted();
    EXPECT_EQ(d.fake.notifier.notes.size(), 2u);
    EXPECT_EQ(storedKey(), "Ctrl+Alt+T");
    EXPECT_EQ(registered(), "nothing");

    // A key refused with nothing before it (as configured at a start) stays as the user wrote it.
    Desktop fresh("HotKey=Ctrl+Alt+J\nHotKeyEnable=1\n");
    ASSERT_TRUE(fresh.Start());
    fresh.fake.hotkeys.Refuse(kPanelHotkeyId);
    fresh.fake.RunPosted();
    EXPECT_EQ(fresh.fake.notifier.notes.size(), 1u);
    EXPECT_NE(sys::ReadFile(fresh.app.cfgPath).value_or("").find("HotKey=Ctrl+Alt+J"),
              std::string::npos);
}

}  // namespace
}  // namespace tovo::desktop
