#pragma once
// Helpers of the Windows program tests: a copy of tovo.exe in a folder of its own (with or
// without an engine library beside it), started as a child process, its windows found by class,
// and requests to the test engine inside it.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tovo::wintest {

std::wstring W(const std::string& utf8);
std::string U(const std::wstring& wide);

/// The whole file as bytes; empty when missing.
std::string Slurp(const std::string& path);
bool CopyTo(const char* from, const std::string& to);
/// A file of `bytes`.
bool Spit(const std::string& path, const std::string& bytes);

/// A started tovo.exe; terminated (if still running) and closed on destruction.
class Program {
public:
    /// Starts `exe` with `args` (a command-line tail), with TOVO_TEST_ENGINE_LOG = `log`.
    static std::optional<Program> Start(const std::string& exe, const std::string& args,
                                        const std::string& log);
    Program(Program&& other) noexcept;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program& operator=(Program&& other) noexcept;

    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_; }
    /// Waits for the exit; the exit code, or nothing after `ms`.
    std::optional<DWORD> WaitExit(DWORD ms) const;

private:
    Program() = default;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

/// The top-level window of `className` (and `title`, when given) owned by process `pid`; waits
/// up to `ms`.
HWND WaitForWindow(DWORD pid, const wchar_t* className, const wchar_t* title, DWORD ms);
/// Every top-level window of `className` owned by `pid`.
std::vector<HWND> WindowsOf(DWORD pid, const wchar_t* className);
/// Empty when this process can create a window; else why not. Under Wine a prefix whose desktop
/// process was started without a display has no display driver, and every window fails.
std::string WindowProblem();
/// The text of the message box `box` (its static control).
std::string MessageBoxText(HWND box);

/// Sends a request to the test engine inside process `pid` and returns its reply.
std::optional<std::string> EngineRequest(DWORD pid, const std::vector<std::string>& fields,
                                         const std::string& replyFile);

/// Waits until `predicate` holds, checking every 50 ms, up to `ms`.
template <typename P>
bool WaitFor(P predicate, DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    for (;;) {
        if (predicate()) return true;
        if (::GetTickCount64() > end) return false;
        ::Sleep(50);
    }
}

}  // namespace tovo::wintest
