#pragma once
// Starting things on Windows: the shell's ShellExecuteEx for programs, documents, folders,
// addresses and shell folders (with its error numbers), "runas" for elevation, a console for
// command lines, priority classes, and the built-in system commands.
#include <windows.h>

#include <string>

#include "platform/launch_port.h"
#include "platform/system_port.h"

namespace tovo::platform::win32 {

/// One ShellExecuteEx call as the launcher makes it.
struct ShellRequest {
    std::wstring verb;  ///< empty: the file's default verb
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    int show = SW_SHOWDEFAULT;
    int folderCsidl = -1;  ///< >= 0: open this shell folder instead of `file`
};

/// Carries out `request`. Returns the started process's id, or the shell's error number.
LaunchOutcome ShellExecuteRequest(const ShellRequest& request);

class Win32Launcher final : public Launcher {
public:
    TargetInfo Inspect(const std::string& target) const override;
    LaunchOutcome StartProcess(const ProcessStart& start) override;
    LaunchOutcome OpenDefault(const std::string& target, bool isAddress, ShowCommand show) override;
    LaunchOutcome OpenShellFolder(ShellFolder folder, ShowCommand show) override;
    LaunchOutcome ChooseApplication(const std::string& target, bool isAddress) override;
    /// "cmd /k" + the command line in a new console window.
    bool OpenTerminal(const std::string& commandLine) override;
    bool SetPriority(long pid, PriorityLevel level) override;
    bool ShowInFolder(const std::string& path) override;
};

/// The CSIDL of a shell folder.
int CsidlOf(ShellFolder folder);

class Win32SystemControl final : public SystemControl {
public:
    bool Perform(SystemAction action) override;
};

}  // namespace tovo::platform::win32
