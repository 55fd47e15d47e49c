// tovo.exe under Wine with the test engine library: the panel window, the single-instance rule
// per data folder, the missing or broken engine, and launching through the page's bridge.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/long_path_win32.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::Program;
using wintest::W;

constexpr DWORD kStartMs = 30000;  // a cold Wine start on a busy machine

class ProgramTest : public ::testing::Test {
protected:
    /// A folder `name` holding tovo.exe and, when given, `engine` as mb.dll.
    std::string Install(const std::string& name, const char* engine) {
        std::string folder = dir_.path() + name + "\\";
        ::CreateDirectoryW(W(folder).c_str(), nullptr);
        EXPECT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
        if (engine) {
            EXPECT_TRUE(wintest::CopyTo(engine, folder + "mb.dll"));
        }
        return folder;
    }
    std::string Log() const { return wintest::Slurp(log_); }
    std::optional<Program> Start(const std::string& folder, const std::string& args = "") {
        return Program::Start(folder + "tovo.exe", args, log_);
    }
    std::optional<std::string> Call(const Program& p, std::vector<std::string> args) {
        std::vector<std::string> fields{"call", "", "sendMessage"};
        fields.insert(fields.end(), args.begin(), args.end());
        return wintest::EngineRequest(p.pid(), fields, dir_.path() + "reply.txt");
    }

    test::TempDir dir_;
    std::string log_ = dir_.path() + "engine.log";
};

TEST_F(ProgramTest, FirstStartShowsTheLayeredPanelCentredWithThePageLoaded) {
    std::string folder = Install("first", TOVO_TEST_ENGINE);
    auto p = Start(folder);
    ASSERT_TRUE(p);
    HWND panel = wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(wintest::WaitFor([&] { return ::IsWindowVisible(panel) != 0; }, 5000));

    const LONG_PTR style = ::GetWindowLongPtrW(panel, GWL_STYLE);
    const LONG_PTR ex = ::GetWindowLongPtrW(panel, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    RECT r{};
    ::GetWindowRect(panel, &r);
    EXPECT_EQ(r.right - r.left, 590);
    EXPECT_EQ(r.bottom - r.top, 540);
    EXPECT_EQ(r.left, ::GetSystemMetrics(SM_CXSCREEN) / 2 - 295);
    EXPECT_EQ(r.top, ::GetSystemMetrics(SM_CYSCREEN) / 2 - 270);

    // A red window of this test lies under the panel's bottom edge (the panel is top-most).
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = ::CreateSolidBrush(RGB(0xFF, 0, 0));
    wc.lpszClassName = L"TovoTestUnderlay";
    ::RegisterClassW(&wc);
    HWND under = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                                   r.left, r.bottom - 60, r.right - r.left, 60, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    ASSERT_TRUE(under);
    ::UpdateWindow(under);
    wintest::WaitFor(
        [] {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            return false;
        },
        300);

    // The engine's bitmap (solid 0x2E6FD8) is what the screen shows inside the panel.
    HDC screen = ::GetDC(nullptr);
    COLORREF centre = CLR_INVALID;
    wintest::WaitFor(
        [&] {
            centre = ::GetPixel(screen, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            return centre == RGB(0x2E, 0x6F, 0xD8);
        },
        5000);
    const COLORREF outside = ::GetPixel(screen, r.left - 5, r.top - 5);
    // Its transparent band lets the window below show through: per-pixel alpha.
    const COLORREF band = ::GetPixel(screen, (r.left + r.right) / 2, r.bottom - 10);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(centre, RGB(0x2E, 0x6F, 0xD8));
    EXPECT_NE(outside, RGB(0x2E, 0x6F, 0xD8));
    EXPECT_EQ(band, RGB(0xFF, 0, 0));
    ::DestroyWindow(under);

    const std::string log = Log();
    for (const char* line :
         {"wkeInitializeEx mask=4\n", "wkeSetTransparent 1\n", "wkeSetCspCheckEnable 0\n",
          "wkeSetNavigationToNewWindowEnable 0\n", "wkeSetMemoryCacheEnable 1\n",
          "wkeSetDeviceParameter navigator.platform Linux\n", "wkeJsBindFunction sendMessage 6\n",
          "wkeLoadURLW file:///tova:Index.html\n", "paint 590x540\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("miniblink\\cookies.dat\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("wkeJsBindFunction Debug"), std::string::npos);  // debug is off
    // The page came from the resource server, before the first paint of the view was pushed.
    EXPECT_NE(log.find("answered file:///tova:Index.html "), std::string::npos) << log;

    // The view is the window's layered content; the resource server answers the engine's loads,
    // leaves a local file it does not know to the engine, and every load that would leave the
    // program is cancelled before the engine starts it.
    EXPECT_EQ(wintest::EngineRequest(p->pid(), {"views", ""}, dir_.path() + "r.txt"), "1 1");
    auto script = wintest::EngineRequest(p->pid(), {"load", "", "file:///tova:ui/main.js"},
                                         dir_.path() + "r.txt");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->rfind("answered file:///tova:ui/main.js ", 0), 0u) << *script;
    EXPECT_EQ(wintest::EngineRequest(p->pid(), {"load", "", "file:///C:/tovo/cache/search/g.png"},
                                     dir_.path() + "r.txt"),
              "declined file:///C:/tovo/cache/search/g.png\n");
    for (const char* url :
         {"https://example.com/", "http://127.0.0.1:9/p.js", "file://server/share/x.png",
          "file:////server/share/x.png", "ftp://example.com/x"})
        EXPECT_EQ(wintest::EngineRequest(p->pid(), {"load", "", url}, dir_.path() + "r.txt"),
                  std::string("cancelled ") + url + "\n")
            << url;
    // The one exception: the update check's release record is left to the engine to fetch.
    const std::string record = "https://example.com/tovo/releases/latest.json?_=1";
    EXPECT_EQ(wintest::EngineRequest(p->pid(), {"load", "", record}, dir_.path() + "r.txt"),
              "declined " + record + "\n");
    // The page never leaves the program's own pages, so the bound functions never answer another.
    for (const char* url : {"https://example.com/", "file:///C:/windows/win.ini", "about:blank"})
        EXPECT_EQ(wintest::EngineRequest(p->pid(), {"navigate", "", url}, dir_.path() + "r.txt"),
                  "refused")
            << url;
    EXPECT_EQ(wintest::EngineRequest(p->pid(), {"navigate", "", "file:///tova:Index.html"},
                                     dir_.path() + "r.txt"),
              "allowed");
    // A frame inside the page asks the same callback, which cannot tell it from the page: it is
    // held to the same rule, and the page keeps its address and its bridge.
    EXPECT_EQ(wintest::EngineRequest(p->pid(), {"navigateframe", "", "https://example.com/"},
                                     dir_.path() + "r.txt"),
              "refused");
    auto cfg = Call(*p, {"loadCfg", "getJson"});
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->rfind("T{", 0), 0u) << *cfg;
    // The host kept every rule of the engine's interface.
    EXPECT_EQ(wintest::Slurp(log_).find("FAULT"), std::string::npos) << wintest::Slurp(log_);
}

TEST_F(ProgramTest, SecondStartFromTheSameFolderShowsTheFirstAndQuits) {
    std::string folder = Install("one", TOVO_TEST_ENGINE);
    ASSERT_TRUE(wintest::Spit(folder + "cfg.ini", "[cfg]\r\nhidePanelStart=1\r\n"));
    auto first = Start(folder);
    ASSERT_TRUE(first);
    HWND panel = wintest::WaitForWindow(first->pid(), L"TovoLauncher", L"Tovo", kStartMs);
    ASSERT_TRUE(panel);
    ::Sleep(300);
    ASSERT_FALSE(::IsWindowVisible(panel));

    const ULONGLONG begin = ::GetTickCount64();
    auto second = Start(folder);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->WaitExit(kStartMs), 0u);
    const ULONGLONG took = ::GetTickCount64() - begin;
    std::printf("second start ended after %llu ms\n", took);
    EXPECT_TRUE(wintest::WaitFor([&] { return ::IsWindowVisible(panel) != 0; }, 5000));
    EXPECT_TRUE(wintest::WaitFor(
        [&] { return Log().find("wkeRunJSW javascript:Fn.winEvent.show();") != std::string::npos; },
        5000));
    // The second copy never started the engine: one view only.
    EXPECT_EQ(wintest::EngineRequest(first->pid(), {"views", ""}, dir_.path() + "r.txt"), "1 1");
    EXPECT_FALSE(first->WaitExit(0));
}

TEST_F(ProgramTest, AnotherDataFolderRunsBesideTheFirst) {
    std::string folder = Install("shared", TOVO_TEST_ENGINE);
    auto first = Start(folder);
    ASSERT_TRUE(first);
    ASSERT_TRUE(wintest::WaitForWindow(first->pid(), L"TovoLauncher", L"Tovo", kStartMs));

    // A data folder with a non-ASCII name, given on the command line.
    const std::string data = dir_.path() + "数据 ünï";
    auto beside = Start(folder, "--data-dir \"" + data + "\"");
    ASSERT_TRUE(beside);
    EXPECT_TRUE(wintest::WaitForWindow(beside->pid(), L"TovoLauncher", L"Tovo", kStartMs));
    EXPECT_FALSE(beside->WaitExit(0));
    EXPECT_FALSE(first->WaitExit(0));
    // The page's bridge stores into the given folder.
    EXPECT_EQ(Call(*beside, {"JDB", "save", "{\"stored\":\"数据\"}"}), "Btrue");
    EXPECT_EQ(wintest::Slurp(data + "\\JDB.json").find("stored"), 2u);
}

TEST_F(ProgramTest, WithoutAWholeEngineLibraryTheProgramSaysDllErrorAndEnds) {
    struct Case {
        const char* name;
        const char* engine;
        std::string text;
    } cases[] = {
        // The tests run Wine under an English locale: the English pack's words.
        {"absent", nullptr,
         "The web engine library could not be loaded: \"mb.dll\". Please reinstall Tovo."},
        {"lacking", TOVO_TEST_ENGINE_LACKING,
         "The web engine library could not be loaded: \"mb.dll lacks wkeGetCaretRect\". Please "
         "reinstall Tovo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = Install(c.name, c.engine);
        auto p = Start(folder);
        ASSERT_TRUE(p);
        HWND box = wintest::WaitForWindow(p->pid(), L"#32770", L"DLL ERROR", kStartMs);
        ASSERT_TRUE(box);
        EXPECT_EQ(wintest::MessageBoxText(box), c.text);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(p->WaitExit(10000), 1u);
    }
}

}  // namespace

namespace {

// Folders the program must live in or keep its data in: a program folder with a non-ASCII
// name, and a data folder whose path is longer than MAX_PATH.
TEST_F(ProgramTest, RunsFromNonAsciiFoldersAndKeepsDataInLongPaths) {
    std::string longData = dir_.path() + "long";
    while (longData.size() < 300) longData += "\\segment-of-a-long-path";
    struct Case {
        const char* name;
        std::string folder;
        std::string args;
        std::string dataDir;
    } cases[] = {
        {"non-ASCII program folder", "程序 ünï 'x'", "", ""},
        {"data folder beyond MAX_PATH", "plain", "--data-dir \"" + longData + "\"", longData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Install(c.folder, TOVO_TEST_ENGINE);
        auto p = Start(folder, c.args);
        ASSERT_TRUE(p);
        ASSERT_TRUE(wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs));
        EXPECT_EQ(Call(*p, {"JDB", "save", "{\"here\":1}"}), "Btrue");
        EXPECT_EQ(Call(*p, {"JDB", "load"}), "T{\"here\":1}");
        const std::string data = c.dataDir.empty() ? folder : c.dataDir + "\\";
        const std::wstring jdb = platform::win32::ExtendedPath(W(data + "JDB.json"));
        EXPECT_NE(::GetFileAttributesW(jdb.c_str()), INVALID_FILE_ATTRIBUTES);
        // A second start with the same folder finds the first.
        auto again = Start(folder, c.args);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->WaitExit(kStartMs), 0u);
    }
}

}  // namespace

namespace {

// Window messages reach the engine translated, the border offers resizing, and the page's
// prompt and confirm are answered by native dialogs.
TEST_F(ProgramTest, PanelTranslatesInputAndAnswersPageDialogs) {
    std::string folder = Install("input", TOVO_TEST_ENGINE);
    auto p = Start(folder);
    ASSERT_TRUE(p);
    HWND panel = wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs);
    ASSERT_TRUE(panel);

    // Repeat (bit 30) and extended (bit 24) key data become the engine's 0x4000 and 0x100.
    ::PostMessageW(panel, WM_KEYDOWN, 'A', (1 << 30) | (1 << 24) | 1);
    ::PostMessageW(panel, WM_CHAR, L'中', 1);
    ::PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(10, 20));
    ::PostMessageW(panel, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(10, 20));
    for (const char* line : {"wkeFireKeyDownEvent 65 16640\n", "wkeFireKeyPressEvent 20013 0\n",
                             "wkeFireMouseEvent 513 10 20 9\n", "wkeFireMouseEvent 514 10 20 8\n"})
        EXPECT_TRUE(wintest::WaitFor([&] { return Log().find(line) != std::string::npos; }, 5000))
            << line << Log();

    RECT r{};
    ::GetWindowRect(panel, &r);
    struct Hit {
        int x, y;
        LRESULT expected;
    } hits[] = {{r.right - 8, r.bottom - 8, HTBOTTOMRIGHT},
                {r.left + 2, r.top + 2, HTTOPLEFT},
                {r.left + 100, r.top + 2, HTTOP},
                {r.right - 2, r.top + 100, HTRIGHT},
                {r.left + 100, r.top + 100, HTCLIENT}};
    for (const Hit& h : hits)
        EXPECT_EQ(::SendMessageW(panel, WM_NCHITTEST, 0, MAKELPARAM(h.x, h.y)), h.expected)
            << h.x - r.left << "," << h.y - r.top;

    // The prompt: the message and the default in an input box; the entered text comes back.
    std::optional<std::string> reply;
    std::thread page([&] {
        reply = wintest::EngineRequest(p->pid(), {"prompt", "", "名字？", "旧的"},
                                       dir_.path() + "prompt.txt");
    });
    HWND box = wintest::WaitForWindow(p->pid(), L"#32770", nullptr, 20000);
    if (box) {
        wintest::WaitFor([&] { return ::IsWindowVisible(box) != 0; }, 5000);  // initialised
        wchar_t text[256] = {};
        ::GetWindowTextW(::GetDlgItem(box, 100), text, 256);
        EXPECT_EQ(wintest::U(text), "名字？");
        // Another process's edit field tells its text only through the message.
        ::SendMessageW(::GetDlgItem(box, 101), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(wintest::U(text), "旧的");
        ::SendMessageW(::GetDlgItem(box, 101), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"新的 ü"));
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    page.join();
    ASSERT_TRUE(box);
    EXPECT_EQ(reply, "ok 新的 ü");

    page = std::thread([&] {
        reply = wintest::EngineRequest(p->pid(), {"confirm", "", "确定？"}, dir_.path() + "c.txt");
    });
    box = wintest::WaitForWindow(p->pid(), L"#32770", nullptr, 20000);
    if (box) {
        EXPECT_EQ(wintest::MessageBoxText(box), "确定？");
        ::PostMessageW(box, WM_COMMAND, IDYES, 0);
    }
    page.join();
    ASSERT_TRUE(box);
    EXPECT_EQ(reply, "yes");
}

}  // namespace

namespace {

// Settings that shape the panel window at start-up.
TEST_F(ProgramTest, SavedSettingsShapeThePanelWindow) {
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN);
    struct Case {
        const char* name;
        std::string cfg;
        int right;  // expected right edge, -1: not checked
        bool topmost;
        LRESULT corner;  // hit-test answer at the bottom-right corner
    } cases[] = {
        {"saved beyond the right edge: back on screen, top-most by default",
         "left=" + std::to_string(screenW + 300) + "\r\ntop=10\r\nwidth=400\r\nheight=300\r\n",
         screenW, true, HTBOTTOMRIGHT},
        {"not top-most, size locked, developer mode", "winTop=0\r\nlockPanelSize=1\r\ndebug=1\r\n",
         -1, false, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = Install(c.right >= 0 ? "edge" : "locked", TOVO_TEST_ENGINE);
        ASSERT_TRUE(wintest::Spit(folder + "cfg.ini", "[cfg]\r\n" + c.cfg));
        auto p = Start(folder);
        ASSERT_TRUE(p);
        HWND panel = wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs);
        ASSERT_TRUE(panel);
        ASSERT_TRUE(wintest::WaitFor([&] { return ::IsWindowVisible(panel) != 0; }, 5000));
        RECT r{};
        ::GetWindowRect(panel, &r);
        if (c.right >= 0) {
            EXPECT_EQ(r.right, c.right);
            EXPECT_EQ(r.right - r.left, 400);
            EXPECT_EQ(r.top, 10);
        }
        EXPECT_EQ((::GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topmost);
        EXPECT_EQ(::SendMessageW(panel, WM_NCHITTEST, 0, MAKELPARAM(r.right - 3, r.bottom - 3)),
                  c.corner);
        // The developer function exists exactly in developer mode.
        const bool debug = c.cfg.find("debug=1") != std::string::npos;
        EXPECT_EQ(Log().find("wkeJsBindFunction Debug 5\n") != std::string::npos, debug);
        ::DeleteFileW(W(log_).c_str());
    }
}

// The options that answer without a window, their output and exit codes.
TEST_F(ProgramTest, CommandLineOptionsAnswerOnTheStandardHandles) {
    std::string folder = Install("cli", nullptr);
    struct Case {
        std::string args;
        DWORD code;
        std::string out;  // the beginning of what the program wrote
    } cases[] = {
        {"--version", 0, "Tovo 1.2.2\n"},
        {"--help", 0, "Usage"},
        {"--bridge loadCfg getVersion", 0, "\"1.2.2\"\n"},
        {"--data-dir \"" + dir_.path() + "cli data\" --bridge JDB other", 0, "false\n"},
        {"--no-such-option", 2, "tovo: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string outFile = dir_.path() + "out.txt";
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE out = ::CreateFileW(W(outFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                   CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        std::wstring line = L"\"" + W(folder + "tovo.exe") + L"\" " + W(c.args);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = out;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &si, &pi));
        ::CloseHandle(out);
        ::CloseHandle(pi.hThread);
        EXPECT_EQ(::WaitForSingleObject(pi.hProcess, kStartMs), WAIT_OBJECT_0);
        DWORD code = 99;
        ::GetExitCodeProcess(pi.hProcess, &code);
        ::CloseHandle(pi.hProcess);
        EXPECT_EQ(code, c.code);
        const std::string text = wintest::Slurp(outFile);
        EXPECT_EQ(text.rfind(c.out, 0), 0u) << text;
    }
    // None of them opened a window or needed the engine library.
    EXPECT_EQ(Log(), "");
}

}  // namespace
