// "Add my applications" on Windows: the links of the Start menu (the user's and the shared one),
// one group per folder, as the adapter finds them and as tovo.exe answers the page.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/installed_apps_win32.h"
#include "support/shell_link_writer.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::W;

// A Start menu of each kind under a folder of the test: links to programs that exist, an
// uninstaller, a link to a program that is gone, a link in both menus and a file that is no link.
class StartMenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        user_ = dir_.path() + "user\\Programs\\";
        common_ = dir_.path() + "common\\Programs\\";
        for (const std::string& f :
             {user_ + "Tools\\More\\", common_ + "Games\\", common_ + "Tools\\"})
            ASSERT_EQ(::SHCreateDirectoryExW(nullptr, W(f).c_str(), nullptr), ERROR_SUCCESS) << f;
        const std::string editor = Program("editor.exe"), calc = Program("calc.exe");
        Link(user_ + "Editor.lnk", editor);
        Link(user_ + "Uninstall Editor.lnk", editor);
        Link(user_ + "Tools\\Calc.lnk", calc);
        Link(user_ + "Tools\\More\\Deep.lnk", Program("deep.exe"));
        Link(user_ + "Tools\\Old.lnk", dir_.path() + "gone.exe");
        ASSERT_TRUE(wintest::Spit(user_ + "Tools\\desktop.ini", "[.ShellClassInfo]\r\n"));
        Link(common_ + "Games\\Chess.lnk", Program("chess.exe"));
        Link(common_ + "Games\\Chess Setup.lnk", Program("unins000.exe"));
        Link(common_ + "Tools\\Calc.lnk", calc);
    }
    std::string Program(const std::string& name) {
        const std::string path = dir_.path() + name;
        EXPECT_TRUE(wintest::Spit(path, "MZ"));
        return path;
    }
    void Link(const std::string& path, const std::string& target) {
        test::LinkSpec spec;
        spec.linkInfo = true;
        spec.localBasePath = target;
        ASSERT_TRUE(wintest::Spit(path, test::WriteShellLink(spec)));
    }

    test::TempDir dir_;
    std::string user_, common_;
};

using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST_F(StartMenuFixture, TheAdapterFindsEveryLinkInTheGroupOfItsTopFolder) {
    Groups found;
    for (const auto& link : platform::win32::StartMenuShortcuts({user_, common_})) {
        const std::string group = link.folder.empty() ? "(top)" : link.folder;
        if (found.empty() || found.back().first != group) found.push_back({group, {}});
        found.back().second.push_back(link.name);
    }
    EXPECT_EQ(found, (Groups{{"(top)", {"Editor", "Uninstall Editor"}},
                             {"Tools", {"Calc", "Old", "Deep"}},
                             {"Games", {"Chess Setup", "Chess"}},
                             {"Tools", {"Calc"}}}));
}

TEST(StartMenuFolders, TheUsersThenTheSharedProgramsFolder) {
    const std::vector<std::string> folders = platform::win32::StartMenuFolders();
    ASSERT_EQ(folders.size(), 2u);
    for (const std::string& f : folders) {
        EXPECT_TRUE(f.ends_with("\\Programs\\")) << f;
        EXPECT_TRUE(::GetFileAttributesW(W(f).c_str()) & FILE_ATTRIBUTE_DIRECTORY) << f;
    }
}

// Points a Start menu folder of the system at another folder until destroyed, the way the
// system's own setting does it (the "User Shell Folders" value the known folder is read from),
// and puts the old value back.
class ShellFolderRedirect {
public:
    ShellFolderRedirect(HKEY root, const wchar_t* value, const std::string& folder)
        : root_(root), value_(value) {
        DWORD size = 0;
        if (::RegGetValueW(root_, kKey, value_, RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                           nullptr, &size) == ERROR_SUCCESS) {
            old_.resize(size / sizeof(wchar_t));
            had_ = ::RegGetValueW(root_, kKey, value_, RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                                  old_.data(), &size) == ERROR_SUCCESS;
            old_.resize(size / sizeof(wchar_t));
        }
        std::wstring path = W(folder.substr(0, folder.size() - 1));  // without the last "\"
        ok_ = Set(path);
    }
    ~ShellFolderRedirect() {
        if (had_)
            Set(std::wstring(old_.c_str()));
        else
            ::RegDeleteKeyValueW(root_, kKey, value_);
    }
    ShellFolderRedirect(const ShellFolderRedirect&) = delete;
    ShellFolderRedirect& operator=(const ShellFolderRedirect&) = delete;
    bool ok() const { return ok_; }

private:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    bool Set(const std::wstring& text) {
        return ::RegSetKeyValueW(root_, kKey, value_, REG_EXPAND_SZ, text.c_str(),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    }
    HKEY root_;
    const wchar_t* value_;
    std::wstring old_;
    bool had_ = false;
    bool ok_ = false;
};

TEST_F(StartMenuFixture, TheProgramAnswersThePageOneGroupPerFolderTheSameEachTime) {
    ShellFolderRedirect user(HKEY_CURRENT_USER, L"Programs", user_);
    ShellFolderRedirect common(HKEY_LOCAL_MACHINE, L"Common Programs", common_);
    ASSERT_TRUE(user.ok() && common.ok());
    ASSERT_EQ(platform::win32::StartMenuFolders(), (std::vector<std::string>{user_, common_}));

    const std::string folder = dir_.path() + "app\\";
    ::CreateDirectoryW(W(folder).c_str(), nullptr);
    ASSERT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
    ASSERT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"));
    auto program = wintest::Program::Start(folder + "tovo.exe", "", dir_.path() + "engine.log");
    ASSERT_TRUE(program);
    ASSERT_TRUE(wintest::WaitForWindow(program->pid(), L"TovoLauncher", L"Tovo", 30000));

    const auto ask = [&] {
        return wintest::EngineRequest(program->pid(),
                                      {"call", "", "sendMessage", "cmd", "installedApps"},
                                      dir_.path() + "reply.txt");
    };
    const std::optional<std::string> reply = ask();
    ASSERT_TRUE(reply && reply->starts_with("T")) << reply.value_or("(none)");
    const nlohmann::json groups = nlohmann::json::parse(reply->substr(1), nullptr, false);
    ASSERT_TRUE(groups.is_array()) << *reply;
    // [category or "g" folder, [item name, target file]...]
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> seen;
    for (const auto& g : groups) {
        seen.push_back({g.value("g", "(c) " + g.value("c", "")), {}});
        for (const auto& it : g["items"]) {
            const std::string u = it.value("u", "");
            seen.back().second.push_back({it.value("n", ""), u.substr(u.find_last_of('\\') + 1)});
        }
    }
    using Items = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, Items>>{
                        {"(c) Other", {{"Editor", "editor.exe"}}},
                        {"Games", {{"Chess", "chess.exe"}}},
                        {"Tools", {{"Calc", "calc.exe"}, {"Deep", "deep.exe"}}}}))
        << *reply;
    // Nothing changed in between: the page is given the same list, which it already holds.
    EXPECT_EQ(ask(), reply);
}

}  // namespace
