#pragma once
// Wiring of the icon service into the Windows program: the extraction processes, the icon cache,
// the memory cache with its files, trimming while the panel is hidden, the custom icon dialogs
// and the quit sequence (the page's quit, the window's close and the tray all end through it).
#include <functional>
#include <memory>
#include <string>

namespace tovo::shell {
struct AppState;
class ConfigStore;
class LanguageStore;
}  // namespace tovo::shell
namespace tovo::webhost {
class PanelWindow;
class MainBridge;
struct ResourceContext;
}  // namespace tovo::webhost
namespace tovo::platform {
class TimerPort;
class WebEngine;
}  // namespace tovo::platform
namespace tovo::platform::win32 {
class Win32HostWindow;
}
namespace tovo::launch {
class PathVariables;
}

namespace tovo::app {

/// The "createCacheIcon" mode: writes the icon image of `source` to `output` (exit code 0 when
/// written, 1 otherwise), or with "-" for both serves extraction jobs on the standard input and
/// output handles. The size is 48 pixels unless TOVO_ICON_PIXELS says otherwise.
int RunCreateCacheIcon(const std::string& source, const std::string& output);

class Win32Icons {
public:
    /// Start-up step: the memory cache is loaded here when `MemoryCache` is on.
    Win32Icons(shell::AppState& app, shell::ConfigStore& config, shell::LanguageStore& language,
               const launch::PathVariables& paths);
    ~Win32Icons();

    /// Hands the services to the bridge and the resource server (before the panel is made).
    void Connect(webhost::MainBridge& bridge, webhost::ResourceContext& resources);
    /// After the panel exists: the custom icon dialogs, the quit sequence, trimming and the
    /// window's close request. `endLoop` ends the message loop.
    void Attach(webhost::PanelWindow& panel, platform::win32::Win32HostWindow& window,
                platform::WebEngine& engine, platform::TimerPort& timers,
                std::function<void()> endLoop);
    /// Runs the quit sequence (writes the cache files, then ends the loop).
    void Quit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovo::app
