// Desktop shortcuts written as desktop entries into a desktop folder of the test's own.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/linux/desktop_entry_linux.h"
#include "platform/linux/shortcuts_linux.h"
#include "platform/linux/launch_linux.h"
#include "platform/linux/system_facts_linux.h"
#include "support/fake_launch_ports.h"
#include "support/launch_linux_fixtures.h"
#include "support/temp_dir.h"

namespace tovo::platform::linux_os {
namespace {

class DesktopShortcutTest : public ::testing::Test {
protected:
    DesktopShortcutTest() {
        sys::MakeDirectories(dir.path() + "apps");
        program = dir.path() + "apps/tool.sh";
        test::WriteScript(program,
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                              dir.path() + "ran.tmp\"\nmv \"" + dir.path() + "ran.tmp\" \"" +
                              dir.path() + "ran\"\n");
        launch::LaunchDeps deps(launcher, system, clipboard, writer, threads, paths);
        deps.caption = [](std::string_view key) {
            return key == "tips.lnkRemarks" ? std::string("此快捷方式由 Tovo 创建") : std::string();
        };
        deps.separator = '/';
        engine = std::make_unique<launch::LaunchEngine>(std::move(deps));
    }

    std::string Desk() const { return dir.path() + "desk/"; }
    std::string Read(const std::string& name) const {
        return sys::ReadFile(Desk() + name).value_or("");
    }

    test::TempDir dir;
    std::string program;
    LinuxSystemFacts facts;
    launch::PathVariables paths{facts, "/opt/tovo"};
    LinuxLauncher launcher;
    test::RecordingSystemControl system;
    test::RecordingClipboard clipboard;
    LinuxShortcutWriter writer{dir.path() + "desk"};
    test::TestWorkerThreads threads;
    std::unique_ptr<launch::LaunchEngine> engine;
};

TEST_F(DesktopShortcutTest, ForbiddenCharactersBecomeUnderscores) {
    const std::string forbidden = "\\/:*?\"<>|";
    for (std::size_t i = 0; i < forbidden.size(); ++i) {
        std::string name = "n" + std::to_string(i) + forbidden[i] + "x";
        ASSERT_TRUE(engine->CreateDesktopShortcut(program, name, "")) << name;
        std::string file = "n" + std::to_string(i) + "_x.desktop";
        EXPECT_TRUE(sys::FileExists(Desk() + file)) << file;
        EXPECT_NE(Read(file).find("\nName=" + EscapeEntryValue(name) + "\n"), std::string::npos)
            << Read(file);
    }
    EXPECT_EQ(sys::ListFiles(Desk()).size(), forbidden.size());
}

TEST_F(DesktopShortcutTest, ApplicationEntryIsTrustedAndRunsWithTheStoredParameters) {
    ASSERT_TRUE(engine->CreateDesktopShortcut(program, "A/B: test?",
                                              "--name \"a b\" 100% $HOME 'c\\d' %mp%"));
    const std::string file = Desk() + "A_B_ test_.desktop";
    const std::string text = Read("A_B_ test_.desktop");
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Comment=此快捷方式由 Tovo 创建\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=" + dir.path() + "apps/\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // What the desktop would start: the same program with the same arguments.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, nullptr));
    g_object_unref(info);
    ASSERT_TRUE(test::WaitFor([&] { return sys::FileExists(dir.path() + "ran"); }));
    EXPECT_EQ(sys::ReadFile(dir.path() + "ran"), "--name\na b\n100%\n$HOME\nc\\d\n%mp%\n");
}

TEST_F(DesktopShortcutTest, CollisionGetsTenRandomCharacters) {
    ASSERT_TRUE(engine->CreateDesktopShortcut(program, "Tool", "null"));
    ASSERT_TRUE(engine->CreateDesktopShortcut(program, "Tool", "null"));
    auto files = sys::ListFiles(Desk());
    ASSERT_EQ(files.size(), 2u);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files[1], "Tool.desktop");
    EXPECT_TRUE(std::regex_match(files[0], std::regex("Tool-[0-9a-z]{10}\\.desktop"))) << files[0];
}

TEST_F(DesktopShortcutTest, WebItemsDocumentsAndFoldersBecomeLinks) {
    ASSERT_TRUE(
        engine->CreateDesktopShortcut("URL:https://example.com/docs?a=1&b=2", "Docs", "undefined"));
    EXPECT_EQ(Read("Docs.desktop"),
              "[Desktop Entry]\nType=Link\nName=Docs\nURL=https://example.com/docs?a=1&b=2\n");

    const std::string doc = dir.path() + "apps/报告.txt";
    ASSERT_TRUE(sys::WriteFileAtomic(doc, "x"));
    ASSERT_TRUE(engine->CreateDesktopShortcut(doc, "报告", ""));
    std::string text = Read("报告.desktop");
    EXPECT_NE(text.find("Type=Link\n"), std::string::npos) << text;
    EXPECT_NE(text.find("URL=file://" + dir.path() + "apps/%E6%8A%A5%E5%91%8A.txt\n"),
              std::string::npos)
        << text;

    ASSERT_TRUE(engine->CreateDesktopShortcut(dir.path() + "apps", "Apps", ""));
    EXPECT_NE(Read("Apps.desktop").find("URL=file://" + dir.path() + "apps\n"), std::string::npos);
}

TEST_F(DesktopShortcutTest, UnwritableDesktopFails) {
    ASSERT_TRUE(sys::WriteFileAtomic(dir.path() + "file", "x"));
    LinuxShortcutWriter blocked(dir.path() + "file/desk");
    EXPECT_EQ(blocked.DesktopFolder(), "");
    launch::LaunchDeps deps(launcher, system, clipboard, blocked, threads, paths);
    launch::LaunchEngine other(std::move(deps));
    EXPECT_FALSE(other.CreateDesktopShortcut(program, "x", ""));
}

TEST_F(DesktopShortcutTest, XdgDesktopFolderInIsolation) {
    if (!test::InIsolatedChild()) GTEST_SKIP() << "runs inside DesktopShortcut.XdgFolder";
    LinuxShortcutWriter xdg;
    EXPECT_EQ(xdg.DesktopFolder(), std::string(std::getenv("HOME")) + "/Schreibtisch/");
}

TEST(DesktopShortcut, XdgFolder) {
    if (test::InIsolatedChild()) GTEST_SKIP();
    test::TempDir home;
    sys::MakeDirectories(home.path() + "config");
    ASSERT_TRUE(sys::WriteFileAtomic(home.path() + "config/user-dirs.dirs",
                                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    EXPECT_EQ(test::RunIsolated("DesktopShortcutTest.XdgDesktopFolderInIsolation",
                                {"HOME=" + home.path().substr(0, home.path().size() - 1),
                                 "XDG_CONFIG_HOME=" + home.path() + "config"}),
              0);
    EXPECT_TRUE(sys::DirectoryExists(home.path() + "Schreibtisch"));
}

TEST(DesktopEntry, ApplicationEntryQuotesExecAndEscapesValues) {
    ShortcutPlan plan;
    plan.name = "My App\nx";
    plan.target = "/opt/my apps/run";
    plan.arguments = "--name \"a b\" 100% $HOME 'c\\d'";
    plan.workingFolder = "/opt/my apps/";
    plan.description = "此快捷方式由 Tovo 创建";
    std::string text = BuildDesktopEntry(plan, TargetKind::Executable);
    EXPECT_EQ(text,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=My App\\nx\n"
              "Comment=此快捷方式由 Tovo 创建\n"
              "Exec=\"/opt/my apps/run\" --name \"a b\" 100%% \"\\\\$HOME\" \"c\\\\\\\\d\"\n"
              "Path=/opt/my apps/\n"
              "Terminal=false\n");
}

TEST(DesktopEntry, LinksForWebItemsDocumentsAndFolders) {
    ShortcutPlan web;
    web.name = "Docs";
    web.webLink = true;
    web.target = "https://example.com/a?b=c d";
    EXPECT_EQ(BuildDesktopEntry(web, TargetKind::Document),
              "[Desktop Entry]\nType=Link\nName=Docs\nURL=https://example.com/a?b=c d\n");

    ShortcutPlan doc;
    doc.name = " lead";
    doc.target = "/home/u/报告 1.pdf";
    doc.description = "c";
    EXPECT_EQ(BuildDesktopEntry(doc, TargetKind::Document),
              "[Desktop Entry]\nType=Link\nName=\\slead\nComment=c\n"
              "URL=file:///home/u/%E6%8A%A5%E5%91%8A%201.pdf\n");
    EXPECT_EQ(FileUri("/a#b%c"), "file:///a%23b%25c");
}

}  // namespace
}  // namespace tovo::platform::linux_os
