// The launch engine with the real Linux launcher: processes that really start, the default
// handlers of an isolated XDG configuration, the terminal and pkexec stand-ins.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>

#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/linux/clipboard_linux.h"
#include "platform/linux/shortcuts_linux.h"
#include "platform/linux/launch_linux.h"
#include "platform/linux/worker_threads_linux.h"
#include "platform/linux/system_linux.h"
#include "platform/linux/system_facts_linux.h"
#include "support/launch_linux_fixtures.h"
#include "support/temp_dir.h"

namespace tovo::platform::linux_os {
namespace {

// Records its working folder, nice value and arguments into $TOVO_RECORD (written at once by a
// rename, so a reader never sees half a record).
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "sleep 0.3\n"
    "read -r pid comm state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime "
    "stime cutime cstime prio nice rest < /proc/$$/stat\n"
    "{\n"
    "  echo \"cwd=$(pwd -P)\"\n"
    "  echo \"nice=$nice\"\n"
    "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
    "} > \"$TOVO_RECORD.tmp\"\n"
    "mv \"$TOVO_RECORD.tmp\" \"$TOVO_RECORD\"\n";

struct Record {
    std::string cwd;
    int nice = 0;
    std::vector<std::string> args;
};

struct Notice {
    std::string text;
    platform::NoticeIcon icon;
};

class LaunchProcessTest : public ::testing::Test {
protected:
    LaunchProcessTest() {
        // System commands must never reach the machine's own logind from a test.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tovo-no-bus", 1);
        record = dir.path() + "record";
        ::setenv("TOVO_RECORD", record.c_str(), 1);
        sys::MakeDirectories(dir.path() + "apps");
        sys::MakeDirectories(dir.path() + "work");
        target = dir.path() + "apps/recorder.sh";
        test::WriteScript(target, kRecorder);
        paths = std::make_unique<launch::PathVariables>(facts, dir.path() + "apps");
    }

    launch::LaunchEngine& Engine() {
        if (!engine) {
            launch::LaunchDeps deps(launcher, system, clipboard, shortcuts, threads, *paths);
            deps.threadRun = [this] { return threadRun; };
            deps.caption = [](std::string_view key) {
                static const std::map<std::string_view, std::string> captions = {
                    {"tips.errFNF", "找不到文件"}, {"tips.errPNF", "找不到路径"},
                    {"tips.errOOM", "内存不足"},   {"tips.errCode", "Code："},
                    {"tips.errInfo", "Info："},    {"tips.errPath", "Path："}};
                auto it = captions.find(key);
                return it == captions.end() ? std::string(key) : it->second;
            };
            deps.notice = [this](const std::string& text, platform::NoticeIcon icon) {
                std::lock_guard g(lock);
                notices.push_back({text, icon});
            };
            deps.separator = '/';
            engine = std::make_unique<launch::LaunchEngine>(std::move(deps));
        }
        return *engine;
    }

    std::optional<Record> WaitRecord() {
        if (!test::WaitFor([this] { return sys::FileExists(record); })) return std::nullopt;
        auto text = sys::ReadFile(record);
        sys::RemoveFile(record);
        if (!text) return std::nullopt;
        Record r;
        std::istringstream in(*text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("cwd=", 0) == 0) r.cwd = line.substr(4);
            if (line.rfind("nice=", 0) == 0) r.nice = std::stoi(line.substr(5));
            if (line.rfind("arg=", 0) == 0) r.args.push_back(line.substr(4));
        }
        return r;
    }

    std::vector<Notice> Notices() {
        std::lock_guard g(lock);
        return notices;
    }

    static int OwnNice() { return ::getpriority(PRIO_PROCESS, 0); }

    test::TempDir dir;
    std::string record;
    std::string target;
    LinuxSystemFacts facts;
    std::unique_ptr<launch::PathVariables> paths;
    LinuxLauncher launcher;
    LinuxSystemControl system;
    GtkClipboardPort clipboard;
    LinuxShortcutWriter shortcuts{dir.path() + "desk"};
    PosixWorkerThreads threads;
    bool threadRun = false;
    std::mutex lock;
    std::vector<Notice> notices;
    std::unique_ptr<launch::LaunchEngine> engine;
};

TEST_F(LaunchProcessTest, ParametersArriveAsArgumentsWithoutAShell) {
    struct Case {
        std::string params;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"one two  three", {"one", "two", "three"}},
        {"\"with space\" 'single q' a\\ b", {"with space", "single q", "a b"}},
        {"%s %1 %d", {"%s", "%1", "%d"}},
        {"; touch pwned | cat > x && $(id) `id` * ~ $HOME",
         {";", "touch", "pwned", "|", "cat", ">", "x", "&&", "$(id)", "`id`", "*", "~", "$HOME"}},
        {"%mp%/data.txt", {dir.path() + "apps/data.txt"}},
        {"null", {}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Engine().Run("null", target, c.params, ""));
        auto r = WaitRecord();
        ASSERT_TRUE(r) << c.params;
        EXPECT_EQ(r->args, c.args) << c.params;
        EXPECT_EQ(r->cwd + "/", dir.path() + "apps/") << c.params;
    }
    EXPECT_FALSE(sys::FileExists(dir.path() + "apps/pwned"));
    EXPECT_FALSE(sys::FileExists(dir.path() + "apps/x"));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(LaunchProcessTest, WorkingFolderAndThreadRun) {
    for (bool threaded : {false, true}) {
        threadRun = threaded;
        EXPECT_TRUE(Engine().Run("null", target, "a", dir.path() + "work"));
        auto r = WaitRecord();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cwd, dir.path() + "work");
        EXPECT_TRUE(Engine().Run("null|noHide", "%mp%/recorder.sh", "b", "undefined"));
        r = WaitRecord();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cwd + "/", dir.path() + "apps/");
        EXPECT_EQ(r->args, std::vector<std::string>{"b"});
    }
    EXPECT_TRUE(Notices().empty());
}

TEST(LinuxLauncherRules, NiceValueOfEachPriority) {
    const std::vector<std::pair<PriorityLevel, int>> nice = {{PriorityLevel::AboveNormal, -5},
                                                             {PriorityLevel::High, -10},
                                                             {PriorityLevel::RealTime, -20},
                                                             {PriorityLevel::BelowNormal, 5},
                                                             {PriorityLevel::Idle, 19}};
    for (const auto& [level, value] : nice) EXPECT_EQ(NiceValue(level), value);
}

TEST_F(LaunchProcessTest, PriorityBecomesANiceValue) {
    const int base = OwnNice();
    const bool mayRaise = ::geteuid() == 0;
    struct Case {
        const char* mode;
        int nice;
    };
    const std::vector<Case> cases = {
        {"null", base},
        {"null|pc-4", 5},
        {"null|pc-5", 19},
        {"null|pc-1", mayRaise ? -5 : base},
        {"null|noHide|pc-3", mayRaise ? -20 : base},
    };
    for (const auto& c : cases) {
        Engine().Run(c.mode, target, "", "");
        auto r = WaitRecord();
        ASSERT_TRUE(r) << c.mode;
        EXPECT_EQ(r->nice, c.nice) << c.mode;
    }
}

TEST_F(LaunchProcessTest, FailuresShowTheBoxWithTheRightCode) {
    struct Case {
        std::string target;
        std::string folder;
        std::string text;
    };
    const std::string missing = dir.path() + "apps/missing.sh";
    const std::vector<Case> cases = {
        {missing, "", "Code：2\r\nInfo：找不到文件\r\nPath：" + missing},
        {target, dir.path() + "nowhere", "Code：3\r\nInfo：找不到路径\r\nPath：" + target},
        {target, target, "Code：3\r\nInfo：找不到路径\r\nPath：" + target},
        {std::string("/bin/true\0x", 11), "", "Code：2\r\nInfo：找不到文件\r\nPath：/bin/true\\0x"},
    };
    for (bool threaded : {false, true}) {
        threadRun = threaded;
        for (const auto& c : cases) {
            notices.clear();
            EXPECT_TRUE(Engine().Run("null", c.target, "", c.folder));
            ASSERT_TRUE(test::WaitFor([this] { return !Notices().empty(); })) << c.target;
            EXPECT_EQ(Notices()[0].text, c.text);
            EXPECT_EQ(Notices()[0].icon, platform::NoticeIcon::Error);
        }
    }
    EXPECT_FALSE(sys::FileExists(record));
}

TEST_F(LaunchProcessTest, LongParameters) {
    // 100 KB in one argument reaches the program whole.
    std::string big(100 * 1024, 'x');
    Engine().Run("null", target, "'" + big + "' tail", "");
    auto r = WaitRecord();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->args.size(), 2u);
    EXPECT_EQ(r->args[0], big);
    EXPECT_EQ(r->args[1], "tail");

    // One argument past the kernel's limit for a single argument: a clear error, no start.
    Engine().Run("null", target, std::string(200 * 1024, 'y'), "");
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].text.rfind("Code：8\r\n", 0), 0u);
}

TEST_F(LaunchProcessTest, DocumentsAreNotStartedAsPrograms) {
    const std::string doc = dir.path() + "apps/readme.txt";
    test::WriteScript(doc,
                      "echo should never run > \"$TOVO_RECORD\"\n");  // executable bit, no "#!"
    EXPECT_EQ(launcher.Inspect(doc).kind, platform::TargetKind::Document);
    EXPECT_EQ(launcher.Inspect(target).kind, platform::TargetKind::Executable);
    EXPECT_EQ(launcher.Inspect(dir.path()).kind, platform::TargetKind::Directory);
    EXPECT_EQ(launcher.Inspect("sh").path, LinuxLauncher::FindOnPath("sh"));
    EXPECT_EQ(launcher.Inspect("no-such-program-tovo").kind, platform::TargetKind::Missing);
}

TEST_F(LaunchProcessTest, DesktopEntriesStartTheirProgram) {
    const std::string entry = dir.path() + "apps/Recorder.desktop";
    ASSERT_TRUE(sys::WriteFileAtomic(entry, "[Desktop Entry]\nType=Application\nName=R\nExec=" +
                                                target + " from-entry \"two words\"\n"));
    Engine().Run("null", entry, "", "");
    auto r = WaitRecord();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->args, (std::vector<std::string>{"from-entry", "two words"}));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(LaunchProcessTest, AdminAsksThroughPkexec) {
    // A stand-in pkexec first on PATH records what it was asked to run.
    const std::string bin = dir.path() + "bin";
    sys::MakeDirectories(bin);
    test::WriteScript(bin + "/pkexec", "#!/bin/sh\nexec \"$@\"\n");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    Engine().Run("ADMIN", target, "x 'y z'", "");
    auto r = WaitRecord();
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->args, (std::vector<std::string>{"x", "y z"}));
}

TEST_F(LaunchProcessTest, ConsoleCommandOpensTheTerminalWithTheUsersShell) {
    const std::string terminal = dir.path() + "term.sh";
    // The stand-in terminal records its arguments and runs what follows "-e".
    test::WriteScript(
        terminal,
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$TOVO_RECORD.term\"\n"
        "shift\nexec \"$@\"\n");
    ::setenv("TERMINAL", terminal.c_str(), 1);
    ::setenv("SHELL", "/bin/sh", 1);
    threadRun = true;
    const std::string out = dir.path() + "cmd-out";
    EXPECT_TRUE(Engine().Run("null", "@cmd", "echo \"$((6*7))\" > " + out, "/ignored"));
    ASSERT_TRUE(test::WaitFor([&] { return sys::FileExists(out) && sys::FileSize(out) > 0u; }));
    EXPECT_EQ(sys::ReadFile(out), "42\n");
    auto args = sys::ReadFile(record + ".term");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, "-e\n/bin/sh\n-c\necho \"$((6*7))\" > " + out + "\nexec /bin/sh\n");
    ::unsetenv("TERMINAL");

    // No terminal anywhere: nothing starts and nothing is shown.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.path() + "work").c_str(), 1);
    EXPECT_FALSE(launcher.OpenTerminal("ls"));
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(Notices().empty());
}

// Default handlers need a fresh process: GLib reads the XDG folders once.
class DefaultHandlerTest : public LaunchProcessTest {};

TEST_F(DefaultHandlerTest, InIsolation) {
    if (!test::InIsolatedChild()) GTEST_SKIP() << "runs inside DefaultHandler.Spawn";
    const std::string handled = dir.path() + "handled";
    auto wait = [&] {
        std::string got;
        test::WaitFor([&] { return sys::FileExists(handled); });
        if (auto text = sys::ReadFile(handled)) got = *text;
        sys::RemoveFile(handled);
        return got;
    };
    const std::string doc = dir.path() + "a b.txt";
    sys::WriteFileAtomic(doc, "text");

    // Local files reach the handler as paths.
    Engine().Run("null", doc, "", "");
    EXPECT_EQ(wait(), doc + "\n");
    Engine().Run("null", "URL:https://example.com/?q=a;b", "", "");
    EXPECT_EQ(wait(), "https://example.com/?q=a;b\n");
    Engine().Open(doc);
    EXPECT_EQ(wait(), doc + "\n");
    Engine().Open("https://example.com/help");
    EXPECT_EQ(wait(), "https://example.com/help\n");
    Engine().Run("null", dir.path() + "work", "", "");
    EXPECT_EQ(wait(), dir.path() + "work\n");
    // An unknown "$" token opens the desktop folder.
    Engine().Run("admin", "$foo", "", "");
    EXPECT_EQ(wait(), std::string(std::getenv("HOME")) + "/Desktop\n");
    Engine().Run("null", "$startup", "", "");
    EXPECT_EQ(wait(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart\n");

    // File location without a file manager service opens the parent folder.
    Engine().OpenFileLocation(doc);
    EXPECT_EQ(wait(), dir.path().substr(0, dir.path().size() - 1) + "\n");
    EXPECT_TRUE(Notices().empty());

    // No handler for the type: code 31.
    const std::string odd = dir.path() + "x.tovo-unknown-type";
    sys::WriteFileAtomic(odd, std::string("\x00\x01\x02", 3));
    Engine().Run("null", odd, "", "");
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].text.rfind("Code：31\r\n", 0), 0u) << Notices()[0].text;
}

TEST(DefaultHandler, Spawn) {
    if (test::InIsolatedChild()) GTEST_SKIP();
    test::TempDir xdg;
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    const std::string handler = xdg.path() + "handler.sh";
    // Writes its argument to <folder of the test's record file>/handled.
    ASSERT_TRUE(test::WriteScript(
        handler,
        "#!/bin/sh\nd=$(dirname \"$TOVO_RECORD\")\n"
        "printf '%s\\n' \"$1\" > \"$d/handled.tmp\"; mv \"$d/handled.tmp\" \"$d/handled\"\n"));
    sys::MakeDirectories(xdg.path() + "data/applications");
    sys::MakeDirectories(xdg.path() + "config");
    sys::MakeDirectories(xdg.path() + "home/Desktop");
    ASSERT_TRUE(sys::WriteFileAtomic(
        xdg.path() + "data/applications/tovo-test-handler.desktop",
        "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + handler +
            " %u\nMimeType=text/plain;inode/directory;x-scheme-handler/https;\n"));
    ASSERT_TRUE(
        sys::WriteFileAtomic(xdg.path() + "config/mimeapps.list",
                             "[Default Applications]\ntext/plain=tovo-test-handler.desktop\n"
                             "inode/directory=tovo-test-handler.desktop\n"
                             "x-scheme-handler/https=tovo-test-handler.desktop\n"));
    EXPECT_EQ(test::RunIsolated("DefaultHandlerTest.InIsolation",
                                {"XDG_DATA_HOME=" + xdg.path() + "data",
                                 "XDG_CONFIG_HOME=" + xdg.path() + "config",
                                 "XDG_DATA_DIRS=/usr/share", "HOME=" + xdg.path() + "home",
                                 "DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "DISPLAY="}),
              0);
}

}  // namespace
}  // namespace tovo::platform::linux_os
