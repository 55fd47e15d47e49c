// The Windows folder watch on real files, with the data-folder watch and the window timers on top.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "platform/files.h"
#include "platform/win32/file_watch_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "store/data_watch.h"
#include "support/temp_dir.h"

namespace {

using namespace tovo;
using namespace tovo::platform::win32;

// Runs the UI thread's messages until `done` or `ms` have passed.
template <typename Done>
void PumpUntil(Done done, DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (!done() && ::GetTickCount64() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(5);
    }
}

TEST(Win32FileWatch, ReportsReplacementsOnTheUiThreadUntilStopped) {
    ASSERT_TRUE(InitUiThread());
    test::TempDir dir;
    Win32FileWatch watch;
    std::set<std::string> names;
    const DWORD ui = ::GetCurrentThreadId();
    DWORD ranOn = 0;
    ASSERT_TRUE(watch.Watch(dir.path(), [&](const std::string& name) {
        names.insert(name);
        ranOn = ::GetCurrentThreadId();
    }));
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "JDB.json", "{}"));
    PumpUntil([&] { return names.count("JDB.json") > 0; }, 5000);
    EXPECT_EQ(names.count("JDB.json"), 1u);
    EXPECT_EQ(ranOn, ui);

    watch.Stop();
    names.clear();
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "cfg.ini", "[cfg]"));
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(watch.Watch(dir.path() + "missing\\", [](const std::string&) {}));
}

TEST(Win32FileWatch, DataWatchHandsOnABurstOnce) {
    ASSERT_TRUE(InitUiThread());
    test::TempDir dir;
    Win32FileWatch files;
    Win32Timers timers;
    int database = 0, settings = 0;
    store::DataWatch watch(files, timers, 9, {[&] { ++database; }, [&] { ++settings; }, {}});
    ASSERT_TRUE(watch.Start(dir.path()));
    // Twenty replacements in a row: one hand-on for each second they took, not one for each.
    const ULONGLONG start = ::GetTickCount64();
    for (int n = 0; n < 20; ++n)
        ASSERT_TRUE(
            sys::WriteFileAtomic(dir.path() + "JDB.json", "{\"n\":" + std::to_string(n) + "}"));
    const int seconds = static_cast<int>((::GetTickCount64() - start) / 1000);
    PumpUntil([&] { return database > 0; }, 5000);
    PumpUntil([] { return false; }, 600);
    EXPECT_GE(database, 1);
    EXPECT_LE(database, seconds + 1);
    EXPECT_EQ(settings, 0);
}

}  // namespace
