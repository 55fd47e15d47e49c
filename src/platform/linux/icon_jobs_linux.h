#pragma once
// Icon extraction in separate processes: the program itself started as
// "tovo createCacheIcon - -", which reads jobs from its standard input and answers each on its
// standard output. A helper that does not answer within the time limit is killed (and a new one
// started for the next job), so a hanging extraction never holds the panel up.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/icon_jobs.h"
#include "platform/icon_port.h"

namespace tovo::platform::linux_os {

class IconHelperPool final : public platform::IconJobRunner {
public:
    /// `program` is the executable to start; `environment` entries ("NAME=value") are added to
    /// the helpers' environment. A job taking longer than `timeoutMs` ends its helper.
    IconHelperPool(std::string program, std::vector<std::string> environment, int timeoutMs = 5000);
    ~IconHelperPool() override;

    platform::IconJobResult Run(const std::string& spec, const std::string& outPath,
                                int pixels) override;

    /// Ends the helpers waiting for work (their memory goes back to the system); the next job
    /// starts a new one.
    void EndIdleHelpers() override;

    /// Helpers started so far (for tests).
    int started() const;

private:
    struct Helper;
    std::unique_ptr<Helper> Spawn();

    std::string program_;
    std::vector<std::string> environment_;
    int timeoutMs_;
    platform::IdleHelpers<Helper> helpers_;
};

/// The helper's side: reads jobs from `in` and answers them on `out` until `in` ends. `make`
/// writes the icon of a spec at a size to a file and says whether it did.
void ServeIconJobs(int in, int out,
                   const std::function<bool(const std::string& spec, const std::string& outPath,
                                            int pixels)>& make);

}  // namespace tovo::platform::linux_os
