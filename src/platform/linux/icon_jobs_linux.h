#pragma once
// Icon extraction in separate processes: the program itself started as
// "tovo createCacheIcon - -", which reads jobs from its standard input and answers each on its
// standard output. A helper that does not answer within the time limit is killed (and a new one
// started for the next job), so a hanging extraction never holds the panel up.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/icon_jobs.h"
#include "platform/icon_port.h"
#include "platform/linux/gobject_ptr_linux.h"

namespace tovo::platform::linux_os {

/// One helper process and our end of its socket.
struct IconHelper {
    pid_t pid = -1;
    UniqueFd socket;
    /// Ends the helper: it sees the end of its input and leaves, or is killed.
    ~IconHelper();
};

class IconHelperPool final : public platform::IconHelperPoolBase<IconHelper> {
public:
    IconHelperPool(std::string program, std::vector<std::string> environment, int timeoutMs = 5000);
    ~IconHelperPool() override;

private:
    std::unique_ptr<IconHelper> Spawn() override;
    std::optional<char> Exchange(IconHelper& helper, const std::string& job, int timeoutMs,
                                 bool& timedOut) override;
};

/// The helper's side: reads jobs from `in` and answers them on `out` until `in` ends. `make`
/// writes the icon of a spec at a size to a file and says whether it did.
void ServeIconJobs(int in, int out,
                   const std::function<bool(const std::string& spec, const std::string& outPath,
                                            int pixels)>& make);

}  // namespace tovo::platform::linux_os
