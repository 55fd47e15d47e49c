#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace tovo {
namespace {

using shell::CommandLine;

TEST(CommandLine, RecognisesTheIconModeOnlyInItsExactForm) {
    auto icon = shell::ParseCommandLine({"createCacheIcon", "/a/b.exe", "/c/out.png"});
    EXPECT_EQ(icon.mode, CommandLine::Mode::CreateCacheIcon);
    EXPECT_EQ(icon.iconSource, "/a/b.exe");
    EXPECT_EQ(icon.iconOutput, "/c/out.png");

    const std::vector<std::vector<std::string>> normal = {
        {},
        {"createCacheIcon", "/a/b.exe"},
        {"createCacheIcon", "/a/b.exe", "/c/out.png", "x"},
        {"CreateCacheIcon", "/a/b.exe", "/c/out.png"},
        {"-AutoStart"},
        {"some", "plain", "words"},
    };
    for (const auto& args : normal) {
        auto cl = shell::ParseCommandLine(args);
        EXPECT_EQ(cl.mode, CommandLine::Mode::Run) << args.size();
        EXPECT_EQ(cl.error, "");
    }
}

TEST(CommandLine, ParsesOurOptions) {
    struct Case {
        std::vector<std::string> args;
        CommandLine::Mode mode;
        std::string dataDir;
        std::vector<std::string> bridge;
    } cases[] = {
        {{"--data-dir", "/d"}, CommandLine::Mode::Run, "/d", {}},
        {{"--data-dir=/d e"}, CommandLine::Mode::Run, "/d e", {}},
        {{"-AutoStart", "--data-dir", "/d"}, CommandLine::Mode::Run, "/d", {}},
        {{"--help"}, CommandLine::Mode::Help, "", {}},
        {{"--version"}, CommandLine::Mode::Version, "", {}},
        {{"--version", "--help"}, CommandLine::Mode::Help, "", {}},
        {{"--bridge", "cmd", "getVersion"}, CommandLine::Mode::Bridge, "", {"cmd", "getVersion"}},
        {{"--data-dir", "/d", "--bridge", "cfg", "save", "HotKey", "Ctrl+A"},
         CommandLine::Mode::Bridge,
         "/d",
         {"cfg", "save", "HotKey", "Ctrl+A"}},
        // Everything after --bridge is its arguments, options included.
        {{"--bridge", "a", "b", "--help", "--data-dir", "x", "y"},
         CommandLine::Mode::Bridge,
         "",
         {"a", "b", "--help", "--data-dir", "x", "y"}},
    };
    for (const auto& c : cases) {
        auto cl = shell::ParseCommandLine(c.args);
        EXPECT_EQ(cl.mode, c.mode) << c.args[0];
        EXPECT_EQ(cl.dataDir, c.dataDir) << c.args[0];
        EXPECT_EQ(cl.bridgeArgs, c.bridge) << c.args[0];
        EXPECT_EQ(cl.error, "");
    }
}

TEST(CommandLine, ReportsBadInput) {
    struct Case {
        std::vector<std::string> args;
        std::string_view errorPart;
    } cases[] = {
        {{"--data-dir"}, "--data-dir"},
        {{"--data-dir="}, "--data-dir"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--bridge"}, "--bridge"},
        {{"--bridge", "cfg"}, "--bridge"},
        {{"--bridge", "1", "2", "3", "4", "5", "6", "7"}, "--bridge"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"--Help"}, "--Help"},
    };
    for (const auto& c : cases) {
        auto cl = shell::ParseCommandLine(c.args);
        EXPECT_EQ(cl.mode, CommandLine::Mode::Invalid) << c.args[0];
        EXPECT_NE(cl.error.find(c.errorPart), std::string::npos) << cl.error;
    }
    EXPECT_NE(shell::UsageText().find("--data-dir DIR"), std::string::npos);
}

TEST(CommandLine, HelpVersionAndBadInputAnswerWithoutStarting) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> code;
        std::string outStart;
        std::string errStart;
    } cases[] = {
        {{"--help"}, 0, "Usage: tovo", ""},
        {{"--version"}, 0, std::string("Tovo ") + TOVO_VERSION + "\n", ""},
        {{"--frobnicate"}, 2, "", "tovo: "},
        {{}, std::nullopt, "", ""},
        {{"createCacheIcon", "a", "b"}, std::nullopt, "", ""},
        {{"--bridge", "cfg", "get"}, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        std::string out, err;
        const std::optional<int> code = shell::AnswerWithoutStarting(
            shell::ParseCommandLine(c.args), [&](const std::string& t) { out += t; },
            [&](const std::string& t) { err += t; });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(out.rfind(c.outStart, 0), 0u) << out;
        EXPECT_EQ(out.empty(), c.outStart.empty()) << out;
        EXPECT_EQ(err.rfind(c.errStart, 0), 0u) << err;
        EXPECT_EQ(err.empty(), c.errStart.empty()) << err;
    }
}

TEST(ShowRequest, IsThePrefixAndTheCommand) {
    EXPECT_EQ(shell::kShowRequestPrefix.size(), 10u);
    EXPECT_EQ(shell::BuildShowRequest(shell::kShowCommand), "@Tova-IPC:WinShow");

    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        std::optional<std::string> command;
        bool show;
    } cases[] = {
        {"@Tova-IPC:WinShow", "WinShow", true},
        {"@Tova-IPC:WinShow\0trailing"sv, "WinShow", true},
        {"@Tova-IPC:Quit", "Quit", false},
        {"@Tova-IPC:winshow", "winshow", false},
        {"@Tova-IPC:WinShow ", "WinShow ", false},
        {"@Tova-IPC:", "", false},
        {"@Tova-IPC", std::nullopt, false},
        {"@tova-ipc:WinShow", std::nullopt, false},
        {"Tova-IPC:WinShow", std::nullopt, false},
        {"@@Tova-IPC:WinShow", std::nullopt, false},
        {"\0@Tova-IPC:WinShow"sv, std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::ParseShowRequest(c.text), c.command) << c.text;
        EXPECT_EQ(shell::IsWinShowRequest(c.text), c.show) << c.text;
    }
}

}  // namespace
}  // namespace tovo

namespace tovo {
namespace {

TEST(CommandLine, VerbsBecomeRequestsForTheRunningCopy) {
    struct Case {
        std::vector<std::string> args;
        std::string request;  // "" with an error: Invalid
        bool starts;
    } cases[] = {
        {{"--toggle"}, "Toggle", true},
        {{"--show", "--data-dir", "/d"}, "Show", true},
        {{"--hide"}, "Hide", false},
        {{"--settings"}, "Settings", false},
        {{"--quit"}, "Quit", false},
        {{"--hotkeys"}, "HotKeys", false},
        {{"--import-apps"}, "ImportApps", false},
        {{"--run", "Notes: today"}, "Run:Notes: today", false},
        {{"--search", "--hide"}, "Search:--hide", false},  // a value may look like an option
        {{"--search", ""}, "Search:", false},
        {{"--run"}, "", false},
        {{"--hide", "--show"}, "", false},
        // Only one thing is done per start: a verb with a bridge call or an import is refused,
        // not dropped.
        {{"--run", "x", "--import", "/a"}, "", false},
        {{"--toggle", "--bridge", "JDB", "load"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CommandLine cl = shell::ParseCommandLine(c.args);
        if (c.request.empty()) {
            EXPECT_EQ(cl.mode, CommandLine::Mode::Invalid);
            EXPECT_FALSE(cl.error.empty());
            continue;
        }
        EXPECT_EQ(cl.mode, CommandLine::Mode::Run);
        EXPECT_EQ(cl.request, c.request);
        EXPECT_EQ(cl.requestStarts, c.starts);
    }
    EXPECT_EQ(shell::ParseCommandLine({"--show", "--data-dir", "/d"}).dataDir, "/d");
    for (const shell::CommandVerb& v : shell::CommandVerbs())
        EXPECT_NE(shell::UsageText().find(std::string(v.option)), std::string::npos) << v.option;
}

}  // namespace
}  // namespace tovo
