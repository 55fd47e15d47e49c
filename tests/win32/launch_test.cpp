// Launching from the page of a running tovo.exe under Wine: a real program started with its
// parameters and working folder, the error box of a missing target, desktop shortcuts read back
// through the shell link object, and the clipboard.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "platform/win32/shell_win32.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::Program;
using wintest::W;

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.path() + "app\\";
        ::CreateDirectoryW(W(folder_).c_str(), nullptr);
        ASSERT_TRUE(wintest::CopyTo(TOVO_EXE, folder_ + "tovo.exe"));
        ASSERT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder_ + "mb.dll"));
        // A program in a folder whose name has a space and a quote-like character.
        tools_ = dir_.path() + "tool's dir\\";
        ::CreateDirectoryW(W(tools_).c_str(), nullptr);
        recorder_ = tools_ + "rec order.exe";
        ASSERT_TRUE(wintest::CopyTo(TOVO_RECORDER, recorder_));
        ::SetEnvironmentVariableW(L"TOVO_RECORDER_OUT", W(recorded_).c_str());
        // Long enough for the priority to be set before the recorder reads it.
        ::SetEnvironmentVariableW(L"TOVO_RECORDER_WAIT", L"700");
        program_ = Program::Start(folder_ + "tovo.exe", "", dir_.path() + "engine.log");
        ASSERT_TRUE(program_);
        ASSERT_TRUE(wintest::WaitForWindow(program_->pid(), L"TovoLauncher", L"Tovo", 30000));
    }

    std::optional<std::string> Call(std::vector<std::string> args) {
        std::vector<std::string> fields{"call", "", "sendMessage"};
        fields.insert(fields.end(), args.begin(), args.end());
        return wintest::EngineRequest(program_->pid(), fields, dir_.path() + "reply.txt");
    }

    // The recorder's lines once it has finished; without the show and priority lines unless
    // `all`.
    std::string Recorded(bool all = false) {
        std::string text;
        wintest::WaitFor(
            [&] {
                text = wintest::Slurp(recorded_);
                return text.find("end\n") != std::string::npos;
            },
            20000);
        ::DeleteFileW(W(recorded_).c_str());
        if (all) return text;
        std::string kept;
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            if (line.rfind("show=", 0) != 0 && line.rfind("priority=", 0) != 0) kept += line + "\n";
        }
        return kept;
    }

    test::TempDir dir_;
    std::string folder_, tools_, recorder_;
    std::string recorded_ = dir_.path() + "recorded.txt";
    std::optional<Program> program_;
};

TEST_F(LaunchTest, RunRequestStartsTheProgramWithItsParametersAndFolder) {
    const std::string work = dir_.path() + "work dir";
    ::CreateDirectoryW(W(work).c_str(), nullptr);
    struct Case {
        const char* name;
        std::string parameters;
        std::string folder;
        std::string expected;
    } cases[] = {
        {"quoted parameters, given folder", R"(plain "two words" "say \"hi\"" 中文)", work,
         "cwd=" + work + "\narg=plain\narg=two words\narg=say \"hi\"\narg=中文\nend\n"},
        {"no folder: the target's own", "", "",
         "cwd=" + tools_.substr(0, tools_.size() - 1) + "\nend\n"},
        {"absent values from the page", "undefined", "null",
         "cwd=" + tools_.substr(0, tools_.size() - 1) + "\nend\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call({"listIcon", "RUN", "null", recorder_, c.parameters, c.folder}), "Btrue");
        std::string got = Recorded();
        // The working folder may be reported with its final separator.
        const std::string sep = "\\\n";
        if (size_t at = got.find(sep); at != std::string::npos && at < got.find("\narg"))
            got.erase(at, 1);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(LaunchTest, RunModesChooseTheShowCommandAndPriority) {
    struct Case {
        const char* mode;
        const char* show;
        const char* priority;
    } cases[] = {
        {"null", "show=10\n", "priority=32\n"},
        {"mini|noHide", "show=2\n", "priority=32\n"},
        {"null|pc-4", "show=10\n", "priority=16384\n"},
        {"null|noHide|pc-1", "show=10\n", "priority=32768\n"},
        {"ADMIN", "show=10\n", "priority=32\n"},  // elevation asked for without regard to case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Call({"listIcon", "RUN", c.mode, recorder_, "", ""}), "Btrue");
        const std::string got = Recorded(true);
        EXPECT_NE(got.find(c.show), std::string::npos) << got;
        EXPECT_NE(got.find(c.priority), std::string::npos) << got;
    }
}

TEST_F(LaunchTest, MissingTargetShowsTheLaunchErrorBox) {
    const std::string missing = dir_.path() + "nowhere\\missing.exe";
    EXPECT_EQ(Call({"listIcon", "RUN", "null", missing, "", ""}), "Btrue");
    HWND box = wintest::WaitForWindow(program_->pid(), L"#32770", L" ", 20000);
    ASSERT_TRUE(box);
    const std::string text = wintest::MessageBoxText(box);
    // Wine runs under an English locale: every line in the English pack's words.
    EXPECT_EQ(text, "Code: 2\r\nInfo: File not found\r\nPath: " + missing);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(LaunchTest, DesktopShortcutsReadBackWithEveryField) {
    const std::string desktop = platform::win32::ShellFolderPath(CSIDL_DESKTOPDIRECTORY) + "\\";
    ASSERT_NE(desktop, "\\");

    const std::string params = R"(-x "y z")";
    EXPECT_EQ(Call({"listIcon", "CREATE", "desktopShortcuts", recorder_, "Rec: A/B?", params}),
              "Btrue");
    const std::string lnk = desktop + "Rec_ A_B_.lnk";
    auto link = platform::win32::ReadShellLink(lnk);
    ::DeleteFileW(W(lnk).c_str());
    ASSERT_TRUE(link) << lnk;
    EXPECT_EQ(link->target, recorder_);
    EXPECT_EQ(link->arguments, params);
    EXPECT_EQ(link->workingDirectory, tools_);
    EXPECT_NE(link->description.find("Tovo"), std::string::npos) << link->description;
    EXPECT_EQ(link->description.find("{name}"), std::string::npos) << link->description;
    EXPECT_EQ(link->showCommand, SW_SHOWNORMAL);

    EXPECT_EQ(Call({"listIcon", "CREATE", "desktopShortcuts", "URL:https://example.com/a?b=1",
                    "Docs", "undefined"}),
              "Btrue");
    const std::wstring url = W(desktop + "Docs.url");
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", value, 256, url.c_str());
    EXPECT_EQ(wintest::U(value), "https://example.com/a?b=1");
    ::GetPrivateProfileStringW(L"InternetShortcut", L"IconIndex", L"", value, 256, url.c_str());
    EXPECT_EQ(wintest::U(value), "0");
    ::DeleteFileW(url.c_str());
}

TEST_F(LaunchTest, CopyRequestsPutTheTextOnTheClipboard) {
    EXPECT_EQ(Call({"listIcon", "COPY", "CompletePath", "URL:https://example.com/中文"}), "Btrue");
    ASSERT_TRUE(::OpenClipboard(nullptr));
    std::string text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        text = wintest::U(static_cast<const wchar_t*>(::GlobalLock(data)));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    EXPECT_EQ(text, "https://example.com/中文");
}

}  // namespace
