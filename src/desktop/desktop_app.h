#pragma once
// The desktop program, composed once for every system: the configuration and its effects, the
// item database, the icon cache and its extraction jobs, the launcher panel with its bridge and
// visibility rules, item execution, hotkeys and key capture, the tray icon and its menu, the mouse
// triggers, the settings window, drop import, the requests of a second start, the watch on the
// data folder and the quit sequence. Each part is built in dependency order from the ports of one
// system; an entry point makes the adapters, hands them over and runs the loop.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/drop_data.h"
#include "import/installed_apps.h"
#include "platform/autostart_port.h"
#include "platform/clipboard_port.h"
#include "platform/file_watch_port.h"
#include "platform/hotkey_port.h"
#include "platform/icon_port.h"
#include "platform/instance_channel.h"
#include "platform/launch_port.h"
#include "platform/mouse_port.h"
#include "platform/panel_events.h"
#include "platform/popup_menu_port.h"
#include "platform/process_port.h"
#include "platform/screen_port.h"
#include "platform/shortcut_port.h"
#include "platform/system_port.h"
#include "platform/timer_port.h"
#include "platform/tray_port.h"
#include "platform/web_engine.h"
#include "platform/window_port.h"
#include "platform/worker_threads.h"

namespace tovo::shell {
struct AppState;
}
namespace tovo::launch {
class PathVariables;
}

namespace tovo::desktop {

/// The adapters of one system. Every reference must outlive the DesktopApp.
struct DesktopPorts {
    platform::HostWindow& panelWindow;
    platform::PanelEventsPort& panelEvents;
    platform::WebEngine& engine;
    platform::TimerPort& timers;
    platform::ScreenPort& screen;
    /// The global hotkeys; null where the desktop offers none.
    platform::HotkeyPort* hotkeys = nullptr;
    platform::NotifierPort& notifier;
    platform::TrayPort& tray;
    platform::PopupMenuPort& menus;
    platform::MouseTriggerPort& mouse;
    platform::Launcher& launcher;
    platform::SystemControl& systemControl;
    platform::Clipboard& clipboard;
    platform::ShortcutWriter& shortcuts;
    platform::WorkerThreads& workers;
    platform::AutoStartPort& autoStart;
    platform::IconDialogs& iconDialogs;
    std::shared_ptr<platform::IconJobRunner> iconJobs;
    platform::ProcessPort& process;
    /// Watches the data folder for other programs' changes; null where there is none (the items
    /// and settings are then taken up at the next start only).
    platform::FileWatchPort* fileWatch = nullptr;

    /// Runs a task on the UI thread after the event being handled, even when called there
    /// (callable from any thread).
    std::function<void(std::function<void()>)> postToUi{};
    /// Ends the program's loop.
    std::function<void()> endLoop{};
    /// Makes the settings window's native window (hidden); nothing when it cannot be made.
    std::function<std::unique_ptr<platform::HostWindow>()> makeSettingsWindow{};
    /// A message box for item execution, called on the UI thread and on worker threads.
    std::function<void(const std::string& text, platform::NoticeIcon icon)> runNotice{};
    /// The folder separator of paths ('/' or '\\').
    char separator = '/';
    /// Whether the system can draw a font family; may be empty (the page keeps its list).
    std::function<bool(std::string_view family)> fontUsable{};
    /// The user's message locale, for the names of dropped desktop entries.
    std::string locale{};
    /// The file of an icon theme name, for dropped desktop entries; may be empty.
    std::function<std::string(const std::string& name)> themeIconFile{};
    /// Where the desktop lists its applications, for "Add my applications"; without folders or
    /// start menu shortcuts the page is told that they cannot be listed.
    import::InstalledAppsQuery installedApps{};
    /// The period of the timed backups in ms; 0 for the usual ten minutes (the end-to-end tests
    /// shorten it).
    unsigned backupIntervalMs = 0;
    /// Progress lines for the end-to-end tests and benchmarks; empty when not traced.
    std::function<void(const std::string& line)> trace{};
};

class DesktopApp {
public:
    /// Builds the desktop, removes the temporary files that killed saves left behind, creates the
    /// panel (which loads and applies the settings) and, with `showAtStart`, shows it. Returns
    /// nothing when the panel cannot be created: `exitCode` is then the process's exit code
    /// (1 when the web engine is missing, after its box; 0 when the view failed, after its box).
    static std::unique_ptr<DesktopApp> Create(DesktopPorts ports, shell::AppState& app,
                                              const launch::PathVariables& paths, bool showAtStart,
                                              int* exitCode);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    /// The answer to one request of a second start or the command line: an import request adds
    /// the files (empty answer); anything else as desktop/panel_requests.h describes.
    std::string AnswerRequest(const std::string& text);
    /// The same for every request, with the search questions of "--query" too: those are answered
    /// by the launcher page, so `reply` is called later (within a few seconds, an error at worst).
    void AnswerRequestLater(const std::string& text, platform::InstanceChannel::Reply reply);
    /// Adds dropped entries to the shown group. Returns the number of items added.
    std::size_t Import(const std::vector<import::DroppedEntry>& entries);
    /// Runs the quit sequence (writes the cache files, then ends the loop).
    void Quit();
    /// The launcher page's view.
    platform::WebView& view();
    /// A host message of the chosen language ("tips.exitBtn"), "{name}" replaced by the product
    /// name; follows the language setting as it changes. Call on the UI thread.
    std::string Caption(std::string_view key) const;

private:
    struct Parts;
    explicit DesktopApp(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> p_;
};

}  // namespace tovo::desktop
