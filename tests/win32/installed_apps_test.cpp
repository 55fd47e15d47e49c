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
// Folders' desktop.ini files name some of them: as text, through the strings of a library named
// by a full path (with an environment variable) and by a bare name, which is looked for in the
// system folder only.
class StartMenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        user_ = dir_.path() + "user\\Programs\\";
        common_ = dir_.path() + "common\\Programs\\";
        names_ = dir_.path() + "names\\";
        for (const std::string& f :
             {user_ + "Tools\\More\\", common_ + "Games\\", common_ + "Tools\\", names_})
            ASSERT_EQ(::SHCreateDirectoryExW(nullptr, W(f).c_str(), nullptr), ERROR_SUCCESS) << f;
        ASSERT_TRUE(wintest::CopyTo(TOVO_SHOWN_NAMES_DLL, names_ + "shown_names.dll"));
        ASSERT_TRUE(::SetEnvironmentVariableW(L"TOVO_TEST_NAMES", W(names_).c_str()));
        const std::string editor = Program("editor.exe"), calc = Program("calc.exe");
        Link(user_ + "Editor.lnk", editor);
        Link(user_ + "Uninstall Editor.lnk", editor);
        Link(user_ + "Tools\\Calc.lnk", calc);
        Link(user_ + "Tools\\More\\Deep.lnk", Program("deep.exe"));
        Link(user_ + "Tools\\Old.lnk", dir_.path() + "gone.exe");
        Link(common_ + "Games\\Chess.lnk", Program("chess.exe"));
        Link(common_ + "Games\\Chess Setup.lnk", Program("unins000.exe"));
        Link(common_ + "Tools\\Calc.lnk", calc);
        // As Windows writes them: UTF-16 with its mark; the one an installer left: ANSI.
        ASSERT_TRUE(wintest::Spit(user_ + "desktop.ini",
                                  Utf16("[LocalizedFileNames]\r\nTools=Werkzeuge\r\n"
                                        "Editor.lnk=@%TOVO_TEST_NAMES%shown_names.dll,-102\r\n")));
        ASSERT_TRUE(wintest::Spit(user_ + "Tools\\desktop.ini",
                                  Ansi("[.ShellClassInfo]\r\n[LocalizedFileNames]\r\n"
                                       "Calc.lnk=Rechner \xC3\xA4\r\n")));
        ASSERT_TRUE(wintest::Spit(common_ + "Games\\desktop.ini",
                                  Utf16("[.ShellClassInfo]\r\nLocalizedResourceName=@" + names_ +
                                        "shown_names.dll,-101\r\n[LocalizedFileNames]\r\n"
                                        "Chess.lnk=@shown_names.dll,-102\r\n")));
    }
    // In the system's ANSI code page.
    static std::string Ansi(const std::string& utf8) {
        const std::wstring wide = W(utf8);
        const int size = static_cast<int>(wide.size());
        std::string out(static_cast<std::size_t>(::WideCharToMultiByte(
                            CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                        '\0');
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, out.data(),
                              static_cast<int>(out.size()), nullptr, nullptr);
        return out;
    }
    static std::string Utf16(const std::string& utf8) {
        const std::wstring wide = W(utf8);
        return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wide.data()),
                                        wide.size() * sizeof(wchar_t));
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
    std::string user_, common_, names_;
};

using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST_F(StartMenuFixture, TheAdapterFindsEveryLinkInTheGroupOfItsTopFolder) {
    Groups found;
    for (const auto& link : platform::win32::StartMenuShortcuts({user_, common_})) {
        const std::string group = link.folder.empty() ? "(top)" : link.folder;
        if (found.empty() || found.back().first != group) found.push_back({group, {}});
        found.back().second.push_back(link.name);
        const std::string menu = link.path.starts_with(user_) ? user_ : common_;
        EXPECT_EQ(link.folderPath, link.folder.empty() ? "" : menu + link.folder + "\\")
            << link.path;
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

// The names of Windows' own Start menu come from the system's libraries, which the shell reads;
// a reference the program will not follow gives no name.
TEST(IndirectStrings, TheSystemsOwnLibrariesAsTheShellReadsThem) {
    const HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
    ASSERT_NE(shell, nullptr);
    UINT id = 1;
    const wchar_t* text = nullptr;
    int length = 0;
    while (id < 0xFFFF &&
           (length = ::LoadStringW(shell, id, reinterpret_cast<LPWSTR>(&text), 0)) <= 0)
        ++id;
    ASSERT_GT(length, 0) << "shell32 holds no string";
    std::string expected(static_cast<std::size_t>(::WideCharToMultiByte(
                             CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr)),
                         '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, expected.data(),
                          static_cast<int>(expected.size()), nullptr, nullptr);
    const std::string n = std::to_string(id);
    using platform::win32::LoadIndirectString;
    EXPECT_EQ(LoadIndirectString("@%SystemRoot%\\system32\\shell32.dll,-" + n), expected);
    EXPECT_EQ(LoadIndirectString("@shell32.dll,-" + n + ";v2"), expected);
    for (const std::string& refused : std::vector<std::string>{
             "@%SystemRoot%\\system32\\shell32.dll", "@shell32.dll,-x",
             "@{Package?ms-resource://a/b}", "@\\\\server\\share\\shell32.dll,-" + n,
             "@%SystemRoot%\\system32\\missing.dll,-" + n, "shell32.dll,-" + n})
        EXPECT_EQ(LoadIndirectString(refused), "") << refused;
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
    ASSERT_TRUE(wintest::CopyTo(TOVO_SHOWN_NAMES_DLL, folder + "shown_names.dll"));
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
    // Named as the Start menu shows them; the bare library name is not taken from the
    // program's folder, so Chess keeps its file's name.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, Items>>{
                        {"(c) Other", {{"Texteditor", "editor.exe"}}},
                        {"Spiele f\xC3\xBCr alle", {{"Chess", "chess.exe"}}},
                        {"Werkzeuge", {{"Deep", "deep.exe"}, {"Rechner \xC3\xA4", "calc.exe"}}}}))
        << *reply;
    // The library's strings were read; its code never ran.
    EXPECT_EQ(::GetFileAttributesW(W(names_ + "ran.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW(W(folder + "ran.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // Nothing changed in between: the page is given the same list, which it already holds.
    EXPECT_EQ(ask(), reply);
}

}  // namespace
