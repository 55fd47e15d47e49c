// Entry point of the Windows program: builds the runtime record, keeps one instance per data
// folder, creates the launcher panel with the web engine library and runs the message loop.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/win32_console.h"
#include "app/win32_desktop.h"
#include "app/win32_icons.h"
#include "app/win32_import.h"
#include "app/win32_settings.h"
#include "desktop/panel_requests.h"
#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/win32/instance_win32.h"
#include "platform/win32/launcher_win32.h"
#include "platform/win32/long_path.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/web_engine_win32.h"
#include "platform/win32/wide.h"
#include "platform/win32/window_win32.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/jdb_store.h"
#include "webhost/bridge_command.h"
#include "webhost/main_bridge.h"
#include "webhost/panel_window.h"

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

shell::StartupFacts GatherFacts() {
    shell::StartupFacts f;
    f.exePath = sys::ExecutablePath();
    f.exeDirWritable = FolderWritable(shell::FolderOf(f.exePath));
    f.userDataHome = win32::ShellFolderPath(CSIDL_APPDATA);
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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    shell::CommandLine cl = shell::ParseCommandLine(Arguments());
    switch (cl.mode) {
        case shell::CommandLine::Mode::Help: app::PrintOut(shell::UsageText()); return 0;
        case shell::CommandLine::Mode::Version:
            app::PrintOut(std::string("Tovo ") + TOVO_VERSION + "\n");
            return 0;
        case shell::CommandLine::Mode::Invalid:
            app::PrintErr("tovo: " + cl.error + "\n" + shell::UsageText());
            return 2;
        case shell::CommandLine::Mode::CreateCacheIcon:
            return app::RunCreateCacheIcon(cl.iconSource, cl.iconOutput);
        case shell::CommandLine::Mode::Import:
        case shell::CommandLine::Mode::Bridge:
        case shell::CommandLine::Mode::Run: break;
    }
    shell::AppState app = shell::BuildAppState(GatherFacts(), cl.dataDir);
    win32::Win32SystemFacts systemFacts;
    launch::PathVariables paths(systemFacts, app.exeDir);

    if (cl.mode == shell::CommandLine::Mode::Import)
        return app::SendImportRequest(app.instanceCode, kPanelClass, app.productName,
                                      cl.importPaths);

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
    // none runs for the data folder.
    win32::EventInstanceChannel instance(app.instanceCode, kPanelClass, app.productName);
    auto askRunningCopy = [&instance, &app, &cl]() -> std::optional<int> {
        std::optional<std::string> answer =
            instance.Request(app.instanceKey, shell::BuildShowRequest(cl.request));
        if (!answer) return std::nullopt;
        const bool failed = desktop::IsErrorAnswer(*answer);
        if (failed && !answer->ends_with('\n')) answer->push_back('\n');
        if (failed)
            app::PrintErr(*answer);
        else
            app::PrintOut(*answer);
        return failed ? 1 : 0;
    };
    if (!cl.request.empty() && !cl.requestStarts) {
        if (std::optional<int> code = askRunningCopy()) return *code;
        app::PrintErr("tovo: no copy of Tovo is running for the data folder \"" + app.dataDir +
                      "\"\n");
        return 1;
    }

    if (app.dataDir.empty() || !sys::MakeDirectories(app.dataDir)) {
        app::PrintErr("tovo: cannot use the data folder \"" + app.dataDir + "\"\n");
        return 1;
    }

    win32::MakeProcessDpiAware();
    app.dpi = win32::PrimaryMonitorDpi();

    // One instance per data folder: a second start asks the first to show its panel.
    switch (instance.Claim(app.instanceKey)) {
        case platform::InstanceRole::Second:
            if (!cl.request.empty()) return askRunningCopy().value_or(1);
            instance.Send(app.instanceKey, shell::BuildShowRequest(shell::kShowCommand));
            return 0;
        case platform::InstanceRole::Failed:
            app::PrintErr("tovo: the single-instance event is unavailable; running without it\n");
            break;
        case platform::InstanceRole::First: break;
    }

    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    win32::InitUiThread();
    sys::MakeDirectories(app.engineDataDir);  // failure is silent; the engine works without it

    std::unique_ptr<win32::Win32HostWindow> window = win32::Win32HostWindow::Create(
        kPanelClass, app.productName, webhost::kPanelDefaultWidth, webhost::kPanelDefaultHeight);
    if (!window) {
        app::PrintErr("tovo: cannot create the panel window\n");
        return 1;
    }

    webhost::PanelWindow* panelPtr = nullptr;
    win32::Win32SettingsPort settingsPort(*window, [&panelPtr] {
        if (panelPtr) panelPtr->KeepOnScreen(false);
    });
    shell::LanguageStore language;
    app::Win32DesktopSettingsPort desktopPort(settingsPort);
    shell::ConfigStore config(app, desktopPort, language);
    config.ReadMemoryCache();
    store::JdbStore jdb(app.dbPath, app.backupDir);
    win32::Win32Timers timers;
    settingsPort.SetBackupHandler(
        [&jdb, &timers](bool armed) { jdb.SetBackupTimer(timers, armed); });

    webhost::MainBridgeServices services;
    services.app = &app;
    services.config = &config.config();
    services.configFile = &config.file();
    services.language = &language;
    services.jdb = &jdb;
    services.paths = &paths;
    webhost::MainBridge bridge(services);
    app::Win32Icons icons(app, config, language, paths);

    win32::WkeEngine engine(kEngineLibrary);
    webhost::ResourceContext resources;
    resources.exeDir = app.dataDir;
    resources.paths = &paths;
    icons.Connect(bridge, resources);
    webhost::PanelWindow panel(webhost::PanelParts{app, config, language, *window, engine, bridge,
                                                   resources, [&icons] { icons.Quit(); }});
    panelPtr = &panel;
    bridge.services().panel = &panel;
    bridge.services().developer = &panel;

    win32::Win32Launcher launcher;
    win32::Win32SystemControl systemControl;
    win32::Win32Clipboard clipboard;
    win32::Win32ShortcutWriter shortcuts;
    win32::Win32WorkerThreads workers;
    launch::LaunchDeps launchDeps(launcher, systemControl, clipboard, shortcuts, workers, paths);
    launchDeps.panel = &panel;
    launchDeps.separator = '\\';
    launchDeps.threadRun = [&config] { return config.config().ThreadRun == 1; };
    launchDeps.caption = [&language, &app](std::string_view key) {
        return language.Caption(key, {{"name", app.productName}});
    };
    // The box blocks the thread that reports (a worker or the UI thread), owned by the panel.
    launchDeps.notice = [&window](const std::string& text, platform::NoticeIcon icon) {
        window->ShowNotice(text, " ", icon);
    };
    launchDeps.postToUiThread = [](std::function<void()> task) {
        win32::PostToUiThread(std::move(task));
    };
    launch::LaunchEngine launchEngine(std::move(launchDeps));
    bridge.services().launch = &launchEngine;

    app::Win32Desktop desktop(app::Win32DesktopParts{app, config, language, *window, panel, bridge,
                                                     jdb, timers, desktopPort});

    webhost::PanelWindow::CreateResult created = panel.Create();
    if (created == webhost::PanelWindow::CreateResult::EngineMissing) {
        app::PrintErr("tovo: the web engine library is unavailable\n");
        return 1;
    }
    if (created == webhost::PanelWindow::CreateResult::ViewFailed) return 0;
    settingsPort.SetView(panel.view());
    app::Win32Settings settings(app::Win32SettingsParts{app, config, language, engine, timers,
                                                        settingsPort, panel, resources,
                                                        &launchEngine, &desktop.menus()});
    settings.window().bridge().services().hotkeyState = [&bridge]() -> std::string {
        webhost::ItemHotkeyService* hotkeys = bridge.services().hotkeys;
        return hotkeys ? hotkeys->PanelHotkeyState() : std::string();
    };
    icons.Attach(panel, *window, engine, timers, [] { ::PostQuitMessage(0); });
    window->SetDpiChangedHandler([&app](int dpi) { app.dpi = dpi; });
    window->SetCopyDataHandler([&instance](ULONG_PTR number, const void* bytes, DWORD size) {
        return instance.Receive(number, bytes, size);
    });
    app::Win32Import importer(window->hwnd(), *panel.view(), config.config(), paths);
    if (cl.requestStarts) panel.TogglePanel(true);  // started by --show or --toggle
    instance.SetResponder([&desktop, &importer](const std::string& text) -> std::string {
        if (importer.OnInstanceRequest(text)) return {};
        return desktop.AnswerRequest(text);
    });

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
}
