#include "launch/launch_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/fake_launch_ports.h"
#include "support/temp_dir.h"

namespace tovo::launch {
namespace {

using platform::PriorityLevel;
using platform::ShellFolder;
using platform::ShowCommand;
using platform::SystemAction;
using platform::TargetKind;

// Expands "%v%" only, so the tests see exactly which texts went through expansion.
class MarkerPaths : public webhost::PathService {
public:
    std::string value = "EXPANDED";
    std::string Expand(std::string_view path) const override {
        std::string out(path);
        for (auto pos = out.find("%v%"); pos != std::string::npos; pos = out.find("%v%"))
            out.replace(pos, 3, value);
        return out;
    }
    std::string Encode(std::string_view path) const override { return std::string(path); }
    std::optional<std::string> InDataFolder(std::string_view) const override {
        return std::nullopt;
    }
};

struct Notice {
    std::string text;
    platform::NoticeIcon icon;
};

class LaunchEngineTest : public ::testing::Test {
protected:
    LaunchEngineTest() {
        launcher.targets[program] = {TargetKind::Executable, program};
        launcher.targets[document] = {TargetKind::Document, document};
        launcher.targets[dir.path()] = {TargetKind::Directory, dir.path()};
        launcher.targets["gimp"] = {TargetKind::Executable, "/usr/bin/gimp"};
        shortcuts.folder = dir.path();
        sys::MakeDirectories(dir.path() + "bin");
    }

    LaunchEngine& Engine() {
        if (!engine) {
            LaunchDeps deps(launcher, system, clipboard, shortcuts, threads, paths);
            deps.panel = &panel;
            deps.threadRun = [this] { return threadRun; };
            deps.caption = [](std::string_view key) { return "<" + std::string(key) + ">"; };
            deps.notice = [this](const std::string& text, platform::NoticeIcon icon) {
                std::lock_guard g(noticeLock);
                notices.push_back({text, icon});
            };
            deps.postToUiThread = [this](std::function<void()> task) {
                std::lock_guard g(noticeLock);
                posted.push_back(std::move(task));
            };
            deps.random = [this] { return randomValue++; };
            deps.separator = sys::PathSeparator();
            engine = std::make_unique<LaunchEngine>(std::move(deps));
        }
        return *engine;
    }

    test::TempDir dir;
    const std::string program = dir.path() + "bin" + sys::PathSeparator() + "tool";
    const std::string document = dir.path() + "a.txt";
    test::RecordingLauncher launcher;
    test::RecordingSystemControl system;
    test::RecordingClipboard clipboard;
    test::RecordingShortcutWriter shortcuts;
    test::TestWorkerThreads threads;
    test::RecordingPanel panel;
    MarkerPaths paths;
    bool threadRun = false;
    unsigned randomValue = 0;
    std::mutex noticeLock;
    std::vector<Notice> notices;
    std::vector<std::function<void()>> posted;
    std::unique_ptr<LaunchEngine> engine;
};

TEST_F(LaunchEngineTest, ModesPickVerbShowAndElevation) {
    struct Case {
        const char* mode;
        bool started;
        ShowCommand show;
        bool elevated;
    };
    const std::vector<Case> cases = {
        {"null", true, ShowCommand::Normal, false},
        {"ADMIN", true, ShowCommand::Normal, true},
        {"mini|noHide", true, ShowCommand::Minimized, false},
        {"admin|null", true, ShowCommand::Normal, false},
        {"", false, ShowCommand::Normal, false},
    };
    for (const auto& c : cases) {
        launcher.starts.clear();
        EXPECT_TRUE(Engine().Run(c.mode, program, "-x", ""));
        ASSERT_EQ(launcher.starts.size(), c.started ? 1u : 0u) << c.mode;
        if (!c.started) continue;
        EXPECT_EQ(launcher.starts[0].file, program);
        EXPECT_EQ(launcher.starts[0].show, c.show) << c.mode;
        EXPECT_EQ(launcher.starts[0].elevated, c.elevated) << c.mode;
    }
    EXPECT_EQ(Engine().PendingRuns(), 0u);
}

TEST_F(LaunchEngineTest, NormalRunHidesTwiceSplitsParametersAndSetsPriority) {
    paths.value = "/data";
    EXPECT_TRUE(Engine().Run("null|noHide|pc-3", program, "--in \"%v%/a b\" ; $HOME", ""));
    ASSERT_EQ(launcher.starts.size(), 1u);
    const auto& start = launcher.starts[0];
    EXPECT_EQ(start.parameters, "--in \"/data/a b\" ; $HOME");
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"--in", "/data/a b", ";", "$HOME"}));
    EXPECT_EQ(start.directory, dir.path() + "bin" + sys::PathSeparator());
    EXPECT_EQ(panel.hideModes, (std::vector<std::string>{"null|noHide|pc-3", "null|noHide|pc-3"}));
    ASSERT_EQ(launcher.priorities.size(), 1u);
    EXPECT_EQ(launcher.priorities[0], std::make_pair(4242L, PriorityLevel::RealTime));

    // No pid, no priority.
    launcher.startOutcome = {0, 0};
    Engine().Run("null|pc-1", program, "", "");
    EXPECT_EQ(launcher.priorities.size(), 1u);
}

TEST_F(LaunchEngineTest, ParametersAndFoldersFromThePage) {
    struct Case {
        const char* params;
        std::string folder;
        std::vector<std::string> args;
        std::string directory;
    };
    const std::string sep(1, sys::PathSeparator());
    const std::string existing = dir.path() + "work";
    ASSERT_TRUE(sys::MakeDirectories(existing));
    const std::vector<Case> cases = {
        {"null", "", {}, dir.path() + "bin" + sep},
        {"undefined", "undefined", {}, dir.path() + "bin" + sep},
        {"'null'", "null", {"null"}, dir.path() + "bin" + sep},
        {"%s", existing, {"%s"}, existing + sep},
        {"", existing + sep, {}, existing + sep},
    };
    for (const auto& c : cases) {
        launcher.starts.clear();
        Engine().Run("null", program, c.params, c.folder);
        ASSERT_EQ(launcher.starts.size(), 1u) << c.params;
        EXPECT_EQ(launcher.starts[0].arguments, c.args) << c.params;
        EXPECT_EQ(launcher.starts[0].directory, c.directory) << c.params;
    }
}

TEST_F(LaunchEngineTest, FailuresShowTheBox) {
    struct Case {
        std::string target;
        std::string folder;
        int code;
    };
    const std::vector<Case> cases = {
        {dir.path() + "missing", "", 2},         {std::string("/bin/sh\0.txt", 11), "", 2},
        {program, dir.path() + "nothing", 3},    {program, document, 3},
        {program, std::string("/tmp\0x", 6), 3},
    };
    for (const auto& c : cases) {
        notices.clear();
        launcher.starts.clear();
        Engine().Run("null", c.target, "", c.folder);
        EXPECT_TRUE(launcher.starts.empty());
        ASSERT_EQ(notices.size(), 1u) << c.target;
        std::string path;
        for (char ch : c.target) path += ch == '\0' ? std::string("\\0") : std::string(1, ch);
        // Every line's label and the reason come from the language pack.
        EXPECT_EQ(notices[0].text,
                  "<tips.errCode>" + std::to_string(c.code) + "\r\n<tips.errInfo><" +
                      std::string(CaptionKeyOfCode(c.code)) + ">\r\n<tips.errPath>" + path);
        EXPECT_EQ(notices[0].icon, platform::NoticeIcon::Error);
    }

    // A code from the adapter: with a caption it shows, without one nothing shows.
    notices.clear();
    launcher.startOutcome = {5, 0};
    Engine().Run("null", program, "", "");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find("<tips.errACCESSDENIED>"), std::string::npos);
    launcher.startOutcome = {87, 0};
    Engine().Run("null", program, "", "");
    EXPECT_EQ(notices.size(), 1u);
}

// Where the shell starts every target (Windows), documents and folders keep the verb, parameters
// and working folder of the request.
TEST_F(LaunchEngineTest, AShellThatStartsEveryTargetGetsDocumentsWithTheirDetails) {
    launcher.startsEveryTarget = true;
    Engine().Run("admin", document, "-p %v%", dir.path());
    Engine().Run("mini", dir.path(), "", "");
    EXPECT_TRUE(launcher.opened.empty());
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[0].file, document);
    EXPECT_TRUE(launcher.starts[0].elevated);
    EXPECT_EQ(launcher.starts[0].parameters, "-p EXPANDED");
    EXPECT_EQ(launcher.starts[0].directory, dir.path());
    EXPECT_EQ(launcher.starts[1].file, dir.path());
    EXPECT_EQ(launcher.starts[1].show, ShowCommand::Minimized);
    // Addresses still go to the default handler.
    Engine().Run("null", "URL:https://example.com/", "", "");
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_TRUE(launcher.opened[0].isAddress);
}

TEST_F(LaunchEngineTest, DocumentsFoldersAddressesAndChooser) {
    Engine().Run("null", document, "", "");
    Engine().Run("mini", dir.path(), "", "");
    Engine().Run("admin", "URL:https://example.com/?q=1", "", "");
    Engine().Run("null", "URL:https://%v%/", "", "");
    ASSERT_EQ(launcher.opened.size(), 4u);
    EXPECT_EQ(launcher.opened[0].target, document);
    EXPECT_FALSE(launcher.opened[0].isAddress);
    EXPECT_EQ(launcher.opened[1].show, ShowCommand::Minimized);
    EXPECT_EQ(launcher.opened[2].target, "https://example.com/?q=1");
    EXPECT_TRUE(launcher.opened[2].isAddress);
    EXPECT_EQ(launcher.opened[3].target, "https://EXPANDED/");

    panel.hideModes.clear();
    Engine().Run("free", document, "", "");
    Engine().Run("free", "https://example.com", "", "");
    ASSERT_EQ(launcher.chosen.size(), 2u);
    EXPECT_EQ(launcher.chosen[0].target, document);
    EXPECT_TRUE(launcher.chosen[1].isAddress);
    EXPECT_EQ(panel.hideModes.size(), 2u);  // only the request's own hide

    // A bare program name is looked up by the adapter.
    Engine().Run("null", "gimp", "", "");
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].file, "/usr/bin/gimp");
    EXPECT_EQ(launcher.starts[0].directory, "");

    launcher.openOutcome = {31, 0};
    Engine().Run("null", document, "", "");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find("<tips.errNOASSOC>"), std::string::npos);
}

TEST_F(LaunchEngineTest, AWebItemIsOnlyEverOpenedAsAnAddress) {
    // A "URL:" item shows as an address; whatever else it holds must not start anything.
    const std::vector<std::string> refused = {
        "URL:" + program,
        "URL:" + document,
        "URL:file://" + program,
        "URL:FILE:" + program,
        "URL:javascript:alert(1)",
        "URL:data:text/html,<script>x</script>",
        "URL:vbscript:msgbox",
        "URL:@cmd",
        "URL:$$shutdown",
        "URL:$computer",
        "URL:",
        "URL:%v%",
    };
    paths.value = program;
    for (const std::string& target : refused) {
        notices.clear();
        for (const char* mode : {"null", "admin", "mini", "free"})
            Engine().Run(mode, target, "", "");
        EXPECT_EQ(notices.size(), 4u) << target;
        for (const Notice& n : notices)
            EXPECT_NE(n.text.find("<tips.errNOASSOC>"), std::string::npos) << target;
    }
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(launcher.chosen.empty());
    EXPECT_TRUE(launcher.terminals.empty());
    EXPECT_TRUE(launcher.folders.empty());
    EXPECT_TRUE(system.actions.empty());

    // Addresses of other schemes go to their handlers, as addresses.
    Engine().Run("null", "URL:steam://run/1", "", "");
    Engine().Run("null", "URL:MAILTO:a@b.c", "", "");
    ASSERT_EQ(launcher.opened.size(), 2u);
    EXPECT_TRUE(launcher.opened[0].isAddress && launcher.opened[1].isAddress);
    EXPECT_TRUE(launcher.starts.empty());
}

TEST_F(LaunchEngineTest, ConsoleAndBuiltInTargetsRunAtOnceOnTheUiThread) {
    threadRun = true;
    EXPECT_TRUE(Engine().Run("null", "@cmd", "ls -l; echo %v%", "/ignored"));
    EXPECT_TRUE(Engine().Run("null", "@cmd", "undefined", ""));
    EXPECT_EQ(launcher.terminals, (std::vector<std::string>{"ls -l; echo EXPANDED", ""}));

    EXPECT_TRUE(Engine().Run("admin", "$computer", "", ""));
    EXPECT_TRUE(Engine().Run("mini", "$foo", "", ""));
    EXPECT_TRUE(Engine().Run("free", "$recycle", "", ""));
    Engine().Open("$printers");
    using F = std::pair<ShellFolder, ShowCommand>;
    EXPECT_EQ(launcher.folders, (std::vector<F>{{ShellFolder::Computer, ShowCommand::Normal},
                                                {ShellFolder::Desktop, ShowCommand::Minimized},
                                                {ShellFolder::RecycleBin, ShowCommand::Normal},
                                                {ShellFolder::Printers, ShowCommand::Normal}}));

    EXPECT_TRUE(Engine().Run("null", "$$shutdown", "", ""));
    EXPECT_TRUE(Engine().Run("null", "$$Shutdown", "", ""));
    EXPECT_TRUE(Engine().Run("null", "$$foo", "", ""));
    EXPECT_TRUE(Engine().Run("noHide", "$$mediaPlay", "", ""));
    EXPECT_EQ(system.actions,
              (std::vector<SystemAction>{SystemAction::PowerOff, SystemAction::MediaPlayPause}));
    EXPECT_EQ(threads.started, 0);
    EXPECT_TRUE(notices.empty());

    system.answer = false;
    Engine().Run("null", "$$disableCloseScreen", "", "");
    Engine().Run("null", "$$volumeUp", "", "");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "<tips.ExecFail>");
    EXPECT_EQ(notices[0].icon, platform::NoticeIcon::None);
}

TEST_F(LaunchEngineTest, ThreadRunHandsRequestsToWorkers) {
    threadRun = true;
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(Engine().Run("null|pc-4", program, std::to_string(k), ""));
    threads.JoinAll();
    EXPECT_EQ(threads.started, 8);
    EXPECT_EQ(launcher.starts.size(), 8u);
    EXPECT_EQ(launcher.priorities.size(), 8u);
    EXPECT_EQ(Engine().PendingRuns(), 0u);
    // The second hide is handed to the UI thread.
    EXPECT_EQ(panel.hideModes.size(), 8u);
    EXPECT_EQ(posted.size(), 8u);
    for (auto& task : posted) task();
    EXPECT_EQ(panel.hideModes.size(), 16u);

    threads.refuse = true;
    EXPECT_FALSE(Engine().Run("null", program, "", ""));
    EXPECT_EQ(Engine().PendingRuns(), 0u);
    EXPECT_EQ(launcher.starts.size(), 8u);
}

TEST_F(LaunchEngineTest, OpenDoesNotExpand) {
    Engine().Open("%v%");
    Engine().Open("https://example.com/help");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find("<tips.errPath>%v%"), std::string::npos);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_TRUE(launcher.opened[0].isAddress);
}

TEST_F(LaunchEngineTest, FileLocationRunsOnAWorkerAndIgnoresMissingTargets) {
    Engine().OpenFileLocation(document);
    Engine().OpenFileLocation(dir.path() + "gone.txt");
    Engine().OpenFileLocation("URL:https://example.com");
    threads.JoinAll();
    EXPECT_EQ(threads.started, 3);
    EXPECT_EQ(launcher.shownInFolder, (std::vector<std::string>{document}));
}

TEST_F(LaunchEngineTest, Clipboard) {
    EXPECT_TRUE(Engine().CopyCompletePath("URL:https://example.com"));
    EXPECT_TRUE(Engine().CopyCompletePath("/opt/a b"));
    Engine().CopyText("undefined");
    Engine().CopyText("null");
    Engine().CopyText("");
    Engine().CopyText("42");
    EXPECT_EQ(clipboard.texts, (std::vector<std::string>{"https://example.com", "/opt/a b", "42"}));
    EXPECT_TRUE(notices.empty());

    clipboard.answer = false;
    EXPECT_FALSE(Engine().CopyCompletePath("/x"));
    EXPECT_TRUE(notices.empty());
    Engine().CopyText("y");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "<tips.copyFail>");
}

TEST_F(LaunchEngineTest, DesktopShortcuts) {
    EXPECT_TRUE(Engine().CreateDesktopShortcut(program, "A/B: test?", "undefined"));
    EXPECT_TRUE(Engine().CreateDesktopShortcut("URL:https://example.com/docs", "Docs", "x"));
    ASSERT_EQ(shortcuts.written.size(), 2u);
    const auto& app = shortcuts.written[0];
    EXPECT_EQ(app.file, dir.path() + "A_B_ test_.lnk");
    EXPECT_EQ(app.target, program);
    EXPECT_EQ(app.arguments, "");
    EXPECT_EQ(app.description, "<tips.lnkRemarks>");
    EXPECT_EQ(app.targetKind, TargetKind::Executable);
    EXPECT_EQ(app.workingFolder, dir.path() + "bin" + sys::PathSeparator());
    EXPECT_FALSE(app.webLink);
    const auto& web = shortcuts.written[1];
    EXPECT_EQ(web.file, dir.path() + "Docs.url");
    EXPECT_TRUE(web.webLink);
    EXPECT_EQ(web.target, "https://example.com/docs");
    EXPECT_EQ(web.arguments, "");

    // A taken name gets "-" and ten characters once; a file or a folder counts as taken.
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "A_B_ test_.lnk", "x"));
    ASSERT_TRUE(sys::MakeDirectories(dir.path() + "Docs.url"));
    Engine().CreateDesktopShortcut(program, "A/B: test?", "%v% 'q'");
    Engine().CreateDesktopShortcut("URL:https://example.com/docs", "Docs", "");
    ASSERT_EQ(shortcuts.written.size(), 4u);
    EXPECT_EQ(shortcuts.written[2].file.size(), (dir.path() + "A_B_ test_-0123456789.lnk").size());
    EXPECT_EQ(shortcuts.written[2].file.substr(0, dir.path().size() + 11),
              dir.path() + "A_B_ test_-");
    EXPECT_EQ(shortcuts.written[2].arguments, "%v% 'q'");  // stored form, not expanded
    EXPECT_NE(shortcuts.written[3].file, dir.path() + "Docs.url");

    // A web item holding no address it would open gets no web link either.
    for (const std::string& target :
         {"URL:" + program, "URL:file://" + program, std::string("URL:javascript:alert(1)")})
        EXPECT_FALSE(Engine().CreateDesktopShortcut(target, "n", "")) << target;
    EXPECT_EQ(shortcuts.written.size(), 4u);

    shortcuts.answer = false;
    EXPECT_FALSE(Engine().CreateDesktopShortcut(program, "n", ""));
    shortcuts.folder.clear();
    EXPECT_FALSE(Engine().CreateDesktopShortcut(program, "n", ""));
    EXPECT_EQ(shortcuts.written.size(), 5u);
}

TEST_F(LaunchEngineTest, LongParametersAreHandedOnWhole) {
    std::string params(100 * 1024, 'p');
    params += " 'last arg'";
    Engine().Run("null", program, params, "");
    ASSERT_EQ(launcher.starts.size(), 1u);
    ASSERT_EQ(launcher.starts[0].arguments.size(), 2u);
    EXPECT_EQ(launcher.starts[0].arguments[0].size(), 100u * 1024u);
    EXPECT_EQ(launcher.starts[0].arguments[1], "last arg");
}

}  // namespace
}  // namespace tovo::launch
