// The program's life around the desktop: stale temporary files removed at start, the quit
// sequence that writes the memory cache, and trimming while the panel is hidden.
#include "desktop/stale_temporaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "desktop/memory_trim.h"
#include "desktop/quit_sequence.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/timer_port.h"
#include "platform/web_engine.h"
#include "store/memory_cache.h"
#include "store/stored_text.h"
#include "support/temp_dir.h"

namespace tovo::desktop {
namespace {

using store::DecodeStoredText;
using store::LoadMemoryCache;
using store::MemoryCache;
using store::MemoryCacheFile;
using store::MemoryCacheKeyFile;

TEST(StaleTemporaries, RecognisesOnlyTheSaveSiblingForm) {
    struct Case {
        const char* name;
        unsigned long pid;
    } cases[] = {
        {"JDB.json.tmp-1234-987654321", 1234},
        {"cfg.ini.tmp-7-0", 7},
        {"42.png.tmp-300-18446744073709551615", 300},
        {"JDB.json", 0},
        {"JDB.json.tmp-", 0},
        {"JDB.json.tmp-12", 0},
        {"JDB.json.tmp-12-", 0},
        {"JDB.json.tmp--5", 0},
        {"JDB.json.tmp-x1-5", 0},
        {"JDB.json.tmp-1-5a", 0},
        {".tmp-1-5", 0},
        {"JDB.json.tmp-99999999999-1", 0},  // no such process id
        {"notes.tmp-file.txt", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TemporaryWriterPid(c.name), c.pid) << c.name;
}

TEST(StaleTemporaries, RemovesWhatDeadWritersLeftAndNothingElse) {
    test::TempDir dir;
    const std::string own = std::to_string(sys::CurrentProcessId());
    // Larger than any process id Linux hands out, and not a multiple of 4 as Windows' are.
    const std::string dead = "99999999";
    const std::vector<std::string> files = {
        "JDB.json", "JDB.json.tmp-" + dead + "-1", "cfg.ini.tmp-" + dead + "-22",
        "cfg.ini",  "JDB.json.tmp-" + own + "-3",  "readme.tmp-notes",
    };
    for (const std::string& f : files) ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + f, "x"));

    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2);
    std::vector<std::string> left = sys::ListFiles(dir.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"JDB.json", "JDB.json.tmp-" + own + "-3", "cfg.ini",
                                              "readme.tmp-notes"}));
    EXPECT_EQ(RemoveStaleTemporaries(dir.path() + "missing/"), 0);
}

// A page that answers its keys when told to.
class KeysView : public platform::WebView {
public:
    std::function<void(std::optional<std::string>)> pending;
    std::string asked;
    bool SetTransparent(bool) override { return false; }
    void Resize(int, int) override {}
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void SetFocus(bool) override {}
    void SetNavigationToNewWindowEnabled(bool) override {}
    void SetMemoryCacheEnabled(bool) override {}
    bool SetCspCheckEnabled(bool) override { return false; }
    bool SetDeviceParameter(std::string_view, std::string_view) override { return false; }
    void SetZoomFactor(double) override {}
    void LoadUrl(std::string_view) override {}
    void Reload() override {}
    void SetUrlBeginHandler(platform::UrlBeginHandler) override {}
    void SetDialogHandlers(platform::PageDialogHandlers) override {}
    bool BindFunctionImpl(std::string_view, int, platform::BoundFunction) override { return false; }
    void RunScript(std::string_view) override {}
    void EvaluateToString(std::string_view s,
                          std::function<void(std::optional<std::string>)> done) override {
        asked = s;
        pending = std::move(done);
    }
    bool ShowDevTools() override { return false; }
    void RunEditorCommand(platform::EditorCommand) override {}
    void SetLoadFinishedHandler(std::function<void(const std::string&)>) override {}
};

class QuitTest : public ::testing::Test {
protected:
    QuitParts Parts(bool memoryOn) {
        QuitParts p;
        p.cacheDir = dir.path();
        p.memoryCacheOn = [memoryOn] { return memoryOn; };
        p.cache = &cache;
        p.view = &view;
        p.hidePanel = [this] { events.push_back("hide"); };
        p.removeTray = [this] { events.push_back("tray"); };
        p.after = [this](unsigned ms, std::function<void()> fn) {
            EXPECT_EQ(ms, QuitSequence::kKeysTimeoutMs);
            timeout = std::move(fn);
        };
        p.endLoop = [this] { events.push_back("end"); };
        return p;
    }
    std::optional<std::string> Read(const std::string& path) { return sys::ReadFile(path); }

    test::TempDir dir;
    MemoryCache cache;
    KeysView view;
    std::vector<std::string> events;
    std::function<void()> timeout;
};

TEST_F(QuitTest, WritesTheCacheAndThePagesKeysThenEnds) {
    cache.Store("1700", "icon one");
    cache.Store("2700", "icon two");
    cache.Store("1600", "an older key of item 1");
    QuitSequence quit(Parts(true));
    quit.Run();
    quit.Run();  // a second request while quitting changes nothing
    EXPECT_EQ(view.asked, "getCacheKey()");
    EXPECT_EQ(events, std::vector<std::string>{"hide"});
    // The cache is on disk before the page answers.
    EXPECT_TRUE(Read(MemoryCacheFile(dir.path())));

    view.pending(std::string(R"({"1":"1700","2":"2700","3":"名"})"));
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "tray", "end"}));
    timeout();  // the time limit passing afterwards changes nothing
    EXPECT_EQ(events.size(), 3u);

    MemoryCache loaded;
    ASSERT_TRUE(LoadMemoryCache(dir.path(), loaded));
    EXPECT_EQ(loaded.size(), 2u);  // the key no item uses any more is gone
    EXPECT_EQ(loaded.Find("2700"), "icon two");
    auto keys = Read(MemoryCacheKeyFile(dir.path()));
    ASSERT_TRUE(keys);
    EXPECT_EQ(DecodeStoredText(*keys), R"({"1":"1700","2":"2700","3":"名"})");
    EXPECT_NE(*keys, R"({"1":"1700","2":"2700","3":"名"})");  // stored as GBK
}

TEST_F(QuitTest, APageThatDoesNotAnswerDoesNotHoldTheQuitUp) {
    cache.Store("1700", "icon");
    QuitSequence quit(Parts(true));
    quit.Run();
    ASSERT_TRUE(timeout);
    timeout();
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "tray", "end"}));
    view.pending(std::string("{}"));  // too late: nothing more is written
    MemoryCache loaded;
    ASSERT_TRUE(LoadMemoryCache(dir.path(), loaded));
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(Read(MemoryCacheKeyFile(dir.path())));
}

TEST_F(QuitTest, WithTheCacheOffNothingIsWritten) {
    cache.Store("1700", "icon");
    QuitSequence quit(Parts(false));
    quit.Run();
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "tray", "end"}));
    EXPECT_TRUE(view.asked.empty());
    EXPECT_FALSE(sys::DirectoryExists(dir.path() + "cache"));
}

TEST_F(QuitTest, ChangedCacheIsWrittenWhenThePanelHides) {
    QuitSequence quit(Parts(true));
    quit.SaveIfChanged();  // nothing stored yet: nothing written
    EXPECT_FALSE(Read(MemoryCacheFile(dir.path())));
    cache.Store("1700", "icon");
    quit.SaveIfChanged();
    view.pending(std::string(R"({"1":"1700"})"));
    EXPECT_TRUE(events.empty());  // the program goes on
    EXPECT_TRUE(Read(MemoryCacheKeyFile(dir.path())));
    sys::RemoveFile(MemoryCacheFile(dir.path()));
    view.pending = nullptr;
    quit.SaveIfChanged();  // unchanged since: not written again
    EXPECT_FALSE(Read(MemoryCacheFile(dir.path())));
    EXPECT_FALSE(view.pending);
}

TEST_F(QuitTest, KeysThatAreNoObjectAreNotWritten) {
    QuitSequence quit(Parts(true));
    quit.Run();
    view.pending(std::string("undefined"));
    EXPECT_FALSE(Read(MemoryCacheKeyFile(dir.path())));
    EXPECT_EQ(Read(MemoryCacheFile(dir.path())), MemoryCache().Serialize());
}

class RecordingTimers : public platform::TimerPort {
public:
    std::map<unsigned, unsigned> armed;
    std::function<void()> fire;
    bool Arm(unsigned id, unsigned ms, std::function<void()> f) override {
        armed[id] = ms;
        fire = std::move(f);
        return true;
    }
    void Kill(unsigned id) override { armed.erase(id); }
};

TEST(MemoryTrimTest, TrimsWhileHiddenAndStopsWhenShown) {
    RecordingTimers timers;
    int trims = 0;
    MemoryTrim trim(timers, [&] { ++trims; });
    trim.Reevaluate(false, true);  // hidden: at once, then every 10 s
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(timers.armed[kTrimTimerId], 10000u);
    timers.fire();
    EXPECT_EQ(trims, 2);
    trim.Reevaluate(true, true);  // shown
    EXPECT_TRUE(timers.armed.empty());
    trim.Reevaluate(false, false);  // hidden, setting off
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_EQ(trims, 2);
}

}  // namespace
}  // namespace tovo::desktop
