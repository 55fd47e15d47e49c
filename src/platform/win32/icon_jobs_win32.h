#pragma once
// Icon extraction in separate processes on Windows: the program itself started as
// "tovo.exe createCacheIcon - -" with one end of a private pipe as its standard input and output;
// it reads jobs and answers each. A helper that does not answer within the time limit is ended
// (TerminateProcess), so a hanging extraction never holds the panel up. Every helper belongs to a
// job object that ends it when the program ends.
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/icon_jobs.h"
#include "platform/icon_port.h"

namespace tovo::platform::win32 {

/// Closes the handle it holds.
struct OwnedHandle {
    HANDLE h = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE v) : h(v == INVALID_HANDLE_VALUE ? nullptr : v) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }
    void reset(HANDLE v = nullptr) {
        if (h) ::CloseHandle(h);
        h = v;
    }
    HANDLE release() {
        HANDLE v = h;
        h = nullptr;
        return v;
    }
};

/// One helper process, our end of its pipe and the event of the overlapped operations.
struct Win32IconHelper {
    OwnedHandle process;
    OwnedHandle pipe;   // our end, overlapped
    OwnedHandle event;  // for the overlapped operations
    /// Ends the helper: it sees the end of its input and leaves, or is ended.
    ~Win32IconHelper();
};

class Win32IconHelperPool final : public IconHelperPoolBase<Win32IconHelper> {
public:
    Win32IconHelperPool(std::string program, std::vector<std::string> environment,
                        int timeoutMs = 5000);
    ~Win32IconHelperPool() override;
    /// Why the last helper could not be started: the failing call and its system error, e.g.
    /// "CreateProcessW 1450"; empty while every start worked (for tests and their reports).
    std::string lastSpawnFailure() const;

private:
    std::unique_ptr<Win32IconHelper> Spawn() override;
    std::unique_ptr<Win32IconHelper> SpawnOnce();
    std::optional<char> Exchange(Win32IconHelper& helper, const std::string& job, int timeoutMs,
                                 bool& timedOut) override;

    HANDLE job_ = nullptr;
    mutable std::mutex failureLock_;
    std::string lastSpawnFailure_;
};

/// The helper's side: reads jobs from `in` and answers them on `out` until `in` ends. `make`
/// writes the icon of a spec at a size to a file and says whether it did.
void ServeIconJobs(HANDLE in, HANDLE out,
                   const std::function<bool(const std::string& spec, const std::string& outPath,
                                            int pixels)>& make);

}  // namespace tovo::platform::win32
