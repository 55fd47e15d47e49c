// Entry point of the Windows program: builds the runtime record, keeps one instance per data
// folder, creates the launcher panel with the web engine library and runs the message loop.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/win32_console.h"
#include "desktop/desktop_app.h"
#include "desktop/panel_requests.h"
#include "icons/icon_image.h"
#include "import/import_request.h"
#include "import/installed_apps.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/win32/drop_win32.h"
#include "platform/win32/file_watch_win32.h"
#include "platform/win32/hotkeys_win32.h"
#include "platform/win32/icon_dialogs_win32.h"
#include "platform/win32/icon_jobs_win32.h"
#include "platform/win32/icons_win32.h"
#include "platform/win32/instance_channel_win32.h"
#include "platform/win32/installed_apps_win32.h"
#include "platform/win32/launch_win32.h"
#include "platform/win32/long_path_win32.h"
#include "platform/win32/mouse_win32.h"
#include "platform/win32/panel_events_win32.h"
#include "platform/win32/popup_menu_win32.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/tray_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/web_engine_win32.h"
#include "platform/win32/wide_win32.h"
#include "platform/win32/window_win32.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/language.h"
#include "webhost/bridge_command.h"
#include "webhost/panel_window.h"
#include "webhost/settings_window.h"

namespace {

using namespace tovo;
namespace win32 = tovo::platform::win32;

constexpr const char* kPanelClass = "TovoLauncher";
constexpr const wchar_t* kEngineLibrary = L"mb.dll";

// True when a file can be created in `dir` (the file is removed again at once).
bool FolderWritable(const std::string& dir) {
    if (dir.empty()) return false;
    std::wstring probe =
        sys::Wide(dir + "tovo-write-test-" + std::to_string(::GetCurrentProcessId()));
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

std::string CurrentFolder() {
    DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring buf(n, L'\0');
    n = ::GetCurrentDirectoryW(n, buf.data());
    buf.resize(n);
    return sys::Narrow(buf);
}

// True when `dir` lies in the Windows folder or a Program Files folder: a start with administrator
// rights may write there and a normal one may not.
bool InSystemFolder(const std::string& dir) {
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_WINDOWS}) {
        std::string folder = win32::ShellFolderPath(csidl);
        if (folder.empty()) continue;
        if (folder.back() != '\\') folder.push_back('\\');
        if (dir.size() >= folder.size() &&
            ::CompareStringOrdinal(sys::Wide(dir.substr(0, folder.size())).c_str(), -1,
                                   sys::Wide(folder).c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

shell::StartupFacts GatherFacts() {
    shell::StartupFacts f;
    f.exePath = sys::ExecutablePath();
    // The data folder must not depend on elevation, or an elevated start and a normal one would
    // keep two sets of data and run side by side: a copy in a system folder keeps its data in the
    // user's folder whoever starts it; elsewhere the program's folder serves when it is writable.
    const std::string exeDir = shell::FolderOf(f.exePath);
    f.exeDirWritable = !InSystemFolder(exeDir) && FolderWritable(exeDir);
    f.userDataHome = win32::ShellFolderPath(CSIDL_APPDATA);
    f.userCacheHome = win32::ShellFolderPath(CSIDL_LOCAL_APPDATA);
    f.tempDir = sys::TempDirectory();
    f.currentDir = CurrentFolder();
    f.isAdmin = ::IsUserAnAdmin() != 0;
    f.languageCode = shell::LanguageCodeFromLangId(::GetUserDefaultUILanguage());
    f.dpi = 96;
    return f;
}

std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return args;
    for (int i = 1; i < argc; ++i) args.push_back(sys::Narrow(argv[i]));
    ::LocalFree(argv);
    return args;
}

bool MakeIconFile(win32::Win32IconRenderer& renderer, const std::string& spec,
                  const std::string& out, int pixels) {
    std::string bytes = icons::MakeIconImage(spec, renderer, pixels);
    return !bytes.empty() && sys::WriteFileAtomic(out, bytes);
}

// The "createCacheIcon" mode: writes the icon image of `source` to `output` (exit code 0 when
// written, 1 otherwise), or with "-" for both serves extraction jobs on standard input and output.
int RunCreateCacheIcon(const std::string& source, const std::string& output) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int pixels = 48;
    if (const char* v = std::getenv("TOVO_ICON_PIXELS")) pixels = std::atoi(v);
    if (pixels <= 0 || pixels > 1024) pixels = 48;
    win32::Win32IconRenderer renderer;
    int code = 1;
    if (source == platform::kIconJobsArgument && output == platform::kIconJobsArgument) {
        win32::ServeIconJobs(
            ::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
            [&renderer](const std::string& spec, const std::string& out, int size) {
                return renderer.ok() && MakeIconFile(renderer, spec, out, size);
            });
        code = 0;
    } else if (renderer.ok() && MakeIconFile(renderer, source, output, pixels)) {
        code = 0;
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return code;
}

// `path` made full against the current folder ("." and ".." resolved); unchanged when the system
// cannot tell.
std::string FullPath(const std::string& path) {
    const std::wstring wide = sys::Wide(path);
    DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return sys::Narrow(full);
}

// "tovo --import PATH...": hands the full paths to the running copy. Returns the exit code: 0, or
// 1 after a message when no copy runs or it refused.
int SendImportRequest(std::uint32_t instanceCode, const std::string& className,
                      const std::string& title, const std::vector<std::string>& paths) {
    std::vector<std::string> full;
    for (const std::string& path : paths) full.push_back(FullPath(path));
    const std::string request = import::BuildImportRequest(full);
    if (request.size() > import::kMaxImportRequestBytes) {
        app::PrintErr("tovo: too many paths for one import; import them in parts\n");
        return 1;
    }
    // Sent with a reply window: the running copy acts only on requests of this user's processes.
    win32::EventInstanceChannel channel(instanceCode, className, title);
    std::optional<std::string> answer = channel.Request({}, request);
    if (!answer) {
        app::PrintErr("tovo: no running copy of Tovo uses this data folder; start it first\n");
        return 1;
    }
    if (answer->starts_with("error: ")) {
        app::PrintErr("tovo: " + *answer + "\n");
        return 1;
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    shell::CommandLine cl = shell::ParseCommandLine(Arguments());
    const std::optional<int> answered =
        shell::AnswerWithoutStarting(cl, app::PrintOut, app::PrintErr);
    if (answered) return *answered;
    if (cl.mode == shell::CommandLine::Mode::CreateCacheIcon)
        return RunCreateCacheIcon(cl.iconSource, cl.iconOutput);
    shell::AppState app = shell::BuildAppState(GatherFacts(), cl.dataDir);
    win32::Win32SystemFacts systemFacts;
    launch::PathVariables paths(systemFacts, app.exeDir, app.dataDir);

    if (cl.mode == shell::CommandLine::Mode::Import)
        return SendImportRequest(app.instanceCode, kPanelClass, app.productName, cl.importPaths);

    if (cl.mode == shell::CommandLine::Mode::Backups ||
        cl.mode == shell::CommandLine::Mode::Restore)
        return shell::RunBackupCommand(cl, app.dbPath, app.backupDir,
                                       [](const std::string& text, bool error) {
                                           if (error)
                                               app::PrintErr(text);
                                           else
                                               app::PrintOut(text);
                                       });

    if (cl.mode == shell::CommandLine::Mode::Bridge) {
        std::string out;
        int code = webhost::RunBridgeCommand(cl.bridgeArgs, app, {&paths, nullptr}, out);
        if (code == 0)
            app::PrintOut(out);
        else
            app::PrintErr(out);
        return code;
    }

    // A command for the running copy prints its answer; --show and --toggle start a copy when
    // none runs for the data folder; a second start asks the first to show its panel.
    win32::EventInstanceChannel instance(app.instanceCode, kPanelClass, app.productName);
    if (std::optional<int> code = desktop::SettleWithRunningCopy(
            instance, app, cl, [](const std::string& text, bool error) {
                if (error)
                    app::PrintErr(text);
                else
                    app::PrintOut(text);
            }))
        return *code;

    win32::MakeProcessDpiAware();
    app.dpi = win32::PrimaryMonitorDpi();

    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    win32::InitUiThread();

    std::unique_ptr<win32::Win32HostWindow> window = win32::Win32HostWindow::Create(
        kPanelClass, app.productName, webhost::kPanelDefaultWidth, webhost::kPanelDefaultHeight);
    if (!window) {
        app::PrintErr("tovo: cannot create the panel window\n");
        return 1;
    }

    // The adapters of this desktop.
    win32::Win32Hotkeys hotkeys(window->hwnd());
    win32::Win32Tray tray(window->hwnd());
    win32::Win32PanelEvents panelEvents(*window, hotkeys, tray);
    win32::WkeEngine engine(kEngineLibrary);
    win32::Win32Timers timers;
    win32::Win32Screen screen;
    win32::Win32PopupMenus menus(window->hwnd());
    auto mouse = std::make_unique<win32::Win32MouseHook>();
    win32::Win32Launcher launcher;
    win32::Win32SystemControl systemControl;
    win32::Win32Clipboard clipboard;
    win32::Win32ShortcutWriter shortcuts;
    win32::Win32WorkerThreads workers;
    win32::Win32AutoStart autoStart;
    win32::Win32IconDialogs iconDialogs(window->hwnd());
    auto iconJobs = std::make_shared<win32::Win32IconHelperPool>(sys::ExecutablePath(),
                                                                 std::vector<std::string>{});
    win32::Win32Process process;
    win32::Win32FileWatch fileWatch;

    const std::string settingsName = app.productName + "Setting";
    desktop::DesktopPorts ports{*window,   panelEvents,   engine,    timers,    screen,
                                &hotkeys,  tray,          tray,      menus,     *mouse,
                                launcher,  systemControl, clipboard, shortcuts, workers,
                                autoStart, iconDialogs,   iconJobs,  process};
    ports.fileWatch = &fileWatch;
    ports.postToUi = [](std::function<void()> task) { win32::PostToUiThread(std::move(task)); };
    ports.endLoop = [] { ::PostQuitMessage(0); };
    ports.makeSettingsWindow = [settingsName]() -> std::unique_ptr<platform::HostWindow> {
        return win32::Win32HostWindow::Create(settingsName, settingsName, webhost::kSettingsWidth,
                                              webhost::kSettingsHeight);
    };
    // The box blocks the thread that reports (a worker or the UI thread), owned by the panel.
    ports.runNotice = [&window](const std::string& text, platform::NoticeIcon icon) {
        window->ShowNotice(text, " ", icon);
    };
    ports.separator = '\\';
    // "Add my applications" lists the links of the Start menu, the user's and the shared one.
    // Links at its top level form the group of category "Other"; the others, their folder's.
    // Both are named as the Start menu shows them: the names the folders' desktop.ini files
    // give, their indirect names and ANSI text read as the system reads them.
    ports.installedApps.shortcuts = [] {
        std::vector<import::InstalledApp> apps;
        for (win32::StartMenuLink& link : win32::StartMenuShortcuts(win32::StartMenuFolders())) {
            const bool top = link.folder.empty();
            apps.push_back(import::InstalledApp{std::move(link.path), std::move(link.name),
                                                top ? "Other" : "", std::move(link.folder),
                                                std::move(link.folderPath)});
        }
        return apps;
    };
    ports.installedApps.indirectString = win32::LoadIndirectString;
    ports.installedApps.ansiText = win32::AnsiText;
    // With TOVO_TRACE naming a file, the core's trace lines (what became of each hotkey press,
    // each change of the panel's visibility) are appended to it, for the tests. Lines come from
    // any thread, one whole line at a time.
    if (const wchar_t* traceFile = _wgetenv(L"TOVO_TRACE"); traceFile && *traceFile) {
        ports.trace = [path = std::wstring(traceFile)](const std::string& line) {
            static std::mutex mutex;
            std::lock_guard<std::mutex> lock(mutex);
            struct Close {
                void operator()(FILE* f) const { std::fclose(f); }
            };
            std::unique_ptr<FILE, Close> file(_wfopen(path.c_str(), L"ab"));
            if (file) std::fprintf(file.get(), "tovo: %s\n", line.c_str());
        };
    }

    int exitCode = 0;
    std::unique_ptr<desktop::DesktopApp> desktopApp =
        desktop::DesktopApp::Create(std::move(ports), app, paths, cl.requestStarts, &exitCode);
    if (!desktopApp) {
        if (exitCode != 0) app::PrintErr("tovo: the web engine library is unavailable\n");
        return exitCode;
    }
    window->SetDpiChangedHandler([&app](int dpi) { app.dpi = dpi; });
    window->SetCopyDataHandler([&instance](ULONG_PTR number, const void* bytes, DWORD size) {
        return instance.Receive(number, bytes, size);
    });
    std::unique_ptr<win32::Win32DropTarget> drops = win32::Win32DropTarget::Attach(
        window->hwnd(), [&desktopApp](const std::vector<import::DroppedEntry>& entries) {
            desktopApp->Import(entries);
        });
    if (!drops) app::PrintErr("tovo: the panel takes no dropped files\n");
    instance.SetDeferredResponder(
        [&desktopApp](const std::string& text, platform::InstanceChannel::Reply reply) {
            desktopApp->AnswerRequestLater(text, std::move(reply));
        });

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    instance.SetResponder(nullptr);
    // The hook's thread calls into the desktop until it has ended.
    mouse.reset();
    desktopApp.reset();
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
}
