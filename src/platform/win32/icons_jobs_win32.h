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
#include <string>
#include <vector>

#include "platform/icon_jobs.h"
#include "platform/icon_port.h"

namespace tovo::platform::win32 {

class Win32IconHelperPool final : public IconJobRunner {
public:
    /// `program` is the executable to start; `environment` entries ("NAME=value") are added to
    /// the helpers' environment. A job taking longer than `timeoutMs` ends its helper.
    Win32IconHelperPool(std::string program, std::vector<std::string> environment,
                        int timeoutMs = 5000);
    ~Win32IconHelperPool() override;
    Win32IconHelperPool(const Win32IconHelperPool&) = delete;
    Win32IconHelperPool& operator=(const Win32IconHelperPool&) = delete;

    IconJobResult Run(const std::string& spec, const std::string& outPath, int pixels) override;

    /// Ends the helpers waiting for work; the next job starts a new one.
    void EndIdleHelpers() override;
    /// Helpers started so far (for tests).
    int started() const;
    /// Why the last helper could not be started: the failing call and its system error, e.g.
    /// "CreateProcessW 1450"; empty while every start worked (for tests and their reports).
    std::string lastSpawnFailure() const;

private:
    struct Helper;
    std::unique_ptr<Helper> Spawn();

    std::string program_;
    std::vector<std::string> environment_;
    int timeoutMs_;
    HANDLE job_ = nullptr;
    IdleHelpers<Helper> helpers_;
    mutable std::mutex failureLock_;
    std::string lastSpawnFailure_;
};

/// The helper's side: reads jobs from `in` and answers them on `out` until `in` ends. `make`
/// writes the icon of a spec at a size to a file and says whether it did.
void ServeIconJobs(HANDLE in, HANDLE out,
                   const std::function<bool(const std::string& spec, const std::string& outPath,
                                            int pixels)>& make);

}  // namespace tovo::platform::win32
