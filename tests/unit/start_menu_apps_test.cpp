// The start menu's shortcuts as "Add my applications" lists them: uninstallers and links to
// targets that are gone left out, a link in both start menus listed once, top level first.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "import/installed_apps.h"
#include "platform/files.h"
#include "support/shell_link_writer.h"
#include "support/temp_dir.h"

namespace tovo::import {
namespace {

class StartMenuApps : public ::testing::Test {
protected:
    // A link file named `name`.lnk pointing at `target`, found in `group` ("" for the top level).
    void Link(const std::string& group, const std::string& name, const std::string& target) {
        test::LinkSpec spec;
        spec.linkInfo = true;
        spec.localBasePath = target;
        const std::string path = dir_.path() + std::to_string(found_.size()) + ".lnk";
        ASSERT_TRUE(sys::WriteFileAtomic(path, test::WriteShellLink(spec)));
        found_.push_back(InstalledApp{path, name, group.empty() ? "Other" : "", group, {}});
    }
    std::string Existing(const std::string& name) {
        const std::string path = dir_.path() + name;
        EXPECT_TRUE(sys::WriteFileAtomic(path, "MZ"));
        return path;
    }
    std::vector<std::pair<std::string, std::string>> Listed() {
        InstalledAppsQuery q;
        q.shortcuts = [this] { return found_; };
        std::vector<std::pair<std::string, std::string>> out;
        for (const InstalledApp& a : FindInstalledApps(q))
            out.emplace_back(a.group.empty() ? a.category : a.group, a.name);
        return out;
    }

    test::TempDir dir_;
    std::vector<InstalledApp> found_;
};

TEST_F(StartMenuApps, GroupsByFolderLeavingOutUninstallersAndGoneTargets) {
    const std::string editor = Existing("editor.exe");
    Link("Tools", "Calc", Existing("calc.exe"));
    Link("", "Editor", editor);
    Link("", "Uninstall Editor", editor);                    // by its name
    Link("Tools", "Tools Setup", Existing("unins000.exe"));  // by its target's name
    Link("Tools", "Old Tool", dir_.path() + "gone.exe");     // its target is gone
    Link("Games", "Chess", Existing("chess.exe"));
    Link("tools", "calc", editor);                    // the same link in the shared start menu
    Link("Tools", "Env", "%ProgramFiles%\\env.exe");  // cannot be told, so kept
    found_.push_back(InstalledApp{
        Existing("odd.lnk"), "Odd", "", "Games", {}});  // not a link: the import decides
    EXPECT_EQ(Listed(), (std::vector<std::pair<std::string, std::string>>{{"Other", "Editor"},
                                                                          {"Games", "Chess"},
                                                                          {"Games", "Odd"},
                                                                          {"Tools", "Calc"},
                                                                          {"Tools", "Env"}}));
}

TEST(StartMenuUninstallers, ByNameOrTargetFile) {
    const struct {
        const char* name;
        const char* target;
        bool uninstaller;
    } cases[] = {
        {"Uninstall Foo", "C:\\Foo\\foo.exe", true},
        {"Foo deinstallieren", "", true},
        {"\u5378\u8f7d Foo", "C:\\Foo\\foo.exe", true},
        {"Foo", "C:\\Program Files\\Foo\\unins001.exe", true},
        {"Foo", "C:\\Foo\\Uninst.exe", true},
        {"Foo", "C:\\Foo\\uninstaller\\foo.exe", false},  // only the file's own name counts
        {"Foo", "C:\\Foo\\unins.exe", false},
        {"Foo Installer", "C:\\Foo\\setup.exe", false},
        {"Foo", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUninstaller(c.name, c.target), c.uninstaller) << c.name << " " << c.target;
}

}  // namespace
}  // namespace tovo::import
