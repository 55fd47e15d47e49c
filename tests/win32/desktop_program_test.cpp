// tovo.exe under Wine with the test engine: the panel hotkey shows and hides the hidden panel,
// the tray icon's clicks reach the panel, and the commands of the command line act on the running
// copy and print its answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <thread>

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

TEST_F(DesktopProgramTest, PanelHotkeyTrayClickAndHoverToggleTheHiddenPanelUnlessFullScreen) {
    std::string folder =
        Install("hotkey",
                "hidePanelStart=1\r\nHotKeyEnable=1\r\nHotKey=Ctrl+Alt+F8\r\n"
                "mouseNotifyIconShow=1\r\nmouseNotifyIconShowDelay=50\r\nfullScreenMode=1\r\n");
    // The program says what became of each press: a press it kept quiet about is told from one
    // it never got.
    const std::string trace = dir_.path() + "trace.txt";
    ::SetEnvironmentVariableW(L"TOVO_TRACE", W(trace).c_str());
    std::optional<Program> p;
    HWND panel = StartPanel(folder, p);
    ::SetEnvironmentVariableW(L"TOVO_TRACE", nullptr);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(wintest::WaitFor(
        [&] { return wintest::Slurp(trace).find("tovo: panel hidden\n") != std::string::npos; },
        5000));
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

    // The cursor resting on the tray icon shows the panel after the delay.
    ::SendMessageW(panel, WM_USER, 0, WM_MOUSEMOVE);
    EXPECT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    PressCtrlAltF8();
    ASSERT_TRUE(wintest::WaitFor([&] { return !Visible(panel); }, 5000));

    // With another program full screen in front, the hotkey keeps quiet.
    HWND full = ::CreateWindowExW(0, L"STATIC", L"full screen", WS_POPUP | WS_VISIBLE, 0, 0,
                                  ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(full);
    ::SetForegroundWindow(full);
    ::Sleep(200);
    const std::size_t before = wintest::Slurp(trace).size();
    PressCtrlAltF8();
    EXPECT_TRUE(wintest::WaitFor(
        [&] {
            return wintest::Slurp(trace).find("tovo: hotkey quiet\n", before) != std::string::npos;
        },
        5000))
        << wintest::Slurp(trace);
    EXPECT_EQ(wintest::Slurp(trace).find("tovo: panel shown", before), std::string::npos);
    EXPECT_FALSE(Visible(panel));
    ::DestroyWindow(full);
    ::Sleep(200);
    PressCtrlAltF8();
    EXPECT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    PressCtrlAltF8();
    ASSERT_TRUE(wintest::WaitFor([&] { return !Visible(panel); }, 5000));

    const Output hotkeys = Run(folder, "--hotkeys");
    EXPECT_EQ(hotkeys.code, 0u);
    EXPECT_EQ(hotkeys.text, "panel\tCtrl+Alt+F8\tregistered\n");

    // A right click opens the tray menu at the cursor; its last entry quits the program.
    ::PostMessageW(panel, WM_USER, 0, WM_RBUTTONUP);
    ::Sleep(1000);
    for (WORD k : {WORD(VK_UP), WORD(VK_RETURN)}) {
        Key(k, false);
        Key(k, true);
        ::Sleep(100);
    }
    EXPECT_EQ(p->WaitExit(10000), 0u);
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

void MoveTo(int x, int y) {
    INPUT in{};
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    in.type = INPUT_MOUSE;
    in.mi.dx = x * 65535 / (w - 1);
    in.mi.dy = y * 65535 / (h - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &in, sizeof(in));
}

void MiddleClickAt(int x, int y) {
    INPUT in[3] = {};
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    in[0].type = INPUT_MOUSE;
    in[0].mi.dx = x * 65535 / (w - 1);
    in[0].mi.dy = y * 65535 / (h - 1);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].type = INPUT_MOUSE;
    in[1].mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
    in[2].type = INPUT_MOUSE;
    in[2].mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
    ::SendInput(3, in, sizeof(INPUT));
}

TEST_F(DesktopProgramTest, KeyCaptureItemHotkeysTextMenuAndTheMouseTriggerReachThePage) {
    std::string folder = Install("capture",
                                 "mouseHotKeyEnable=1\r\nmouseMiddleTogglePanel=1\r\n"
                                 "mouseHotKey=520\r\n");
    std::optional<Program> p;
    HWND panel = StartPanel(folder, p);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    auto call = [&](std::vector<std::string> args) {
        std::vector<std::string> fields{"call", "", "sendMessage"};
        fields.insert(fields.end(), args.begin(), args.end());
        return wintest::EngineRequest(p->pid(), fields, dir_.path() + "reply.txt");
    };
    auto logged = [&](const std::string& text) {
        return wintest::WaitFor([&] { return Log().find(text) != std::string::npos; }, 5000);
    };

    // The page's hotkey field has the focus: the combination pressed is written into it.
    ::SetForegroundWindow(panel);
    ASSERT_TRUE(call({"cmd", "keyCapture", "1", "hk"}));
    for (WORD k : {WORD(VK_CONTROL), WORD(VK_SHIFT), WORD(VK_F5)}) Key(k, false);
    for (WORD k : {WORD(VK_F5), WORD(VK_SHIFT), WORD(VK_CONTROL)}) Key(k, true);
    EXPECT_TRUE(logged("javascript:$('#hk').val('Ctrl+Shift+F5');")) << Log();
    // A combination another program holds reaches the field too, not that program.
    HWND holder = ::CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(::RegisterHotKey(holder, 1, MOD_CONTROL | MOD_ALT, VK_F11));
    for (WORD k : {WORD(VK_CONTROL), WORD(VK_MENU), WORD(VK_F11)}) Key(k, false);
    for (WORD k : {WORD(VK_F11), WORD(VK_MENU), WORD(VK_CONTROL)}) Key(k, true);
    EXPECT_TRUE(logged("javascript:$('#hk').val('Ctrl+Alt+F11');")) << Log();
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, holder, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    ASSERT_TRUE(call({"cmd", "keyCapture", "0"}));
    // Released with the field: the other program has its combination back.
    for (WORD k : {WORD(VK_CONTROL), WORD(VK_MENU), WORD(VK_F11)}) Key(k, false);
    for (WORD k : {WORD(VK_F11), WORD(VK_MENU), WORD(VK_CONTROL)}) Key(k, true);
    EXPECT_TRUE(wintest::WaitFor(
        [&] { return ::PeekMessageW(&msg, holder, WM_HOTKEY, WM_HOTKEY, PM_REMOVE) != 0; }, 3000));
    ::UnregisterHotKey(holder, 1);
    ::DestroyWindow(holder);

    // An item hotkey runs its item without hiding the panel.
    ASSERT_TRUE(
        call({"cmd", "RegHotKeyItem", "[{\"key\":\"Ctrl+Alt+F6\",\"cid\":\"3\",\"id\":\"4\"}]"}));
    for (WORD k : {WORD(VK_CONTROL), WORD(VK_MENU), WORD(VK_F6)}) Key(k, false);
    for (WORD k : {WORD(VK_F6), WORD(VK_MENU), WORD(VK_CONTROL)}) Key(k, true);
    EXPECT_TRUE(logged("Fn.menu.right.run({ cid: 3, id: 4, noHide: true });")) << Log();
    const Output report = Run(folder, "--hotkeys");
    EXPECT_NE(report.text.find("item 3/4\tCtrl+Alt+F6\tregistered\n"), std::string::npos)
        << report.text;

    // The text-field menu: its last entry ("delete all") selects all and deletes.
    std::thread keys([] {
        ::Sleep(1000);
        for (WORD k : {WORD(VK_UP), WORD(VK_RETURN)}) {
            Key(k, false);
            Key(k, true);
            ::Sleep(100);
        }
    });
    EXPECT_EQ(call({"menu", "text"}), "Btrue");
    keys.join();
    EXPECT_TRUE(logged("wkeEditorSelectAll\nwkeEditorDelete\n")) << Log();

    // A middle click away from the panel toggles it.
    RECT r{};
    ::GetWindowRect(panel, &r);
    const int x = r.right + 40 < ::GetSystemMetrics(SM_CXSCREEN) ? r.right + 20 : r.left - 20;
    MiddleClickAt(x, r.top + 10);
    EXPECT_TRUE(wintest::WaitFor([&] { return !Visible(panel); }, 5000));
    MiddleClickAt(x, r.top + 10);
    EXPECT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
}

TEST_F(DesktopProgramTest, MovesAreSavedAndFocusLossAndMouseOutHideThePanel) {
    std::string folder = Install("focus", "hidePanelKillFocus=1\r\n");
    std::optional<Program> p;
    HWND panel = StartPanel(folder, p);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    ::Sleep(500);  // settled after the first show

    // Moved by the user (here by the test): the new place is written to cfg.ini.
    ::SetWindowPos(panel, nullptr, 123, 87, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(wintest::WaitFor(
        [&] {
            const std::string cfg = wintest::Slurp(folder + "cfg.ini");
            return cfg.find("left=123") != std::string::npos &&
                   cfg.find("top=87") != std::string::npos;
        },
        5000))
        << wintest::Slurp(folder + "cfg.ini");

    // Another program's window takes the focus: the panel hides.
    ::SetForegroundWindow(panel);
    ::Sleep(200);
    HWND other =
        ::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600,
                          600, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(other);
    ::SetForegroundWindow(other);
    EXPECT_TRUE(wintest::WaitFor([&] { return !Visible(panel); }, 5000));
    ::DestroyWindow(other);

    // With mouse-out hiding, the pointer leaving the shown panel hides it.
    std::string out = Install("mouseout", "hidePanelMouseOut=1\r\n");
    std::optional<Program> q;
    HWND second = StartPanel(out, q);
    ASSERT_TRUE(second);
    ASSERT_TRUE(wintest::WaitFor([&] { return Visible(second); }, 5000));
    ::Sleep(500);
    RECT r{};
    ::GetWindowRect(second, &r);
    MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::Sleep(300);
    MoveTo((r.left + r.right) / 2 + 5, (r.top + r.bottom) / 2 + 5);
    ::Sleep(300);
    EXPECT_TRUE(Visible(second));
    MoveTo(r.right + 50 < ::GetSystemMetrics(SM_CXSCREEN) ? r.right + 40 : r.left - 40, r.top);
    EXPECT_TRUE(wintest::WaitFor([&] { return !Visible(second); }, 5000));
}

TEST_F(DesktopProgramTest, DockedAtTheTopEdgeThePanelSlidesOutAndBackOnARest) {
    std::string folder = Install("edge", "edgeHide=1\r\nedgeShowDelay=50\r\nleft=300\r\ntop=0\r\n");
    ::SetCursorPos(1000, 900);
    std::optional<Program> p;
    HWND panel = StartPanel(folder, p);
    ASSERT_TRUE(panel);
    // Docked at the start: it slides out and hides.
    EXPECT_TRUE(wintest::WaitFor([&] { return !Visible(panel); }, 10000));
    // The cursor rests on the strip at the top edge: it comes back, at the edge.
    ::SetCursorPos(400, 1);
    EXPECT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    EXPECT_TRUE(wintest::WaitFor(
        [&] {
            RECT r{};
            ::GetWindowRect(panel, &r);
            return r.top == 0 && r.left == 300;
        },
        5000));
    ::SetCursorPos(1000, 900);
}

TEST_F(DesktopProgramTest, DockedInATopLeftCornerThePanelShowsWhenTheCursorReachesIt) {
    std::string folder =
        Install("corner", "deskCornerShow=1\r\nhidePanelStart=1\r\nleft=0\r\ntop=0\r\n");
    ::SetCursorPos(1000, 900);
    std::optional<Program> p;
    HWND panel = StartPanel(folder, p);
    ASSERT_TRUE(panel);
    ::Sleep(1000);
    ASSERT_FALSE(Visible(panel));
    ::SetCursorPos(0, 0);
    EXPECT_TRUE(wintest::WaitFor([&] { return Visible(panel); }, 5000));
    ::SetCursorPos(1000, 900);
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
