// Where tovo.exe keeps its data and how a second start finds the first, whatever the rights of
// either: a copy in a system folder uses the user's folder even when it could write its own, and
// a normal start reaches a copy whose event it may only wait on (as an elevated copy's is).
#include <windows.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/shell_win32.h"
#include "shell/app_state.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::Program;
using wintest::W;

constexpr DWORD kStartMs = 30000;

// Removes a folder and everything in it.
void RemoveTree(const std::string& folder) {
    std::wstring from = W(folder);
    while (!from.empty() && from.back() == L'\\') from.pop_back();
    from.push_back(L'\0');  // the list ends with two zeros
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&op);
}

TEST(DataFolderTest, ACopyInProgramFilesKeepsItsDataInTheUsersFolderWhoeverStartsIt) {
    // The tests run with administrator rights: the old rule (the program's folder when writable)
    // put the data there, and a normal start would have used another folder.
    const std::string programs = platform::win32::ShellFolderPath(CSIDL_PROGRAM_FILES);
    ASSERT_FALSE(programs.empty());
    const std::string folder =
        programs + "\\Tovo test " + std::to_string(::GetCurrentProcessId()) + "\\";
    ASSERT_TRUE(::CreateDirectoryW(W(folder).c_str(), nullptr));
    ASSERT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
    ASSERT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"));
    const std::string data = platform::win32::ShellFolderPath(CSIDL_APPDATA) + "\\tovo\\";
    RemoveTree(data);

    test::TempDir dir;
    {
        auto p = Program::Start(folder + "tovo.exe", "", dir.path() + "engine.log");
        ASSERT_TRUE(p);
        ASSERT_TRUE(wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs));
        EXPECT_EQ(wintest::EngineRequest(p->pid(), {"call", "", "sendMessage", "JDB", "save", "{}"},
                                         dir.path() + "r.txt"),
                  "Btrue");
        EXPECT_EQ(wintest::Slurp(data + "JDB.json"), "{}");
        EXPECT_EQ(::GetFileAttributesW(W(folder + "JDB.json").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    RemoveTree(folder);
    RemoveTree(data);
}

// A window standing in for the running copy's panel: records the show requests it receives.
struct FakePanel {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            auto* self = reinterpret_cast<FakePanel*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (self && cds->lpData && cds->cbData > 0)
                self->received.emplace_back(
                    static_cast<const char*>(cds->lpData),
                    strnlen(static_cast<const char*>(cds->lpData), cds->cbData));
            return 1;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    std::vector<std::string> received;
};

TEST(DataFolderTest, ANormalStartReachesACopyWhoseEventItMayOnlyWaitOn) {
    test::TempDir dir;
    const std::string folder = dir.path() + "app\\";
    ::CreateDirectoryW(W(folder).c_str(), nullptr);
    ASSERT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
    ASSERT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"));
    const std::string data = dir.path() + "data\\";
    const std::string key = shell::InstanceKeyFor(shell::Crc32(data));

    // The running copy's event, as an elevated copy leaves it to a normal start: waiting allowed,
    // nothing else.
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;;0x100000;;;WD)", SDDL_REVISION_1, &sd, nullptr));
    SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
    HANDLE event = ::CreateEventW(&sa, FALSE, FALSE, W(key).c_str());
    ::LocalFree(sd);
    ASSERT_TRUE(event);
    ASSERT_EQ(::OpenEventW(EVENT_ALL_ACCESS, FALSE, W(key).c_str()), nullptr);  // as it would be

    FakePanel panel;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FakePanel::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TovoLauncher";
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"Tovo", WS_POPUP, 0, 0, 1, 1, nullptr,
                                    nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&panel));

    // Without its final separator, which would escape the closing quote.
    const std::string option = "--data-dir \"" + data.substr(0, data.size() - 1) + "\"";
    auto p = Program::Start(folder + "tovo.exe", option, dir.path() + "engine.log");
    ASSERT_TRUE(p);
    // The second start sends its request to our window and ends; meanwhile this thread answers.
    std::optional<DWORD> code;
    const ULONGLONG end = ::GetTickCount64() + kStartMs;
    while (!code && ::GetTickCount64() < end) {
        HANDLE process = p->handle();
        ::MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        code = p->WaitExit(0);
    }
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(panel.received, std::vector<std::string>{"@Tova-IPC:WinShow"});
    EXPECT_TRUE(wintest::WindowsOf(p->pid(), L"TovoLauncher").empty());
    ::DestroyWindow(window);
    ::CloseHandle(event);
}

}  // namespace

namespace {

// Saves of an earlier run killed halfway leave "<name>.tmp-<pid>-<number>" siblings (icon
// helpers ended after 5 s leave them in cache/icon/): the start removes those whose writer is
// gone and keeps those of a live writer.
TEST(DataFolderTest, StartRemovesTheTemporariesOfWritersThatAreGone) {
    test::TempDir dir;
    const std::string folder = dir.path() + "app\\";
    const std::string icons = folder + "cache\\icon\\";
    ASSERT_EQ(::SHCreateDirectoryExW(nullptr, W(icons).c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
    ASSERT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"));
    const std::string gone = "4294967280";  // no process has this id
    const std::string live = std::to_string(::GetCurrentProcessId());
    for (const std::string& file :
         {icons + "7.png.tmp-" + gone + "-12", folder + "JDB.json.tmp-" + gone + "-3",
          icons + "8.png.tmp-" + live + "-5", icons + "9.png"})
        ASSERT_TRUE(wintest::Spit(file, "x"));
    auto p = Program::Start(folder + "tovo.exe", "", dir.path() + "engine.log");
    ASSERT_TRUE(p);
    ASSERT_TRUE(wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs));
    // The engine answers once the start has set the panel up, after the clean-up.
    ASSERT_TRUE(wintest::EngineRequest(p->pid(), {"views", ""}, dir.path() + "r.txt"));
    auto exists = [](const std::string& file) {
        return ::GetFileAttributesW(W(file).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    EXPECT_FALSE(exists(icons + "7.png.tmp-" + gone + "-12"));
    EXPECT_FALSE(exists(folder + "JDB.json.tmp-" + gone + "-3"));
    EXPECT_TRUE(exists(icons + "8.png.tmp-" + live + "-5"));
    EXPECT_TRUE(exists(icons + "9.png"));
}

}  // namespace
