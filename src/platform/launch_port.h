#pragma once
// Starting things: processes, documents, folders and addresses with the desktop's handlers, shell
// folders, the terminal, process priorities and showing a file in its folder. The launch engine
// (src/launch) decides what to start and how; an adapter only carries it out.
#include <string>
#include <vector>

namespace tovo::platform {

/// What a target path names.
enum class TargetKind { Missing, Directory, Executable, Document };

struct TargetInfo {
    TargetKind kind = TargetKind::Missing;
    /// The path to start: the target itself, or the program found on the search path for a bare
    /// program name. Empty when missing.
    std::string path;
};

enum class ShowCommand { Normal, Minimized };

/// The folders behind the "$" targets.
enum class ShellFolder {
    Desktop,
    Computer,
    RecycleBin,
    ControlPanel,
    NetworkConnections,
    Network,
    Printers,
    Startup,
    CommonStartup,
};

/// Priority levels 1..5 of the "|pc-" mode words.
enum class PriorityLevel { AboveNormal = 1, High = 2, RealTime = 3, BelowNormal = 4, Idle = 5 };

/// One program to start.
struct ProcessStart {
    std::string file;        ///< program path (from TargetInfo::path)
    std::string parameters;  ///< the parameter text as given (Windows passes this on)
    std::vector<std::string>
        arguments;          ///< the same text split into arguments (POSIX passes these)
    std::string directory;  ///< working folder; empty = the adapter's default
    ShowCommand show = ShowCommand::Normal;
    bool elevated = false;  ///< ask for administrator rights
};

/// Result of a start. `code` uses the Windows shell's numbers on every platform: 0 started,
/// 2 file not found, 3 path not found, 5 access denied, 8 out of memory, 31 no handler; any other
/// number is a failure without a caption.
struct LaunchOutcome {
    int code = 0;
    long pid = 0;  ///< process id when one is known, else 0
};

class Launcher {
public:
    virtual ~Launcher() = default;

    /// What `target` (an absolute path or a bare program name) names. Missing when it names nothing
    /// or holds a NUL byte.
    virtual TargetInfo Inspect(const std::string& target) const = 0;

    /// Starts a program detached from this process. Returns its pid, or the failure code.
    virtual LaunchOutcome StartProcess(const ProcessStart& start) = 0;

    /// True when StartProcess takes every existing target, not only programs: documents, shell
    /// links, scripts and folders get the verb, parameters and working folder too (the Windows
    /// shell). False: they go to OpenDefault, which takes none of them.
    virtual bool StartsEveryTarget() const { return false; }

    /// Opens a document, folder (`isAddress` false: a path) or web address (`isAddress` true) with
    /// the desktop's default handler. Returns the failure code (31 when no handler exists).
    virtual LaunchOutcome OpenDefault(const std::string& target, bool isAddress,
                                      ShowCommand show) = 0;

    /// Opens one of the shell folders in the file manager (or the matching settings program).
    virtual LaunchOutcome OpenShellFolder(ShellFolder folder, ShowCommand show) = 0;

    /// Shows the desktop's "open with" chooser for the target and starts what the user picks.
    /// Returns at once; code 0 when the chooser could be offered.
    virtual LaunchOutcome ChooseApplication(const std::string& target, bool isAddress) = 0;

    /// Opens the user's terminal running `commandLine` in the user's shell, staying open
    /// afterwards (an empty text opens just the shell). False when no terminal could be started.
    virtual bool OpenTerminal(const std::string& commandLine) = 0;

    /// Gives process `pid` the priority of `level`. False when not permitted or the process is
    /// gone.
    virtual bool SetPriority(long pid, PriorityLevel level) = 0;

    /// Shows the existing file or folder `path` selected in its folder in the file manager.
    /// False when nothing could be shown.
    virtual bool ShowInFolder(const std::string& path) = 0;
};

}  // namespace tovo::platform
