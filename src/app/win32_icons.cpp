/*
 * Sets up the icon machinery of the Windows program in three steps that must run in order. The
 * constructor starts the extraction helper pool and the icon cache, and loads the memory cache
 * when it is on. Connect hands the cache and the memory view to the bridge and the resource
 * server. Attach, once the panel exists, adds the custom icon dialogs, the quit sequence, trimming
 * tied to the panel's visibility, a hidden session-end window and the close handler.
 * RunCreateCacheIcon is a separate entry point that renders icons in a helper process.
 */
#include "app/win32_icons.h"

#include <windows.h>
#include <objbase.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "icons/custom_icons.h"
#include "icons/icon_cache.h"
#include "icons/icon_image.h"
#include "icons/icon_memory.h"
#include "launch/path_vars.h"
#include "platform/files.h"
#include "platform/web_engine.h"
#include "platform/win32/icons_dialogs_win32.h"
#include "platform/win32/icons_jobs_win32.h"
#include "platform/win32/icons_win32.h"
#include "platform/win32/ui_thread_win32.h"
#include "platform/win32/window_win32.h"
#include "shell/app_state.h"
#include "shell/config.h"
#include "shell/language.h"
#include "store/memory_cache.h"
#include "store/memory_trim.h"
#include "store/quit_sequence.h"
#include "webhost/main_bridge.h"
#include "webhost/panel_window.h"
#include "webhost/resource_server.h"

namespace tovo::app {
namespace {

namespace win32 = platform::win32;

// Icon size in device pixels: 48 logical pixels at the screen's scale.
int IconPixels(int dpi) {
    // A dpi of zero or less counts as 96. Worked values: dpi 144 gives 72 pixels, dpi 72 gives 36,
    // which is raised to 48, and dpi 600 gives 300, which is capped at 256.
    int pixels = static_cast<int>(std::lround(48.0 * (dpi > 0 ? dpi : 96) / 96.0));
    return pixels < 48 ? 48 : (pixels > 256 ? 256 : pixels);
}

bool MakeIconFile(win32::Win32IconRenderer& renderer, const std::string& spec,
                  const std::string& out, int pixels) {
    // An empty image counts as a failure, and then no file is written.
    std::string bytes = icons::MakeIconImage(spec, renderer, pixels);
    return !bytes.empty() && sys::WriteFileAtomic(out, bytes);
}

// The end of the Windows session reaches top-level windows only, and the process may end as soon as
// they have answered: a hidden window of our own writes the cache files then, synchronously.
constexpr const wchar_t* kSessionClass = L"TovoSessionEnd";

LRESULT CALLBACK SessionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Saving runs on the query and again on a confirmed end. A WM_ENDSESSION whose wParam is
    // false, meaning the end was cancelled, goes to the default handling.
    if (message == WM_QUERYENDSESSION || (message == WM_ENDSESSION && wParam)) {
        // Attach stores a pointer to Impl::saveAtSessionEnd here. Messages that arrive before that
        // find null and save nothing.
        auto* save =
            reinterpret_cast<std::function<void()>*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (save && *save) (*save)();
        return message == WM_QUERYENDSESSION ? TRUE : 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int RunCreateCacheIcon(const std::string& source, const std::string& output) {
    // Only a successful initialisation is balanced by CoUninitialize at the end.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int pixels = 48;
    // A non-numeric value becomes 0 through atoi, and 0 or anything above 1024 (for example
    // "2000") falls back to 48.
    if (const char* v = std::getenv("TOVO_ICON_PIXELS")) pixels = std::atoi(v);
    if (pixels <= 0 || pixels > 1024) pixels = 48;
    win32::Win32IconRenderer renderer;
    int code = 1;
    // In jobs mode the exit code is 0 whatever the single jobs return. A renderer that failed to
    // start makes each job report failure instead of ending the mode.
    if (source == win32::kIconJobsArgument && output == win32::kIconJobsArgument) {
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

struct Win32Icons::Impl {
    shell::AppState& app;
    shell::ConfigStore& config;
    shell::LanguageStore& language;
    const launch::PathVariables& paths;
    bool memoryCacheOn = false;
    // Shared with the cache, which sends its extraction work through these helpers.
    std::shared_ptr<win32::Win32IconHelperPool> helpers;
    std::unique_ptr<icons::IconCache> cache;
    store::MemoryCache memory;
    // Declared after `memory`, so it wraps an object that is already constructed.
    icons::IconMemory memoryView{memory};
    std::unique_ptr<store::MemoryTrim> trim;
    std::unique_ptr<store::QuitSequence> quit;
    webhost::MainBridge* bridge = nullptr;
    int pixels = 48;
    // The custom icon dialogs, on the UI thread; their pictures are drawn by the helpers.
    std::unique_ptr<win32::Win32IconDialogs> dialogs;
    std::unique_ptr<icons::CustomIcons> custom;
    // The session-end window and what it runs.
    HWND sessionWindow = nullptr;
    std::function<void()> saveAtSessionEnd;

    Impl(shell::AppState& a, shell::ConfigStore& c, shell::LanguageStore& l,
         const launch::PathVariables& p)
        : app(a), config(c), language(l), paths(p) {}
};

Win32Icons::Win32Icons(shell::AppState& app, shell::ConfigStore& config,
                       shell::LanguageStore& language, const launch::PathVariables& paths)
    : impl_(std::make_unique<Impl>(app, config, language, paths)) {
    // The size is fixed from the dpi at construction and is shared by the cache and the custom
    // icons.
    const int pixels = IconPixels(app.dpi);
    impl_->pixels = pixels;
    // The helpers run this same executable with no extra arguments.
    impl_->helpers = std::make_shared<win32::Win32IconHelperPool>(sys::ExecutablePath(),
                                                                  std::vector<std::string>{});
    icons::IconCacheOptions options;
    options.dataDir = app.dataDir;
    options.pixels = pixels;
    options.workers = 2;
    // The cache's two workers hand their completions to the UI thread.
    options.postToUi = [](std::function<void()> task) { win32::PostToUiThread(std::move(task)); };
    impl_->cache = std::make_unique<icons::IconCache>(std::move(options), impl_->helpers);
    // Read once here. Only the exact value 1 turns the memory cache on.
    impl_->memoryCacheOn = config.config().MemoryCache == 1;
    if (impl_->memoryCacheOn) store::LoadMemoryCache(app.dataDir, impl_->memory);
}

Win32Icons::~Win32Icons() {
    if (impl_->sessionWindow) ::DestroyWindow(impl_->sessionWindow);
}

// These pointers stay valid only while this object lives.
void Win32Icons::Connect(webhost::MainBridge& bridge, webhost::ResourceContext& resources) {
    impl_->bridge = &bridge;
    bridge.services().icons = impl_->cache.get();
    resources.icons = impl_->cache.get();
    resources.iconMemory = &impl_->memoryView;
}

void Win32Icons::Attach(webhost::PanelWindow& panel, win32::Win32HostWindow& window,
                        platform::WebEngine& engine, platform::TimerPort& timers,
                        std::function<void()> endLoop) {
    Impl& s = *impl_;
    s.dialogs = std::make_unique<win32::Win32IconDialogs>(window.hwnd());
    s.custom = std::make_unique<icons::CustomIcons>(
        icons::CustomIconParts{*s.dialogs, *s.helpers, *s.cache, s.paths, s.cache->folder(),
                               [&s] { return s.config.config().priorityRelativePath == 1; },
                               [&s](std::string_view key) {
                                   return s.language.Caption(key, {{"name", s.app.productName}});
                               },
                               s.pixels});
    // The custom icons reach the bridge only if Connect ran before Attach.
    if (s.bridge) s.bridge->services().customIcons = s.custom.get();

    store::QuitParts parts;
    parts.dataDir = s.app.dataDir;
    parts.memoryCacheOn = [&s] { return s.memoryCacheOn; };
    parts.cache = &s.memory;
    parts.view = panel.view();
    parts.hidePanel = [&window] { window.Hide(); };
    // A detached thread sleeps for the delay and then posts `fn`. This way the UI thread is not
    // blocked, and `fn` still runs on it.
    parts.after = [](unsigned ms, std::function<void()> fn) {
        std::thread([ms, fn = std::move(fn)]() mutable {
            ::Sleep(ms);
            win32::PostToUiThread(std::move(fn));
        }).detach();
    };
    parts.endLoop = std::move(endLoop);
    s.quit = std::make_unique<store::QuitSequence>(std::move(parts));

    // Passing -1 for both sizes asks the system to empty the working set, and then the engine
    // releases what it can.
    s.trim = std::make_unique<store::MemoryTrim>(timers, [&engine, &s] {
        ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1),
                                   static_cast<SIZE_T>(-1));
        engine.ReleaseMemory();
        s.helpers->EndIdleHelpers();  // extraction processes come back when there is work
    });
    // Trimming follows visibility and the active memory management setting. Every hide also writes
    // the cache files that changed.
    auto reevaluate = [&s](bool visible) {
        s.trim->Reevaluate(visible, s.config.config().enableActiveMemoryManagement == 1);
        if (!visible) s.quit->SaveIfChanged();
    };
    panel.SetVisibilityObserver(reevaluate);
    // Runs once now, so trimming matches the window's current state before the first visibility
    // change arrives.
    reevaluate(window.IsVisible());

    // The session ends: the files are written before the system may end the program.
    s.saveAtSessionEnd = [&s] {
        if (s.quit) s.quit->SaveIfChanged();
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = SessionProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kSessionClass;
    ::RegisterClassW(&wc);
    // A zero-size, ownerless popup that is never shown. Being top-level, it receives the session
    // messages, and the tool-window style keeps it off the taskbar.
    s.sessionWindow = ::CreateWindowExW(WS_EX_TOOLWINDOW, kSessionClass, L"", WS_POPUP, 0, 0, 0, 0,
                                        nullptr, nullptr, wc.hInstance, nullptr);
    if (s.sessionWindow)
        ::SetWindowLongPtrW(s.sessionWindow, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(&s.saveAtSessionEnd));

    // The close request (Alt+F4): hides when the user chose so, otherwise quits.
    window.SetCloseHandler([this, &panel, &s] {
        // Only the value 1 hides the panel; any other value quits.
        if (s.config.config().notExitClose == 1)
            panel.Hide();
        else
            Quit();
    });
}

void Win32Icons::Quit() {
    if (!impl_->quit) {
        ::PostQuitMessage(0);  // before the panel exists there is nothing to write
        return;
    }
    // A call made while the sequence is already running is ignored.
    if (impl_->quit->running()) return;
    impl_->quit->Run();
}

}  // namespace tovo::app
