// Targets other than programs under Wine: a document of a registered type started with the
// request's verb, parameters and working folder; bare names found through PATHEXT and App Paths;
// shell namespace paths handed to the shell as they are.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/launch_win32.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using platform::TargetKind;
using platform::win32::ResolveBareName;
using platform::win32::Win32Launcher;
using wintest::Program;
using wintest::W;

const wchar_t* const kAppPaths =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tovorec.exe";

bool SetDefaultValue(HKEY root, const std::wstring& key, const std::wstring& value) {
    HKEY h = nullptr;
    if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok =
        ::RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    ::RegCloseKey(h);
    return ok;
}

class ShellLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools_ = dir_.path() + "tools\\";
        ::CreateDirectoryW(W(tools_).c_str(), nullptr);
        recorder_ = tools_ + "rec order.exe";
        ASSERT_TRUE(wintest::CopyTo(TOVO_RECORDER, recorder_));
        ::SetEnvironmentVariableW(L"TOVO_RECORDER_OUT", W(recorded_).c_str());
        ::SetEnvironmentVariableW(L"TOVO_RECORDER_WAIT", nullptr);
        // A program registered only under App Paths, as installers do.
        ASSERT_TRUE(SetDefaultValue(HKEY_CURRENT_USER, kAppPaths, L"\"" + W(recorder_) + L"\""));
        // A document type whose "open" and "runas" verbs run the recorder with a marker, the
        // document and the parameters.
        const std::wstring command = L"\"" + W(recorder_) + L"\" ";
        ASSERT_TRUE(SetDefaultValue(HKEY_CLASSES_ROOT, L".tovodoc", L"TovoTest.Document"));
        ASSERT_TRUE(SetDefaultValue(HKEY_CLASSES_ROOT, L"TovoTest.Document\\shell\\open\\command",
                                    command + L"--open \"%1\" %*"));
        ASSERT_TRUE(SetDefaultValue(HKEY_CLASSES_ROOT, L"TovoTest.Document\\shell\\runas\\command",
                                    command + L"--runas \"%1\" %*"));
    }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppPaths);
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".tovodoc");
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L"TovoTest.Document");
    }

    std::string Recorded() {
        std::string text;
        wintest::WaitFor(
            [&] {
                text = wintest::Slurp(recorded_);
                return text.find("end\n") != std::string::npos;
            },
            20000);
        ::DeleteFileW(W(recorded_).c_str());
        std::string kept;
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            // The working folder may be reported with its final separator.
            if (line.size() > 4 && line.starts_with("cwd=") && line.back() == '\\') line.pop_back();
            if (!line.starts_with("show=")) kept += line + "\n";
        }
        return kept;
    }

    test::TempDir dir_;
    std::string tools_, recorder_;
    std::string recorded_ = dir_.path() + "recorded.txt";
};

TEST_F(ShellLaunchTest, BareNamesAndShellPathsAreFoundAsTheShellFindsThem) {
    EXPECT_EQ(wintest::U(ResolveBareName(L"tovorec")), recorder_);
    EXPECT_EQ(wintest::U(ResolveBareName(L"tovorec.exe")), recorder_);
    // A program on PATH under an extension PATHEXT lists.
    ASSERT_TRUE(wintest::CopyTo(TOVO_RECORDER, tools_ + "tovoscript.tvx"));
    wchar_t path[8192] = {}, pathext[1024] = {};
    ::GetEnvironmentVariableW(L"PATH", path, 8192);
    ::GetEnvironmentVariableW(L"PATHEXT", pathext, 1024);
    ::SetEnvironmentVariableW(L"PATH", (W(tools_) + L";" + path).c_str());
    ::SetEnvironmentVariableW(L"PATHEXT", L".COM;.EXE;.TVX");
    // Named with the extension as PATHEXT spells it.
    EXPECT_EQ(wintest::U(ResolveBareName(L"tovoscript")), tools_ + "tovoscript.TVX");
    ::SetEnvironmentVariableW(L"PATHEXT", L".COM;.EXE");
    EXPECT_EQ(ResolveBareName(L"tovoscript"), L"");
    ::SetEnvironmentVariableW(L"PATH", path);
    ::SetEnvironmentVariableW(L"PATHEXT", pathext[0] ? pathext : nullptr);
    EXPECT_EQ(ResolveBareName(L"no-such-program-here"), L"");

    Win32Launcher launcher;
    for (const char* shellPath :
         {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "shell:startup", "SHELL:Desktop"}) {
        platform::TargetInfo info = launcher.Inspect(shellPath);
        EXPECT_EQ(info.kind, TargetKind::Executable) << shellPath;
        EXPECT_EQ(info.path, shellPath);
    }
    EXPECT_EQ(launcher.Inspect("tovorec").path, recorder_);
    EXPECT_EQ(launcher.Inspect(dir_.path() + "none.tovodoc").kind, TargetKind::Missing);
}

TEST_F(ShellLaunchTest, DocumentsAndRegisteredNamesGetTheVerbParametersAndFolder) {
    const std::string folder = dir_.path() + "app\\";
    ::CreateDirectoryW(W(folder).c_str(), nullptr);
    ASSERT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
    ASSERT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"));
    const std::string work = dir_.path() + "work dir";
    ::CreateDirectoryW(W(work).c_str(), nullptr);
    const std::string doc = dir_.path() + "notes.tovodoc";
    ASSERT_TRUE(wintest::Spit(doc, "text"));

    auto p = Program::Start(folder + "tovo.exe", "", dir_.path() + "engine.log");
    ASSERT_TRUE(p);
    ASSERT_TRUE(wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", 30000));
    auto run = [&](const char* mode, const std::string& target, const std::string& parameters,
                   const std::string& directory) {
        return wintest::EngineRequest(
            p->pid(),
            {"call", "", "sendMessage", "listIcon", "RUN", mode, target, parameters, directory},
            dir_.path() + "reply.txt");
    };
    const std::string cwd = "cwd=" + work + "\n";
    EXPECT_EQ(run("null", doc, "one two", work), "Btrue");
    EXPECT_EQ(Recorded(), cwd + "arg=--open\narg=" + doc + "\narg=one\narg=two\nend\n");
    EXPECT_EQ(run("admin|noHide", doc, "three", work), "Btrue");
    EXPECT_EQ(Recorded(), cwd + "arg=--runas\narg=" + doc + "\narg=three\nend\n");
    // A name registered only under App Paths.
    EXPECT_EQ(run("null", "tovorec", "four", work), "Btrue");
    EXPECT_EQ(Recorded(), cwd + "arg=four\nend\n");
}

}  // namespace
