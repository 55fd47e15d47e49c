// The GIO folder watch on real files and a real main loop, with the data-folder watch on top.
#include "platform/linux/file_watch_linux.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/files.h"
#include "platform/linux/timers_linux.h"
#include "store/data_watch.h"
#include "support/temp_dir.h"

namespace tovo::platform::linux_os {
namespace {

// Runs the default main context until `done` or `seconds` have passed.
template <typename Done>
void RunUntil(Done done, double seconds = 3) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
}

void RunFor(double seconds) {
    RunUntil([] { return false; }, seconds);
}

TEST(GioFileWatch, ReportsAtomicReplacementsByTheTargetsName) {
    test::TempDir dir;
    GioFileWatch watch;
    std::set<std::string> names;
    ASSERT_TRUE(watch.Watch(dir.path(), [&](const std::string& name) { names.insert(name); }));
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "JDB.json", "{}"));
    RunUntil([&] { return names.count("JDB.json") > 0; });
    EXPECT_EQ(names.count("JDB.json"), 1u);

    // A rename from elsewhere in the folder, as sync tools finish their downloads.
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "incoming.part", "{\"a\":1}"));
    RunFor(0.2);
    names.clear();
    ASSERT_TRUE(sys::RenameFile(dir.path() + "incoming.part", dir.path() + "cfg.ini"));
    RunUntil([&] { return names.count("cfg.ini") > 0; });
    EXPECT_EQ(names.count("cfg.ini"), 1u);

    watch.Stop();
    names.clear();
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "JDB.json", "{\"b\":2}"));
    RunFor(0.3);
    EXPECT_TRUE(names.empty());
}

TEST(GioFileWatch, DataWatchHandsOnABurstOnceAndWithinASecond) {
    test::TempDir dir;
    GioFileWatch files;
    GlibTimers timers;
    int database = 0, settings = 0;
    std::vector<std::string> copies;
    store::DataWatch watch(files, timers, 9,
                           {[&] { ++database; }, [&] { ++settings; },
                            [&](const std::string& n) { copies.push_back(n); }});
    ASSERT_TRUE(watch.Start(dir.path()));

    const gint64 start = g_get_monotonic_time();
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "JDB.json", "{}"));
    RunUntil([&] { return database > 0; });
    EXPECT_EQ(database, 1);
    EXPECT_LT(g_get_monotonic_time() - start, G_USEC_PER_SEC);
    EXPECT_EQ(settings, 0);

    // Up to a hundred replacements a second, two hundred in all: about one hand-on per second
    // of writing (the saves' flushes set the pace on a busy machine), never one per write.
    database = 0;
    const gint64 burst = g_get_monotonic_time();
    for (int n = 0; n < 200; ++n) {
        ASSERT_TRUE(
            sys::WriteFileAtomic(dir.path() + "JDB.json", "{\"n\":" + std::to_string(n) + "}"));
        RunFor(0.01);
    }
    const double seconds = static_cast<double>(g_get_monotonic_time() - burst) / G_USEC_PER_SEC;
    RunFor(0.6);
    EXPECT_GE(database, 1);
    EXPECT_LE(database, static_cast<int>(seconds) + 2) << seconds << " s";

    ASSERT_TRUE(
        sys::WriteFileAtomic(dir.path() + "JDB.sync-conflict-20261213-090807-AB.json", "{}"));
    RunUntil([&] { return !copies.empty(); });
    EXPECT_EQ(copies, std::vector<std::string>{"JDB.sync-conflict-20261213-090807-AB.json"});
}

}  // namespace
}  // namespace tovo::platform::linux_os
