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

/// The program a bare name ("notepad", "winword.exe") starts, looked up as the shell does: with
/// each extension of PATHEXT when the name has none, on the search path (the program's folder,
/// the system folders, the current folder, PATH), then under the App Paths key of the user and of
/// the machine. Empty when none is found.
std::wstring ResolveBareName(const std::wstring& name);

class Win32Launcher final : public Launcher {
public:
    /// Programs, documents, folders, and shell namespace paths ("::{CLSID}", "shell:startup"),
    /// which are handed to the shell as they are.
    TargetInfo Inspect(const std::string& target) const override;
    /// ShellExecuteEx with the verb, parameters and working folder, for every kind of target.
    LaunchOutcome StartProcess(const ProcessStart& start) override;
    bool StartsEveryTarget() const override { return true; }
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
