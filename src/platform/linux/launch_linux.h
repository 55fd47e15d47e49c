#pragma once
// Launcher for Linux desktops: programs through posix_spawn (never a shell), documents, folders
// and addresses through GIO's default handlers, elevation through pkexec, the GTK application
// chooser, the user's terminal, nice values and the file manager's ShowItems service.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/launch_port.h"
#include "platform/linux/gobject_ptr_linux.h"

namespace tovo::platform::linux_os {

struct LauncherOptions {
    /// D-Bus address of the session bus for the file manager service; empty = the session bus.
    std::string sessionBusAddress;
    /// Runs a task on the toolkit's thread (the chooser dialog); empty = the default GLib main
    /// context.
    std::function<void(std::function<void()>)> postToUiThread;
};

/// Nice value of a priority level: above normal -5, high -10, real-time -20, below normal 5,
/// idle 19.
int NiceValue(platform::PriorityLevel level);

class LinuxLauncher final : public platform::Launcher {
public:
    explicit LinuxLauncher(LauncherOptions options = {});

    /// Executable means a file with execute permission that starts like a program (ELF or "#!"),
    /// so documents on file systems that mark every file executable still open as documents.
    platform::TargetInfo Inspect(const std::string& target) const override;
    /// "mini": the first window the process shows within a few seconds is minimised
    /// (MinimizeFirstWindow; not for elevated starts). The child gets its own session, standard
    /// input from /dev/null and default signal handling.
    platform::LaunchOutcome StartProcess(const platform::ProcessStart& start) override;
    /// GIO has no way to ask for a minimised window: `show` is not used. A desktop entry
    /// (".desktop") starts its program, or opens its "URL" for a link entry.
    platform::LaunchOutcome OpenDefault(const std::string& target, bool isAddress,
                                        platform::ShowCommand show) override;
    platform::LaunchOutcome OpenShellFolder(platform::ShellFolder folder,
                                            platform::ShowCommand show) override;
    platform::LaunchOutcome ChooseApplication(const std::string& target, bool isAddress) override;
    /// `$TERMINAL`, then x-terminal-emulator, then a list of common terminals; the command runs
    /// in `$SHELL` (or /bin/sh), which stays open afterwards.
    bool OpenTerminal(const std::string& commandLine) override;
    /// Nice values of the level; real-time takes the lowest value the process may set.
    bool SetPriority(long pid, platform::PriorityLevel level) override;
    /// org.freedesktop.FileManager1.ShowItems; without that service, opens the parent folder.
    bool ShowInFolder(const std::string& path) override;

    /// Code of the launch error table for an errno value.
    static int CodeForErrno(int error);
    /// The program path for a bare name found on PATH; empty when there is none.
    static std::string FindOnPath(const std::string& name);

private:
    platform::LaunchOutcome Spawn(const std::string& file, const std::vector<std::string>& argv,
                                  const std::string& directory);
    GDBusConnection* SessionBus();

    LauncherOptions options_;
    std::mutex busLock_;
    platform::linux_os::GObjectPtr<GDBusConnection> bus_;
};

}  // namespace tovo::platform::linux_os
