// The Windows adapters in this process: argument quoting, the auto-start shortcut, timers and
// the hand-over to the UI thread, the single-instance channel, system facts, and replacing a file
// another program is reading.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <thread>

#include "platform/files.h"
#include "platform/win32/instance_channel_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/window_win32.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using namespace tovo::platform::win32;
using wintest::W;

void Pump(DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    while (::GetTickCount64() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(5);
    }
}

TEST(Win32Adapters, QuotedArgumentsSplitBackIntoTheSameArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"-AutoStart"},
        {"two words", "plain"},
        {"say \"hi\"", "trailing\\", "back\\\\slash \\\"q"},
        {"", "中文 ü"},
    };
    for (const auto& args : cases) {
        const std::string line = "prog.exe " + QuoteArguments(args);
        int argc = 0;
        LPWSTR* argv = ::CommandLineToArgvW(W(line).c_str(), &argc);
        ASSERT_TRUE(argv);
        std::vector<std::string> back;
        for (int i = 1; i < argc; ++i) back.push_back(wintest::U(argv[i]));
        ::LocalFree(argv);
        EXPECT_EQ(back, args) << line;
    }
}

TEST(Win32Adapters, AFileHeldOpenByAReaderIsReplacedOnceTheReaderLetsGo) {
    test::TempDir dir;
    const std::string path = dir.path() + "cfg.ini";
    ASSERT_TRUE(sys::WriteFileAtomic(path, "[cfg]\r\ntop=1\r\n"));
    // A reader that does not share deletion, as sync tools and scanners open files.
    HANDLE reader = ::CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread letGo([reader] {
        ::Sleep(200);
        ::CloseHandle(reader);
    });
    EXPECT_TRUE(sys::WriteFileAtomic(path, "[cfg]\r\ntop=87\r\n"));
    letGo.join();
    EXPECT_EQ(wintest::Slurp(path), "[cfg]\r\ntop=87\r\n");
}

TEST(Win32Adapters, AutoStartShortcutIsWrittenAndRemoved) {
    test::TempDir dir;
    Win32AutoStart port;
    EXPECT_NE(port.AutoStartShortcutPath("Tovo_1A2B").find("\\Tovo_1A2B.lnk"), std::string::npos);

    platform::AutoStartShortcut s;
    s.path = dir.path() + "Startup folder\\Tovo_1A2B.lnk";  // the folder is created
    s.target = dir.path() + "app dir\\tovo.exe";
    s.description = "Tovo";
    s.arguments = {"-AutoStart", "--data-dir", dir.path() + "my data"};
    ASSERT_TRUE(port.CreateAutoStartShortcut(s));
    EXPECT_TRUE(port.ShortcutExists(s.path));
    auto link = ReadShellLink(s.path);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, s.target);
    EXPECT_EQ(link->arguments, "-AutoStart --data-dir \"" + dir.path() + "my data\"");
    EXPECT_EQ(link->description, "Tovo");
    EXPECT_TRUE(port.RemoveAutoStartShortcut(s.path));
    EXPECT_FALSE(port.ShortcutExists(s.path));
    EXPECT_TRUE(port.RemoveAutoStartShortcut(s.path));  // already gone: no error
}

TEST(Win32Adapters, TimersFireRepeatedlyUntilKilledAndTasksReachTheUiThread) {
    ASSERT_TRUE(InitUiThread());
    Win32Timers timers;
    int fired = 0;
    ASSERT_TRUE(timers.Arm(7, 10, [&] {
        if (++fired == 3) timers.Kill(7);  // a callback may kill its own timer
    }));
    Pump(400);
    EXPECT_EQ(fired, 3);
    timers.Kill(99);  // not armed: no error

    const DWORD ui = ::GetCurrentThreadId();
    DWORD ranOn = 0;
    Win32WorkerThreads workers;
    ASSERT_TRUE(workers.Start([&] { PostToUiThread([&] { ranOn = ::GetCurrentThreadId(); }); }));
    wintest::WaitFor(
        [&] {
            Pump(10);
            return ranOn != 0;
        },
        5000);
    EXPECT_EQ(ranOn, ui);
}

TEST(Win32Adapters, InstanceChannelOwnerAndRequests) {
    const std::string key = "TovoTest" + std::to_string(::GetCurrentProcessId());
    EventInstanceChannel first(0x1A2Bu, "TovoLauncher", "Tovo");
    EventInstanceChannel second(0x1A2Bu, "TovoLauncher", "Tovo");
    EXPECT_EQ(first.Claim(key), platform::InstanceRole::First);
    EXPECT_EQ(second.Claim(key), platform::InstanceRole::Second);

    std::vector<std::string> got;
    first.SetReceiver([&](const std::string& text) { got.push_back(text); });
    const char request[] = "@Tova-IPC:WinShow\0tail";
    EXPECT_FALSE(first.Receive(0x1A2Cu, request, sizeof request));  // another installation
    EXPECT_TRUE(first.Receive(0x1A2Bu, request, sizeof request));
    EXPECT_TRUE(first.Receive(0x1A2Bu, "@Tova-IPC:WinShow", 17));  // unterminated, still read
    // Any other command names no sender that may give it: consumed, not acted on.
    EXPECT_TRUE(first.Receive(0x1A2Bu, "@Tova-IPC:Quit", 15));
    EXPECT_EQ(got, (std::vector<std::string>{"@Tova-IPC:WinShow", "@Tova-IPC:WinShow"}));
    // This process's own level can be read (medium or above for a user's program).
    EXPECT_GE(platform::win32::IntegrityLevelOf(::GetCurrentProcessId()).value_or(0), 0x2000u);
}

TEST(Win32Adapters, SystemFacts) {
    Win32SystemFacts facts;
    ::SetEnvironmentVariableW(L"TOVO_FACT", L"值 1");
    EXPECT_EQ(facts.EnvironmentValue("tovo_fact"), "值 1");  // names without regard to case
    EXPECT_EQ(facts.EnvironmentValue("TOVO_NOT_SET"), std::nullopt);
    EXPECT_EQ(facts.EnvironmentValue("A=B"), std::nullopt);
    EXPECT_EQ(facts.MountPointOf("C:\\windows\\system32"), "C:\\");
    EXPECT_EQ(facts.PathSeparator(), '\\');
    EXPECT_FALSE(facts.PathsCaseSensitive());
}

}  // namespace
