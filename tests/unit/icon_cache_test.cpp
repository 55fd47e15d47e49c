#include "icons/icon_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "support/temp_dir.h"
#include "webhost/resource_server.h"

namespace tovo::icons {
namespace {

// Stands in for the extraction process: writes "icon of " + spec, or fails for specs holding
// "broken", or reports a time-out for specs holding "hangs".
class FakeRunner : public platform::IconJobRunner {
public:
    platform::IconJobResult Run(const std::string& spec, const std::string& out,
                                int pixels) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(spec + "@" + std::to_string(pixels));
        }
        if (spec.find("broken") != std::string::npos) return platform::IconJobResult::Failed;
        if (spec.find("hangs") != std::string::npos) return platform::IconJobResult::TimedOut;
        if (spec.find("held") != std::string::npos) {
            std::unique_lock<std::mutex> lock(mutex);
            held += 1;
            gate.notify_all();
            gate.wait(lock, [&] { return released; });
        }
        if (spec.find("slow") != std::string::npos) {
            if (busy.fetch_add(1) != 0) overlapped = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            busy.fetch_sub(1);
        }
        return sys::WriteFileAtomic(out, "icon of " + spec) ? platform::IconJobResult::Written
                                                            : platform::IconJobResult::Failed;
    }
    // Jobs whose spec holds "held" wait inside the extraction until Release().
    void WaitUntilHeld(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        gate.wait(lock, [&] { return held >= count; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        gate.notify_all();
    }
    std::mutex mutex;
    std::condition_variable gate;
    int held = 0;
    bool released = false;
    std::vector<std::string> jobs;
    std::atomic<int> busy{0};
    std::atomic<bool> overlapped{false};
};

// The UI thread's queue: tasks posted by the workers, run when the test says so.
class UiQueue {
public:
    void Post(std::function<void()> task) {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        cv_.notify_all();
    }
    // Runs posted tasks until `done` holds (or two seconds pass).
    bool RunUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            std::vector<std::function<void()>> tasks;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!cv_.wait_until(lock, until, [&] { return !tasks_.empty(); })) return false;
                tasks.swap(tasks_);
            }
            for (auto& t : tasks) t();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::function<void()>> tasks_;
};

class IconCacheTest : public ::testing::Test {
protected:
    IconCacheTest() {
        IconCacheOptions options;
        options.cacheDir = dir.path() + "cache" + sys::PathSeparator();
        options.pixels = 96;
        options.postToUi = [this](std::function<void()> t) { ui.Post(std::move(t)); };
        cache = std::make_unique<IconCache>(options, runner);
        existing = dir.path() + "program";
        sys::WriteFileAtomic(existing, "#!/bin/sh\n");
        sys::WriteFileAtomic(existing + "broken", "no icon in here");
    }
    std::string File(std::string_view id) { return cache->CacheFile(id); }
    // A fresh cache with `workers` background extractions at once.
    void Restart(int workers) {
        cache = nullptr;
        IconCacheOptions options;
        options.cacheDir = dir.path() + "cache" + sys::PathSeparator();
        options.workers = workers;
        options.postToUi = [this](std::function<void()> t) { ui.Post(std::move(t)); };
        cache = std::make_unique<IconCache>(options, runner);
    }

    test::TempDir dir;
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    UiQueue ui;
    std::unique_ptr<IconCache> cache;
    std::string existing;
};

TEST_F(IconCacheTest, WhatIsMadeForEachKindOfSpec) {
    const std::string missing = dir.path() + "gone";
    struct Case {
        std::string spec;
        bool result;
        bool fileWritten;
    };
    const Case cases[] = {
        {existing, true, true},
        {existing + "|" + existing, true, true},
        {"URL:|" + existing, true, true},  // a web link with an icon of its own
        {"$recycle", true, false},         // answered from the program's own pictures
        {"$$shutdown", true, false},
        {"URL:|", false, false},
        {"url:|", false, false},
        {missing, false, false},  // nothing to take an icon from
        {existing + "|" + missing, false, false},
        {existing + "|" + existing + "broken", false, false},
        {"a|b|c", false, false},
    };
    int id = 100;
    for (const Case& c : cases) {
        const std::string itemId = std::to_string(++id);
        EXPECT_EQ(cache->CreateIconCache(itemId, c.spec), c.result) << c.spec;
        EXPECT_EQ(sys::FileExists(File(itemId)), c.fileWritten) << c.spec;
    }
    // Ids that are not plain numbers never become paths.
    for (std::string_view bad : {"../x", "", "1/2", "1.png"}) {
        EXPECT_FALSE(cache->CreateIconCache(bad, existing)) << bad;
        EXPECT_FALSE(cache->QueueIconCache(bad, existing)) << bad;
    }
    EXPECT_EQ(File("101"), dir.path() + "cache" + sys::PathSeparator() + "icon" +
                               sys::PathSeparator() + "101.png");
    EXPECT_EQ(sys::ReadFile(File("101")).value_or(""), "icon of " + existing);
    EXPECT_EQ(runner->jobs.front(), existing + "@96");

    cache->DeleteIconCache("101");
    EXPECT_FALSE(sys::FileExists(File("101")));
    cache->DeleteIconCache("101");  // again: harmless
}

TEST_F(IconCacheTest, PreviewImagesLeaveNoFileBehind) {
    EXPECT_EQ(cache->IconImage(existing), "icon of " + existing);
    EXPECT_EQ(cache->IconImage(dir.path() + "gone"), "");
    EXPECT_TRUE(sys::ListFiles(cache->folder()).empty());
}

TEST_F(IconCacheTest, QueuedWorkIsAnsweredOnTheUiThreadWhenDone) {
    EXPECT_TRUE(cache->QueueIconCache("1", existing));
    EXPECT_TRUE(cache->QueueIconCache("2", existing + "|" + existing + "broken"));
    EXPECT_TRUE(cache->QueueIconCache("1", existing));  // asked again before it was done
    EXPECT_TRUE(cache->IsPending("1"));
    EXPECT_TRUE(cache->QueueIconCache("3", "$computer"));  // nothing to make
    EXPECT_FALSE(cache->IsPending("3"));

    std::vector<std::string> ready;
    cache->WhenReady("1", [&](bool ok) { ready.push_back(ok ? "1 ok" : "1 failed"); });
    cache->WhenReady("2", [&](bool ok) { ready.push_back(ok ? "2 ok" : "2 failed"); });
    cache->WhenReady("3", [&](bool ok) { ready.push_back(ok ? "3 ok" : "3 none"); });
    EXPECT_EQ(ready, std::vector<std::string>{"3 none"});  // nothing pending: answered at once
    ASSERT_TRUE(ui.RunUntil([&] { return ready.size() == 3; }));
    EXPECT_NE(std::find(ready.begin(), ready.end(), "1 ok"), ready.end());
    EXPECT_NE(std::find(ready.begin(), ready.end(), "2 failed"), ready.end());
    EXPECT_FALSE(cache->IsPending("1"));
    EXPECT_TRUE(sys::FileExists(File("1")));
    // Asked twice before it was done: the second request joins the waiting job or follows it.
    EXPECT_GE(cache->extractions(), 2);
    EXPECT_LE(cache->extractions(), 3);
}

TEST_F(IconCacheTest, OneItemsJobsNeverRunSideBySideAndTheLastSpecWins) {
    std::vector<std::string> specs;
    for (const char* name : {"slow-a", "slow-b", "slow-c"}) {
        specs.push_back(dir.path() + name);
        sys::WriteFileAtomic(specs.back(), "x");
    }
    bool done = false;
    for (const std::string& spec : specs) EXPECT_TRUE(cache->QueueIconCache("5", spec));
    cache->WhenReady("5", [&](bool ok) { done = ok; });
    ASSERT_TRUE(ui.RunUntil([&] { return done; }));
    EXPECT_FALSE(runner->overlapped.load());
    EXPECT_EQ(sys::ReadFile(File("5")), "icon of " + specs.back());
}

// A job still running when something newer happens to its item must not write the item's file:
// neither after the item was deleted, nor over a picture made for it meanwhile, nor over the
// result of a newer request. Each case: what happens while the old job runs, then the file.
TEST_F(IconCacheTest, AJobOvertakenWhileRunningLeavesTheFileAlone) {
    const std::string old = dir.path() + "held-old";
    const std::string custom = dir.path() + "custom";
    sys::WriteFileAtomic(old, "x");
    sys::WriteFileAtomic(custom, "x");
    struct Case {
        const char* what;
        std::function<void(const std::string& id)> meanwhile;
        std::optional<std::string> file;  // the cache file at the end; nothing = no file
        bool waiterSees;                  // what the waiters of the item are told
    };
    const std::vector<Case> cases = {
        {"deleted", [&](const std::string& id) { cache->DeleteIconCache(id); }, std::nullopt,
         false},
        {"picture made at once",
         [&](const std::string& id) { EXPECT_TRUE(cache->CreateIconCache(id, custom)); },
         "icon of " + custom, true},
        {"asked again",
         [&](const std::string& id) { EXPECT_TRUE(cache->QueueIconCache(id, custom)); },
         "icon of " + custom, true},
    };
    Restart(static_cast<int>(cases.size()));  // every old job runs at once
    int n = 20;
    std::vector<std::optional<bool>> told(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string id = std::to_string(++n);
        EXPECT_TRUE(cache->QueueIconCache(id, old)) << cases[i].what;
        runner->WaitUntilHeld(static_cast<int>(i) + 1);  // the old job is running now
        cases[i].meanwhile(id);
        cache->WhenReady(id, [&told, i](bool written) { told[i] = written; });
    }
    runner->Release();
    ASSERT_TRUE(ui.RunUntil([&] {
        return std::all_of(told.begin(), told.end(), [](const auto& t) { return t.has_value(); });
    }));
    n = 20;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string id = std::to_string(++n);
        EXPECT_EQ(sys::ReadFile(File(id)), cases[i].file) << cases[i].what;
        EXPECT_EQ(told[i], cases[i].waiterSees) << cases[i].what;
        EXPECT_FALSE(cache->IsPending(id)) << cases[i].what;
        EXPECT_FALSE(cache->LastAttemptFailed(id)) << cases[i].what;
    }
    // Nothing but the cache files is left behind.
    EXPECT_EQ(sys::ListFiles(cache->folder()).size(), 2u);
}

// A job still waiting for a worker when its item is deleted never runs.
TEST_F(IconCacheTest, DeletingAnItemCancelsItsWaitingJob) {
    const std::string held = dir.path() + "held";
    sys::WriteFileAtomic(held, "x");
    Restart(1);  // one worker, so the second job has to wait

    EXPECT_TRUE(cache->QueueIconCache("30", held));
    runner->WaitUntilHeld(1);
    EXPECT_TRUE(cache->QueueIconCache("31", existing));
    std::optional<bool> told;
    cache->WhenReady("31", [&](bool written) { told = written; });
    cache->DeleteIconCache("31");
    EXPECT_EQ(told, false);  // answered at once: nothing will be made
    EXPECT_FALSE(cache->IsPending("31"));
    runner->Release();
    ASSERT_TRUE(ui.RunUntil([&] { return !cache->IsPending("30"); }));
    EXPECT_FALSE(sys::FileExists(File("31")));
    std::lock_guard<std::mutex> lock(runner->mutex);
    EXPECT_EQ(runner->jobs.size(), 1u);  // the deleted item's job never ran
}

// The icon route with background making: a missing cache file is queued and its request answered
// once the file is there; a file that could not be made answers the default picture.
TEST_F(IconCacheTest, IconRequestsWaitForTheirFile) {
    webhost::ResourceContext ctx;
    ctx.exeDir = dir.path();
    ctx.cacheDir = dir.path() + "cache" + sys::PathSeparator();
    ctx.icons = cache.get();
    webhost::DeferredResource later;
    ctx.deferred = &later;

    auto request = [&](std::string_view id, const std::string& spec) {
        later = nullptr;
        std::optional<std::string> body;
        bool answered = false;
        auto now = webhost::ServeResource(
            "file:/cache/icon/k" + std::string(id) + "||" + std::string(id) + "||" + spec + "/",
            ctx);
        if (!later) return now ? std::optional<std::string>(now->bytes) : std::nullopt;
        later([&](std::optional<webhost::ResourceAnswer> a) {
            answered = true;
            if (a) body = a->bytes;
        });
        EXPECT_TRUE(ui.RunUntil([&] { return answered; }));
        return body;
    };
    EXPECT_EQ(request("7", existing), "icon of " + existing);
    EXPECT_EQ(runner->jobs.size(), 1u);
    EXPECT_EQ(request("7", existing), "icon of " + existing);  // now from the file
    EXPECT_EQ(runner->jobs.size(), 1u);

    const std::string hangs = dir.path() + "hangs";
    sys::WriteFileAtomic(hangs, "x");
    auto blank = request("8", hangs);
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->starts_with("\x89PNG"));
    EXPECT_FALSE(sys::FileExists(File("8")));
    // Not tried again on every display: answered at once, no new job ...
    const size_t jobs = runner->jobs.size();
    EXPECT_EQ(request("8", hangs), blank);
    EXPECT_FALSE(later);
    EXPECT_EQ(runner->jobs.size(), jobs);
    // ... but when the page asks for the file to be made (a rebuild).
    EXPECT_TRUE(cache->QueueIconCache("8", hangs));
    ASSERT_TRUE(ui.RunUntil([&] { return !cache->IsPending("8"); }));
    EXPECT_EQ(runner->jobs.size(), jobs + 1);
}

}  // namespace
}  // namespace tovo::icons
