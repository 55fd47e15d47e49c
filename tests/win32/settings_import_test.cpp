// tovo.exe under Wine with the test engine: the settings window opened from the panel's menu, the
// icon cache made through the program's own extraction process, custom icons chosen through the
// system's dialogs, and "tovo.exe --import" adding items to the running copy's page.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
using wintest::Program;
using wintest::W;

constexpr DWORD kStartMs = 30000;  // a cold Wine start on a busy machine

class WindowsFeaturesTest : public ::testing::Test {
protected:
    std::string Install(const std::string& name) {
        std::string folder = dir_.path() + name + "\\";
        ::CreateDirectoryW(W(folder).c_str(), nullptr);
        EXPECT_TRUE(wintest::CopyTo(TOVO_EXE, folder + "tovo.exe"));
        EXPECT_TRUE(wintest::CopyTo(TOVO_TEST_ENGINE, folder + "mb.dll"));
        return folder;
    }
    std::optional<Program> StartWithPanel(const std::string& folder, const std::string& args = "") {
        auto p = Program::Start(folder + "tovo.exe", args, log_);
        if (p && !wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs))
            return std::nullopt;
        return p;
    }
    std::optional<std::string> Call(const Program& p, const char* function,
                                    std::vector<std::string> args) {
        std::vector<std::string> fields{"call", "", function};
        fields.insert(fields.end(), args.begin(), args.end());
        return wintest::EngineRequest(p.pid(), fields, dir_.path() + "reply.txt");
    }
    std::string Log() const { return wintest::Slurp(log_); }
    // The engine's answer to an icon request, waiting for one the program answers later.
    std::optional<std::string> LoadIcon(const Program& p, const std::string& url) {
        auto reply = wintest::EngineRequest(p.pid(), {"load", "", url}, dir_.path() + "r.txt");
        if (!reply || reply->rfind("held ", 0) != 0) return reply;
        std::optional<std::string> done;
        wintest::WaitFor(
            [&] {
                done = wintest::EngineRequest(p.pid(), {"job", "", url}, dir_.path() + "r.txt");
                return !done || *done != "pending";
            },
            30000);
        return done;
    }

    test::TempDir dir_;
    std::string log_ = dir_.path() + "engine.log";
};

TEST_F(WindowsFeaturesTest, SettingsWindowOpensFromThePanelMenuWithItsOwnView) {
    const std::string folder = Install("settings");
    auto p = StartWithPanel(folder);
    ASSERT_TRUE(p);
    EXPECT_EQ(Call(*p, "sendMessage", {"button-menu", "setting"}), "Btrue");
    HWND settings = wintest::WaitForWindow(p->pid(), L"TovoSetting", L"TovoSetting", 10000);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(::IsWindowVisible(settings));
    const LONG_PTR ex = ::GetWindowLongPtrW(settings, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(ex & WS_EX_LAYERED);  // an opaque view
    RECT r{};
    ::GetWindowRect(settings, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 470);
    EXPECT_EQ(r.left, std::max(0L, ::GetSystemMetrics(SM_CXSCREEN) / 2L - 320L));

    // A second view of the engine, serving the settings page through its own bridge.
    EXPECT_EQ(wintest::EngineRequest(p->pid(), {"views", ""}, dir_.path() + "r.txt"), "2 1");
    EXPECT_NE(Log().find("wkeLoadURLW tova:set.html\n"), std::string::npos) << Log();
    auto json = Call(*p, "sendMessage_set", {"cfg", "loadJson"});
    ASSERT_TRUE(json);
    EXPECT_EQ(json->rfind("T{\"version\":\"", 0), 0u) << *json;
    EXPECT_EQ(Call(*p, "sendMessage_set", {"cfg", "save", "winName", "Mine"}), "Btrue");
    EXPECT_NE(wintest::Slurp(folder + "cfg.ini").find("winName=Mine"), std::string::npos);

    // Opening again keeps one window; the page's close button ends it.
    EXPECT_EQ(Call(*p, "sendMessage", {"button-menu", "setting"}), "Btrue");
    EXPECT_EQ(wintest::WindowsOf(p->pid(), L"TovoSetting").size(), 1u);
    EXPECT_EQ(Call(*p, "sendMessage_set", {"button", "1001"}), "Btrue");
    EXPECT_TRUE(wintest::WaitFor([&] { return !::IsWindow(settings); }, 5000));
    EXPECT_EQ(wintest::EngineRequest(p->pid(), {"views", ""}, dir_.path() + "r.txt"), "1 1");
    // And it can be opened anew.
    EXPECT_EQ(Call(*p, "sendMessage", {"button-menu", "setting"}), "Btrue");
    EXPECT_TRUE(wintest::WaitForWindow(p->pid(), L"TovoSetting", L"TovoSetting", 10000));
}

TEST_F(WindowsFeaturesTest, IconCacheFilesAreMadeByTheExtractionProcess) {
    const std::string folder = Install("icons");
    ASSERT_TRUE(wintest::Spit(folder + "cfg.ini", "[cfg]\r\nMemoryCache=1\r\n"));
    auto p = StartWithPanel(folder);
    ASSERT_TRUE(p);
    const std::string exe = TOVO_TWO_ICONS_EXE;
    EXPECT_EQ(Call(*p, "sendMessage", {"listIcon", "CREATE", "iconCache", "1001", exe}), "Btrue");
    EXPECT_EQ(Call(*p, "sendMessage", {"listIcon", "CREATE", "iconCache", "1002", "$recycle"}),
              "Btrue");
    EXPECT_EQ(Call(*p, "sendMessage", {"listIcon", "CREATE", "iconCache", "1003", "URL:|"}),
              "Bfalse");
    EXPECT_EQ(Call(*p, "sendMessage", {"listIcon", "CREATE", "iconCache", "..\\x", exe}), "Bfalse");
    const std::string cache = folder + "cache\\icon\\";
    ASSERT_TRUE(wintest::WaitFor(
        [&] { return wintest::Slurp(cache + "1001.png").starts_with("\x89PNG"); }, 30000));
    EXPECT_EQ(::GetFileAttributesW(W(cache + "1002.png").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW(W(cache + "1003.png").c_str()), INVALID_FILE_ATTRIBUTES);

    // The icon route serves the file and keeps it in the memory cache, which the end of the
    // session and the quit write out with the page's keys: the page answers "getCacheKey()" only
    // to a script that returns its value.
    const std::string keys = "{\"1001\":\"k1\"}";
    ASSERT_EQ(wintest::EngineRequest(p->pid(), {"define", "", "getCacheKey", keys},
                                     dir_.path() + "r.txt"),
              "defined");
    const std::string url = "file:///cache/icon/k1||1001||" + exe + "/";
    auto served = LoadIcon(*p, url);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->rfind("answered " + url, 0), 0u) << *served;
    const std::string png = wintest::Slurp(cache + "1001.png");
    EXPECT_NE(served->find(png), std::string::npos);
    // What a quit that lost the cache or the keys would leave: a 16-byte header, no key file.
    auto expectSaved = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::string dat = wintest::Slurp(folder + "cache\\MemoryCache.dat");
        EXPECT_GT(dat.size(), 16u + png.size());
        EXPECT_EQ(dat.substr(0, 4), "hash");
        EXPECT_NE(dat.find(std::string("k1") + '\0'), std::string::npos);
        EXPECT_NE(dat.find(png), std::string::npos);
        EXPECT_EQ(wintest::Slurp(folder + "cache\\MemoryCacheKey.json"), keys);
    };
    ::DeleteFileW(W(folder + "cache\\MemoryCache.dat").c_str());
    HWND session = wintest::WaitForWindow(p->pid(), L"TovoSessionEnd", nullptr, 5000);
    ASSERT_TRUE(session);
    EXPECT_TRUE(::SendMessageW(session, WM_QUERYENDSESSION, 0, 0));
    expectSaved("end of session");

    // Deleting the item removes its file.
    EXPECT_EQ(Call(*p, "sendMessage", {"listIcon", "DEL", "iconCache", "1001"}), "U");
    EXPECT_EQ(::GetFileAttributesW(W(cache + "1001.png").c_str()), INVALID_FILE_ATTRIBUTES);

    // Quitting from the page's menu ends the program after writing both files.
    ::DeleteFileW(W(folder + "cache\\MemoryCache.dat").c_str());
    ::DeleteFileW(W(folder + "cache\\MemoryCacheKey.json").c_str());
    EXPECT_EQ(Call(*p, "sendMessage", {"button-menu", "exit"}), "Btrue");
    EXPECT_EQ(p->WaitExit(10000), 0u);
    expectSaved("quit");

    // The next start gives the page its keys back and answers the icon from the restored cache,
    // although its file is gone.
    auto again = StartWithPanel(folder);
    ASSERT_TRUE(again);
    EXPECT_EQ(Call(*again, "sendMessage", {"loadCfg", "getMemoryCacheKey"}), "T" + keys);
    auto restored = LoadIcon(*again, url);
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, "answered " + url + " " + std::to_string(png.size()) + "\n" + png);
}

// A rebuilt icon is never answered with the file it replaces: after "CREATE iconCache" the icon
// route waits for the new file while the page keeps running.
TEST_F(WindowsFeaturesTest, ARebuiltIconIsAnsweredWithTheNewPicture) {
    const std::string folder = Install("rebuild");
    auto p = StartWithPanel(folder);
    ASSERT_TRUE(p);
    const std::string exe = TOVO_TWO_ICONS_EXE;
    const std::string file = folder + "cache\\icon\\1001.png";
    EXPECT_EQ(Call(*p, "sendMessage", {"listIcon", "CREATE", "iconCache", "1001", exe}), "Btrue");
    ASSERT_TRUE(
        wintest::WaitFor([&] { return wintest::Slurp(file).starts_with("\x89PNG"); }, 30000));
    const std::string first = wintest::Slurp(file);

    // The same item with the program's second icon.
    const std::string spec = exe + "|" + exe + ",1";
    EXPECT_EQ(Call(*p, "sendMessage", {"listIcon", "CREATE", "iconCache", "1001", spec}), "Btrue");
    const std::string url = "file:///cache/icon/k2||1001||" + spec + "/";
    auto served = LoadIcon(*p, url);
    ASSERT_TRUE(served);
    std::string second;
    ASSERT_TRUE(wintest::WaitFor(
        [&] {
            second = wintest::Slurp(file);
            return second.starts_with("\x89PNG") && second != first;
        },
        30000));
    EXPECT_EQ(*served, "answered " + url + " " + std::to_string(second.size()) + "\n" + second);
    EXPECT_EQ(Log().find("FAULT"), std::string::npos) << Log();
}

TEST_F(WindowsFeaturesTest, ClosingThePanelQuitsUnlessTheUserChoseToHideIt) {
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "notExitClose=1" : "notExitClose=0");
        const std::string folder = Install(hide ? "hide" : "quit");
        ASSERT_TRUE(wintest::Spit(folder + "cfg.ini", std::string("[cfg]\r\nnotExitClose=") +
                                                          (hide ? "1" : "0") + "\r\n"));
        auto p = StartWithPanel(folder);
        ASSERT_TRUE(p);
        HWND panel = wintest::WaitForWindow(p->pid(), L"TovoLauncher", L"Tovo", kStartMs);
        ASSERT_TRUE(wintest::WaitFor([&] { return ::IsWindowVisible(panel) != 0; }, 5000));
        ::PostMessageW(panel, WM_CLOSE, 0, 0);  // Alt+F4
        if (hide) {
            EXPECT_TRUE(wintest::WaitFor([&] { return !::IsWindowVisible(panel); }, 5000));
            EXPECT_FALSE(p->WaitExit(500));
        } else {
            EXPECT_EQ(p->WaitExit(10000), 0u);
        }
    }
}

// Waits for a dialog of process `pid` other than `not`, visible and ready.
HWND WaitForDialog(DWORD pid, HWND other = nullptr) {
    HWND found = nullptr;
    wintest::WaitFor(
        [&] {
            for (HWND w : wintest::WindowsOf(pid, L"#32770"))
                if (w != other && ::IsWindowVisible(w)) found = w;
            return found != nullptr;
        },
        20000);
    return found;
}

TEST_F(WindowsFeaturesTest, CustomIconsAreChosenThroughTheSystemDialogs) {
    const std::string folder = Install("custom");
    const std::string picture = dir_.path() + "logo.png";
    ASSERT_TRUE(wintest::Spit(picture, "\x89PNG any picture bytes"));
    const std::string program = dir_.path() + "two_icons.exe";
    ASSERT_TRUE(wintest::CopyTo(TOVO_TWO_ICONS_EXE, program));
    auto p = StartWithPanel(folder);
    ASSERT_TRUE(p);
    const std::string cache = folder + "cache\\icon\\";

    // Types `path` into the file-open dialog and confirms it.
    auto choose = [&](const std::string& path) {
        HWND dialog = WaitForDialog(p->pid());
        if (!dialog) return HWND(nullptr);
        HWND name = ::GetDlgItem(dialog, 0x47C);  // the file name box
        if (!name) name = ::GetDlgItem(dialog, 0x480);
        ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(W(path).c_str()));
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        wintest::WaitFor([&] { return !::IsWindow(dialog); }, 10000);
        return dialog;
    };

    // A picture: used as it is.
    std::optional<std::string> reply;
    std::thread page([&] {
        reply = Call(*p, "sendMessage", {"listIcon", "editIcon", "1005", "C:\\app\\a.exe"});
    });
    EXPECT_TRUE(choose(picture));
    page.join();
    EXPECT_EQ(reply, "T" + picture + ",0");
    EXPECT_EQ(wintest::Slurp(cache + "1005.png"), "\x89PNG any picture bytes");

    // A program: the icon picker follows; its first icon is confirmed.
    page = std::thread([&] {
        reply = Call(*p, "sendMessage", {"listIcon", "editIcon", "1006", "C:\\app\\a.exe"});
    });
    HWND fileDialog = choose(program);
    EXPECT_TRUE(fileDialog);
    HWND picker = WaitForDialog(p->pid(), fileDialog);
    EXPECT_TRUE(picker);
    if (picker) ::PostMessageW(picker, WM_COMMAND, IDOK, 0);
    page.join();
    EXPECT_EQ(reply, "T" + program + ",0");
    EXPECT_TRUE(wintest::WaitFor(
        [&] { return wintest::Slurp(cache + "1006.png").starts_with("\x89PNG\r\n"); }, 30000));

    // The editor's icon button: the picker on the icon source's file with its icon marked.
    const std::string spec = "C:\\app\\a.exe|" + program + ",1";
    for (const bool confirm : {true, false}) {
        page = std::thread([&] {
            reply = Call(*p, "sendMessage", {"listIcon", "editIconView", spec});
        });
        picker = WaitForDialog(p->pid());
        EXPECT_TRUE(picker);
        if (picker) {
            HWND list = ::GetDlgItem(picker, 203);
            EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);  // both icon groups
            EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
            ::PostMessageW(picker, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
        }
        page.join();
        EXPECT_EQ(reply, confirm ? "T" + program + ",1" : "T");  // cancelled: nothing changes
    }
}

TEST_F(WindowsFeaturesTest, ImportHandsPathsToTheRunningCopyWhichAddsThemAndSavesOnce) {
    const std::string folder = Install("import");
    const std::string url = dir_.path() + "Example site.url";
    ASSERT_TRUE(wintest::Spit(url, "[InternetShortcut]\r\nURL=https://example.org/a?b=1\r\n"));
    const std::string tool = dir_.path() + "it's.exe";
    ASSERT_TRUE(wintest::Spit(tool, "MZ"));
    // A shortcut written by the system's shell-link object.
    const std::string link = dir_.path() + "Quick.lnk";
    {
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IShellLinkW* shellLink = nullptr;
        ASSERT_TRUE(
            SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, reinterpret_cast<void**>(&shellLink))));
        shellLink->SetPath(L"C:\\windows\\notepad.exe");
        shellLink->SetArguments(L"-q \"a b\"");
        shellLink->SetWorkingDirectory(L"C:\\windows");
        shellLink->SetDescription(L"Quick start");
        IPersistFile* file = nullptr;
        ASSERT_TRUE(SUCCEEDED(
            shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
        EXPECT_TRUE(SUCCEEDED(file->Save(W(link).c_str(), TRUE)));
        file->Release();
        shellLink->Release();
        if (SUCCEEDED(com)) ::CoUninitialize();
    }

    // No running copy: told, and nothing happens.
    auto alone = Program::Start(folder + "tovo.exe", "--import \"" + url + "\"", log_);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->WaitExit(kStartMs), 1u);

    auto p = StartWithPanel(folder);
    ASSERT_TRUE(p);
    auto second = Program::Start(
        folder + "tovo.exe", "--import \"" + url + "\" \"" + tool + "\" \"" + link + "\"", log_);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->WaitExit(kStartMs), 0u);
    std::string escaped;
    for (char c : tool) {
        if (c == '\\' || c == '\'') escaped += '\\';
        escaped += c;
    }
    const std::string first =
        "wkeRunJSW javascript:Fn.h.addIconItem({n: 'Example site',u: "
        "'URL:https://example.org/a?b=1',p: '',d: '',t: '',ico: ''},true);\n";
    const std::string next = "wkeRunJSW javascript:Fn.h.addIconItem({n: 'it\\'s',u: '" + escaped +
                             "',p: '',d: '',t: '',ico: ''},true);\n";
    // The shortcut's own fields; its working folder is the target's folder, so it is left out.
    const std::string fromLink =
        "wkeRunJSW javascript:Fn.h.addIconItem({n: 'Quick',u: 'C:\\\\windows\\\\notepad.exe',p: "
        "'-q \\\"a b\\\"',d: '',t: 'Quick start',ico: ''},true);\n";
    const std::string save = "wkeRunJSW javascript:saveCfg();\n";
    ASSERT_TRUE(wintest::WaitFor([&] { return Log().find(save) != std::string::npos; }, 10000))
        << Log();
    const std::string log = Log();
    const size_t a = log.find(first), b = log.find(next), c = log.find(save);
    EXPECT_NE(a, std::string::npos) << log;
    EXPECT_NE(b, std::string::npos) << log;
    const size_t l = log.find(fromLink);
    EXPECT_NE(l, std::string::npos) << fromLink << "\n" << log;
    EXPECT_TRUE(a < b && b < l && l < c) << log;
    EXPECT_EQ(log.find(save, c + 1), std::string::npos);  // saved once
}

}  // namespace
