#include "launch/launch_engine.h"

#include <random>
#include <utility>

#include "platform/arguments.h"
#include "launch/shortcut_names.h"
#include "platform/files.h"

namespace tovo::launch {
namespace {

constexpr std::string_view kUrlPrefix = "URL:";
// The launch failure code of a target no handler takes (its caption is tips.errNOASSOC).
constexpr int kNoHandlerCode = 31;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsAbsentValue(std::string_view text) {
    return text == "null" || text == "undefined";
}

bool HasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

}  // namespace

LaunchEngine::LaunchEngine(LaunchDeps deps) : deps_(std::move(deps)) {
    std::random_device device;
    randomState_ = (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

LaunchEngine::~LaunchEngine() {
    std::unique_lock lock(workerLock_);
    workersDone_.wait(lock, [this] { return activeWorkers_ == 0; });
}

unsigned LaunchEngine::NextRandom() {
    if (deps_.random) return deps_.random();
    std::lock_guard lock(randomLock_);
    // splitmix64
    std::uint64_t z = (randomState_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<unsigned>((z ^ (z >> 31)) >> 32);
}

std::size_t LaunchEngine::PendingRuns() const {
    std::lock_guard lock(tableLock_);
    return pending_.size();
}

bool LaunchEngine::Run(std::string_view mode, std::string_view target, std::string_view parameters,
                       std::string_view directory) {
    if (deps_.panel) deps_.panel->HideAfterRun(mode);

    // The counter wraps instead of overflowing; a number still pending is skipped.
    std::uint32_t number;
    {
        std::lock_guard lock(tableLock_);
        do {
            number = ++runCounter_;
        } while (number == 0 || pending_.count(number) != 0);
        pending_[number] = PendingRun{std::string(mode), std::string(target),
                                      std::string(parameters), std::string(directory)};
    }

    if (!target.empty() && (target[0] == '@' || target[0] == '$')) {
        RunWorker(number, true);
        return true;
    }
    if (deps_.threadRun && deps_.threadRun()) {
        bool started = StartWorker([this, number] { RunWorker(number, false); });
        if (!started) {
            std::lock_guard lock(tableLock_);
            pending_.erase(number);
        }
        return started;
    }
    RunWorker(number, true);
    return true;
}

void LaunchEngine::RunWorker(std::uint32_t runNumber, bool onUiThread) {
    PendingRun run;
    {
        std::lock_guard lock(tableLock_);
        auto it = pending_.find(runNumber);
        if (it == pending_.end()) return;
        run = std::move(it->second);
        pending_.erase(it);
    }

    std::string parameters = deps_.paths.Expand(run.parameter);
    std::string_view rawTarget = run.path;
    const bool webItem = StartsWith(rawTarget, kUrlPrefix);
    if (webItem) rawTarget.remove_prefix(kUrlPrefix.size());
    std::string target = deps_.paths.Expand(rawTarget);
    std::string folder = deps_.paths.Expand(run.directory);
    if (IsAbsentValue(parameters)) parameters.clear();

    if (webItem) {
        // The item shows as an address: only the desktop's handler of its scheme may open it.
        // Whatever else it holds (a path, a console or system command, a file or script
        // address) is never started.
        if (!IsOpenableAddress(target)) {
            ShowLaunchError(kNoHandlerCode, target);
            return;
        }
    } else if (target == "@cmd") {
        deps_.launcher.OpenTerminal(parameters);
        return;
    } else if (StartsWith(target, "$$")) {
        SystemCommand(target);
        return;
    }

    // A folder the page left out arrives as "null" / "undefined": it means no folder.
    if (IsAbsentValue(folder)) folder.clear();
    folder = WorkingFolderFor(target, std::move(folder), deps_.separator, [](const std::string& f) {
        return !HasNul(f) && sys::DirectoryExists(f);
    });

    const RunVerb verb = VerbOfMode(run.mode);
    if (verb == RunVerb::NoRun) return;
    if (verb == RunVerb::ChooseApplication) {
        ShellLaunch(verb, target, parameters, folder);
        return;
    }
    const long pid = ShellLaunch(verb, target, parameters, folder);

    if (deps_.panel) {
        if (onUiThread) {
            deps_.panel->HideAfterRun(run.mode);
        } else if (deps_.postToUiThread) {
            webhost::PanelService* panel = deps_.panel;
            deps_.postToUiThread([panel, mode = run.mode] { panel->HideAfterRun(mode); });
        }
    }
    if (pid > 0) {
        if (auto level = PriorityOfMode(run.mode)) deps_.launcher.SetPriority(pid, *level);
    }
}

long LaunchEngine::ShellLaunch(RunVerb verb, std::string_view file, std::string_view parameters,
                               std::string_view folder) {
    const platform::ShowCommand show = verb == RunVerb::Minimized ? platform::ShowCommand::Minimized
                                                                  : platform::ShowCommand::Normal;
    const std::string fileText(file);

    platform::LaunchOutcome outcome;
    if (!file.empty() && file[0] == '$') {
        // Built-in folders always open with the plain "open" verb.
        outcome = deps_.launcher.OpenShellFolder(ShellFolderOfToken(file), show);
        if (outcome.code != 0) ShowLaunchError(outcome.code, file);
        return 0;
    }
    if (file.empty() || HasNul(file)) {
        ShowLaunchError(2, file);
        return 0;
    }

    if (IsWebAddress(file)) {
        outcome = verb == RunVerb::ChooseApplication
                      ? deps_.launcher.ChooseApplication(fileText, true)
                      : deps_.launcher.OpenDefault(fileText, true, show);
    } else {
        const platform::TargetInfo info = deps_.launcher.Inspect(fileText);
        if (info.kind == platform::TargetKind::Missing) {
            outcome.code = 2;
        } else if (verb == RunVerb::ChooseApplication) {
            outcome = deps_.launcher.ChooseApplication(info.path, false);
        } else if (info.kind != platform::TargetKind::Executable &&
                   !deps_.launcher.StartsEveryTarget()) {
            outcome = deps_.launcher.OpenDefault(info.path, false, show);
        } else if (HasNul(folder) ||
                   (!folder.empty() && !sys::DirectoryExists(std::string(folder)))) {
            outcome.code = 3;
        } else {
            platform::ProcessStart start;
            start.file = info.path;
            start.parameters = std::string(parameters);
            start.arguments = platform::SplitArguments(parameters);
            start.directory = std::string(folder);
            start.show = show;
            start.elevated = verb == RunVerb::Elevated;
            outcome = deps_.launcher.StartProcess(start);
        }
    }
    if (outcome.code != 0) {
        ShowLaunchError(outcome.code, file);
        return 0;
    }
    return outcome.pid;
}

void LaunchEngine::ShowLaunchError(int code, std::string_view file) {
    std::string_view key = CaptionKeyOfCode(code);
    if (key.empty() || !deps_.notice) return;
    std::string caption = deps_.caption ? deps_.caption(key) : std::string();
    LaunchErrorLabels labels;
    for (auto [label, labelKey] :
         {std::pair{&labels.code, "tips.errCode"}, std::pair{&labels.info, "tips.errInfo"},
          std::pair{&labels.path, "tips.errPath"}}) {
        if (deps_.caption) *label = deps_.caption(labelKey);
    }
    deps_.notice(LaunchErrorText(code, caption, file, labels), platform::NoticeIcon::Error);
}

void LaunchEngine::SystemCommand(std::string_view token) {
    auto action = SystemActionOfToken(token);
    if (!action) return;
    bool done = deps_.system.Perform(*action);
    const bool executionState = *action == platform::SystemAction::KeepAwake ||
                                *action == platform::SystemAction::EndKeepAwake;
    if (!done && executionState && deps_.notice) {
        deps_.notice(deps_.caption ? deps_.caption("tips.ExecFail") : std::string(),
                     platform::NoticeIcon::None);
    }
}

void LaunchEngine::Open(std::string_view target) {
    ShellLaunch(RunVerb::Open, target, {}, {});
}

void LaunchEngine::OpenFileLocation(std::string_view target) {
    StartWorker([this, path = std::string(target)] {
        std::string expanded = deps_.paths.Expand(path);
        if (!expanded.empty() && !HasNul(expanded)) {
            platform::TargetInfo info = deps_.launcher.Inspect(expanded);
            if (info.kind != platform::TargetKind::Missing) deps_.launcher.ShowInFolder(info.path);
        }
    });
}

bool LaunchEngine::StartWorker(std::function<void()> work) {
    {
        std::lock_guard lock(workerLock_);
        ++activeWorkers_;
    }
    bool started = deps_.threads.Start([this, work = std::move(work)] {
        work();
        std::lock_guard lock(workerLock_);
        --activeWorkers_;
        workersDone_.notify_all();
    });
    if (!started) {
        std::lock_guard lock(workerLock_);
        --activeWorkers_;
    }
    return started;
}

bool LaunchEngine::CopyCompletePath(std::string_view target) {
    if (StartsWith(target, kUrlPrefix)) target.remove_prefix(kUrlPrefix.size());
    return deps_.clipboard.SetText(target);
}

void LaunchEngine::CopyText(std::string_view text) {
    if (text.empty() || IsAbsentValue(text)) return;
    if (!deps_.clipboard.SetText(text) && deps_.notice) {
        deps_.notice(deps_.caption ? deps_.caption("tips.copyFail") : std::string(),
                     platform::NoticeIcon::None);
    }
}

bool LaunchEngine::CreateDesktopShortcut(std::string_view target, std::string_view name,
                                         std::string_view parameters) {
    if (IsAbsentValue(parameters)) parameters = {};
    const bool web = StartsWith(target, kUrlPrefix);
    // A web link opens like the item does: an address the item would not open gets no link.
    if (web && !IsOpenableAddress(target.substr(kUrlPrefix.size()))) return false;
    const std::string folder = deps_.shortcuts.DesktopFolder();
    if (folder.empty()) return false;

    platform::ShortcutPlan plan;
    plan.file = ShortcutFileName(
        folder, name, deps_.shortcuts.Extension(web),
        [](const std::string& f) { return sys::FileExists(f) || sys::DirectoryExists(f); },
        [this] { return NextRandom(); });
    plan.name = std::string(name);
    plan.webLink = web;
    if (web) {
        plan.target = std::string(target.substr(kUrlPrefix.size()));
        plan.targetKind = platform::TargetKind::Document;
    } else {
        plan.target = std::string(target);
        plan.arguments = std::string(parameters);
        plan.targetKind = HasNul(target) ? platform::TargetKind::Missing
                                         : deps_.launcher.Inspect(plan.target).kind;
        plan.workingFolder =
            WorkingFolderFor(target, {}, deps_.separator, [](const std::string&) { return false; });
        if (deps_.caption) plan.description = deps_.caption("tips.lnkRemarks");
    }
    return deps_.shortcuts.Write(plan);
}

}  // namespace tovo::launch
