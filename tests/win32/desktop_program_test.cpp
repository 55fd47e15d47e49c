// tovo.exe under Wine with the test engine: the panel hotkey shows and hides the hidden panel,
// the tray icon's clicks reach the panel, and the commands of the command line act on the running
// copy and print its answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::Program;
using wintest::W;

constexpr DWORD kStartMs = 30000;  // a cold Wine start on a busy machine

struct Output {
    DWORD code = 99;
    std::string text;
};

class DesktopProgramTest : public ::testing::Test {
protected:
    std::string Install(const std::string& name, const std::string& cfg) {
        std::string folder = dir_.path() + name + "\\";
        ::CreateDirectoryW(W(folder).c_str(), nullptr);
        EXPECT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
        EXPECT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"));
        EXPECT_TRUE(wintest::Spit(folder + "cfg.ini", "[cfg]\r\n" + cfg));
        return folder;
    }
    std::string Log() const { return wintest::Slurp(log_); }

    // Runs tovo.exe in `folder` with `args` to its end; its exit code and what it wrote.
    Output Run(const std::string& folder, const std::string& args) {
        Output o;
        const std::string outFile = dir_.path() + "out.txt";
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE out = ::CreateFileW(W(outFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                   CREATE_ALWAYS, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE) return o;
        std::wstring line = L"\"" + W(folder + "tovo.exe") + L"\" " + W(args);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = out;
        PROCESS_INFORMATION pi{};
        const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                              nullptr, nullptr, &si, &pi);
        ::CloseHandle(out);
        if (!started) return o;
        ::CloseHandle(pi.hThread);
        if (::WaitForSingleObject(pi.hProcess, kStartMs) != WAIT_OBJECT_0)
            ::TerminateProcess(pi.hProcess, 98);
        ::GetExitCodeProcess(pi.hProcess, &o.code);
        ::CloseHandle(pi.hProcess);
        o.text = wintest::Slurp(outFile);
        return o;
    }

    // Starts the program in `folder` and waits for its panel window.
    HWND StartPanel(const std::string& folder, std::optional<Program>& p) {
        p = Program::Start(folder + "tovo.exe", "", log_);
        if (!p) return nullptr;
        return wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs);
    }

    static bool Visible(HWND w) { return ::IsWindowVisible(w) != 0; }

    test::TempDir dir_;
    std::string log_ = dir_.path() + "engine.log";
};

void Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &in, sizeof(in));
}

void PressCtrlAltF8() {
    for (WORD k : {WORD(VK_CONTROL), WORD(VK_MENU), WORD(VK_F8)}) Key(k, false);
    for (WORD k : {WORD(VK_F8), WORD(VK_MENU), WORD(VK_CONTROL)}) Key(k, true);
}

TEST_F(DesktopProgramTest, PanelHotkeyAndTrayClickToggleTheHiddenPanel) {
    std::string folder =
        Install("hotkey", "hidePanelStart=1\r\nHotKeyEnable=1\r\nHotKey=Ctrl+Alt+F8\r\n");
    std::optional<Program> p;
    HWND panel = StartPanel(folder, p);
    ASSERT_TRUE(panel);
    ::Sleep(500);
    ASSERT_FALSE(Visible(panel));

    PressCtrlAltF8();
    EXPECT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    PressCtrlAltF8();
    EXPECT_TRUE(wintest::WaitFor([&] { return !Visible(panel); }, 5000));

    // The tray icon is there (the shell knows it by window and id), and its left click toggles.
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof(icon);
    icon.hWnd = panel;
    icon.uID = 0;
    EXPECT_TRUE(::Shell_NotifyIconW(NIM_MODIFY, &icon));
    ::SendMessageW(panel, WM_USER, 0, WM_LBUTTONUP);
    EXPECT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    ::SendMessageW(panel, WM_USER, 0, WM_LBUTTONUP);
    EXPECT_TRUE(wintest::WaitFor([&] { return !Visible(panel); }, 5000));

    const Output hotkeys = Run(folder, "--hotkeys");
    EXPECT_EQ(hotkeys.code, 0u);
    EXPECT_EQ(hotkeys.text, "panel\tCtrl+Alt+F8\tregistered\n");
}

TEST_F(DesktopProgramTest, CommandsActOnTheRunningCopyAndPrintItsAnswers) {
    std::string folder = Install("commands", "hidePanelStart=0\r\n");
    // Without a running copy the commands that need one say so.
    const Output none = Run(folder, "--hide");
    EXPECT_EQ(none.code, 1u);
    EXPECT_NE(none.text.find("no copy of Tovo is running"), std::string::npos) << none.text;

    std::optional<Program> p;
    HWND panel = StartPanel(folder, p);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));

    Output o = Run(folder, "--hide");
    EXPECT_EQ(o.code, 0u) << o.text;
    EXPECT_FALSE(Visible(panel));
    o = Run(folder, "--toggle");
    EXPECT_EQ(o.code, 0u) << o.text;
    EXPECT_TRUE(Visible(panel));

    o = Run(folder, "--search \"it's\"");
    EXPECT_EQ(o.code, 0u) << o.text;
    EXPECT_TRUE(wintest::WaitFor(
        [&] {
            return Log().find("$('#searchInput').val('it\\'s').trigger('input');") !=
                   std::string::npos;
        },
        5000))
        << Log();

    o = Run(folder, "--run \"no such item\"");
    EXPECT_EQ(o.code, 1u);
    EXPECT_EQ(o.text, "error: no item with the id or name \"no such item\"\n");

    // The hotkey of the default settings, which this machine gives us.
    o = Run(folder, "--hotkeys");
    EXPECT_EQ(o.code, 0u);
    EXPECT_EQ(o.text.rfind("panel\tAlt+Space\t", 0), 0u) << o.text;

    o = Run(folder, "--quit");
    EXPECT_EQ(o.code, 0u) << o.text;
    EXPECT_EQ(p->WaitExit(10000), 0u);
}

TEST_F(DesktopProgramTest, AHotkeyAnotherProgramHoldsIsReportedTaken) {
    // This test process holds the combination first, as another program would.
    auto holder = ::CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(::RegisterHotKey(holder, 1, MOD_CONTROL | MOD_ALT, VK_F7));
    std::string folder = Install("taken", "HotKeyEnable=1\r\nHotKey=Ctrl+Alt+F7\r\n");
    std::optional<Program> p;
    ASSERT_TRUE(StartPanel(folder, p));
    const Output o = Run(folder, "--hotkeys");
    EXPECT_EQ(o.code, 0u);
    EXPECT_EQ(o.text, "panel\tCtrl+Alt+F7\ttaken\n");
    ::UnregisterHotKey(holder, 1);
    ::DestroyWindow(holder);
}

}  // namespace
