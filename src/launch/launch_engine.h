#pragma once
// The launch engine: the run request of the panel ("listIcon" "RUN") with its pending-run table
// and worker threads, the shell launch, the built-in targets and system commands, desktop
// shortcuts, showing a file in its folder and the two clipboard requests.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "launch/launch_rules.h"
#include "platform/clipboard_port.h"
#include "platform/launch_port.h"
#include "platform/shortcut_port.h"
#include "platform/system_port.h"
#include "platform/window_port.h"
#include "platform/worker_threads.h"
#include "webhost/bridge_services.h"

namespace tovo::launch {

/// Everything the engine works with. The references must outlive the engine.
struct LaunchDeps {
    LaunchDeps(platform::Launcher& launcherPort, platform::SystemControl& systemPort,
               platform::Clipboard& clipboardPort, platform::ShortcutWriter& shortcutPort,
               platform::WorkerThreads& threadPort, const webhost::PathService& pathService)
        : launcher(launcherPort),
          system(systemPort),
          clipboard(clipboardPort),
          shortcuts(shortcutPort),
          threads(threadPort),
          paths(pathService) {}

    platform::Launcher& launcher;
    platform::SystemControl& system;
    platform::Clipboard& clipboard;
    platform::ShortcutWriter& shortcuts;
    platform::WorkerThreads& threads;
    const webhost::PathService& paths;
    /// The hide-after-run rule; may be null. Called on the UI thread only.
    webhost::PanelService* panel = nullptr;
    /// The `ThreadRun` setting, read at each request (1 = start items on worker threads).
    std::function<bool()> threadRun;
    /// Caption of a language key ("tips.errFNF"), with "{name}" already replaced.
    std::function<std::string(std::string_view key)> caption;
    /// A modal, top-most message box; blocks the calling thread until dismissed. Called on the UI
    /// thread and on worker threads.
    std::function<void(const std::string& text, platform::NoticeIcon icon)> notice;
    /// Runs a task later on the UI thread (used by workers for the second hide-after-run). When
    /// empty, workers skip that call.
    std::function<void(std::function<void()>)> postToUiThread;
    /// Uniform 32-bit random numbers for colliding shortcut names; empty = a seeded generator.
    std::function<unsigned()> random;
    /// The path separator ('/' on Linux, '\\' on Windows).
    char separator = '/';
};

class LaunchEngine final : public webhost::LaunchService {
public:
    explicit LaunchEngine(LaunchDeps deps);
    /// Waits for running workers to finish (a worker showing an error box finishes when the box
    /// is dismissed).
    ~LaunchEngine() override;
    LaunchEngine(const LaunchEngine&) = delete;
    LaunchEngine& operator=(const LaunchEngine&) = delete;

    /// The run request: hides the panel by the mode's rule, stores the request and runs it at
    /// once ("@" and "$" targets, or `ThreadRun` off) or on a new worker thread. Returns false
    /// only when that thread could not be created (the request is then dropped).
    bool Run(std::string_view mode, std::string_view target, std::string_view parameters,
             std::string_view directory) override;

    /// "cmd" "open": the target as given (file, folder, "$" token or web address), normal start.
    void Open(std::string_view target) override;

    /// Shows the target selected in its folder, on a worker thread; a missing target does nothing.
    void OpenFileLocation(std::string_view target) override;

    /// Copies the target without a leading "URL:". False when the clipboard could not be set.
    bool CopyCompletePath(std::string_view target) override;

    /// Copies the text unless it is empty, "null" or "undefined"; a failure shows the
    /// "tips.copyFail" caption.
    void CopyText(std::string_view text) override;

    /// Writes a shortcut of the item to the desktop. False when nothing was written (also for a
    /// web item whose address Run would not open).
    bool CreateDesktopShortcut(std::string_view target, std::string_view name,
                               std::string_view parameters) override;

    /// Carries out stored request `runNumber` (removing it from the table). Does nothing for a
    /// number that is not stored.
    void RunWorker(std::uint32_t runNumber, bool onUiThread);

    /// Starts `file` (a path, web address or "$" token). Shows the launch error box on failure.
    /// Returns the new process id, or 0 when nothing was started or the id is unknown.
    long ShellLaunch(RunVerb verb, std::string_view file, std::string_view parameters,
                     std::string_view folder);

    /// Carries out a "$$" token; unknown tokens do nothing. A keep-awake request that fails shows
    /// the `tips.ExecFail` box.
    void SystemCommand(std::string_view token);

    /// Number of requests stored and not yet picked up by a worker.
    std::size_t PendingRuns() const;

private:
    struct PendingRun {
        std::string mode;
        std::string path;
        std::string parameter;
        std::string directory;
    };

    void ShowLaunchError(int code, std::string_view file);
    /// Runs `work` on a worker thread counted for the destructor's wait. Returns false when the
    /// thread could not be started (nothing runs then).
    bool StartWorker(std::function<void()> work);
    unsigned NextRandom();

    LaunchDeps deps_;
    std::uint32_t runCounter_ = 0;  // UI thread only
    mutable std::mutex tableLock_;
    std::map<std::uint32_t, PendingRun> pending_;
    std::mutex workerLock_;
    std::condition_variable workersDone_;
    int activeWorkers_ = 0;
    std::mutex randomLock_;
    std::uint64_t randomState_;
};

}  // namespace tovo::launch
