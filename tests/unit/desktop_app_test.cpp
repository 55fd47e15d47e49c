// The desktop composed once from the test double of every port: what both systems now share
// (the tray hover, stale temporaries, trimming on a settings change, the mouse triggers and the
// end requests) is proved here, natively and under Wine.
#include "desktop/desktop_app.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "launch/path_vars.h"
#include "platform/files.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "store/memory_trim.h"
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
    EXPECT_EQ(d.fake.timers.armed.count(store::kTrimTimerId), 0u);
    EXPECT_EQ(d.fake.process.releases, 0);

    d.Request("Settings");
    ASSERT_EQ(d.fake.settingsWindows.size(), 1u);
    test::FakeWebView& page = *d.fake.engine.view;
    for (const char* on : {"1", "0"}) {
        page.Call("sendMessage_set", {"cfg", "save", "enableActiveMemoryManagement", on});
        ASSERT_TRUE(d.fake.timers.Fire(kReloadTimer));
        const bool armed = d.fake.timers.armed.count(store::kTrimTimerId) == 1;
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
