#pragma once
// The wire protocol between the program and its icon extraction helpers (the program started as
// "createCacheIcon - -"), spoken by the helper pools and the helpers of both systems: a job is the
// icon size in decimal, the icon source and the output path, each ending in a zero byte; the
// answer is one byte, 'Y' (written) or 'N'.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/icon_port.h"

namespace tovo::platform {

/// The two arguments after "createCacheIcon" that make the program serve jobs on its standard
/// input and output.
inline constexpr const char* kIconJobsArgument = "-";
/// The longest source or output path a job carries.
inline constexpr std::size_t kMaxIconJobField = 64 * 1024;

/// The bytes of one job; nothing when a path is longer than kMaxIconJobField or holds a zero byte
/// (such a job is never sent).
inline std::optional<std::string> EncodeIconJob(const std::string& spec, const std::string& outPath,
                                                int pixels) {
    if (spec.size() > kMaxIconJobField || outPath.size() > kMaxIconJobField ||
        spec.find('\0') != std::string::npos || outPath.find('\0') != std::string::npos)
        return std::nullopt;
    std::string job = std::to_string(pixels);
    job += '\0';
    job += spec;
    job += '\0';
    job += outPath;
    job += '\0';
    return job;
}

/// The answer byte of a job.
inline char IconJobAnswer(bool written) {
    return written ? 'Y' : 'N';
}
/// What an answer byte reports.
inline IconJobResult IconJobResultOf(char answer) {
    return answer == 'Y' ? IconJobResult::Written : IconJobResult::Failed;
}

/// One job as the helper reads it; a size outside 1..1024 is read as 48.
struct IconJob {
    int pixels = 48;
    std::string spec;
    std::string outPath;
};

/// The helper's side: jobs from the bytes read so far.
class IconJobReader {
public:
    void Append(const char* bytes, std::size_t count) { buffer_.append(bytes, count); }
    /// The next complete job, or nothing until more bytes arrive.
    std::optional<IconJob> Next() {
        std::string fields[3];
        std::size_t start = 0;
        for (std::string& field : fields) {
            const std::size_t end = buffer_.find('\0', start);
            if (end == std::string::npos) return std::nullopt;
            field = buffer_.substr(start, end - start);
            start = end + 1;
        }
        buffer_.erase(0, start);
        IconJob job;
        job.pixels = std::atoi(fields[0].c_str());
        if (job.pixels <= 0 || job.pixels > 1024) job.pixels = 48;
        job.spec = std::move(fields[1]);
        job.outPath = std::move(fields[2]);
        return job;
    }
    /// True when the bytes waiting can no longer become a job: the helper stops reading.
    bool Overflowing() const { return buffer_.size() > 3 * kMaxIconJobField + 16; }

private:
    std::string buffer_;
};

/// The helper processes of a pool: one is taken for each job and given back once it answered, so
/// a running helper serves the next job; the idle ones can be ended. Safe from any thread.
template <class Helper>
class IdleHelpers {
public:
    /// An idle helper, or the one `spawn()` starts; null when none can be started.
    template <class Spawn>
    std::unique_ptr<Helper> Take(Spawn&& spawn) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<Helper> helper = std::move(idle_.back());
                idle_.pop_back();
                return helper;
            }
        }
        std::unique_ptr<Helper> helper = spawn();
        if (helper) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++started_;
        }
        return helper;
    }
    /// A helper that answered its job waits for the next one.
    void GiveBack(std::unique_ptr<Helper> helper) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(helper));
    }
    /// Ends the waiting helpers (destroyed outside the lock: each sees its input end and leaves).
    void EndIdle() {
        std::vector<std::unique_ptr<Helper>> ending;
        std::lock_guard<std::mutex> lock(mutex_);
        ending.swap(idle_);
    }
    /// Helpers started so far.
    int started() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Helper>> idle_;
    int started_ = 0;
};

/// A pool of helper processes that run icon jobs: the job's bytes, the taking and giving back of
/// helpers and the time limit are the same on every system; a system starts a helper (Spawn) and
/// trades one job for its answer (Exchange).
template <class Helper>
class IconHelperPoolBase : public IconJobRunner {
public:
    IconJobResult Run(const std::string& spec, const std::string& outPath, int pixels) final {
        const std::optional<std::string> job = EncodeIconJob(spec, outPath, pixels);
        if (!job) return IconJobResult::Failed;
        std::unique_ptr<Helper> helper = helpers_.Take([this] { return Spawn(); });
        if (!helper) return IconJobResult::Failed;
        bool timedOut = false;
        const std::optional<char> answer = Exchange(*helper, *job, timeoutMs_, timedOut);
        if (timedOut) return IconJobResult::TimedOut;
        if (!answer) return IconJobResult::Failed;  // the helper died
        helpers_.GiveBack(std::move(helper));
        return IconJobResultOf(*answer);
    }
    /// Ends the helpers waiting for work (their memory goes back to the system); the next job
    /// starts a new one.
    void EndIdleHelpers() override { helpers_.EndIdle(); }
    /// Helpers started so far (for tests).
    int started() const { return helpers_.started(); }

protected:
    /// `program` is the executable to start; `environment` entries ("NAME=value") are added to
    /// the helpers' environment. A job taking longer than `timeoutMs` ends its helper.
    IconHelperPoolBase(std::string program, std::vector<std::string> environment, int timeoutMs)
        : program_(std::move(program)),
          environment_(std::move(environment)),
          timeoutMs_(timeoutMs) {}

    /// A new helper running "createCacheIcon - -", or null when none could be started.
    virtual std::unique_ptr<Helper> Spawn() = 0;
    /// Sends `job` to the helper and reads its answer byte within `timeoutMs`: the byte, or
    /// nothing when the helper failed. A helper too slow is ended at once (the file it may still
    /// write is not trusted either) and `timedOut` set.
    virtual std::optional<char> Exchange(Helper& helper, const std::string& job, int timeoutMs,
                                         bool& timedOut) = 0;

    const std::string& program() const { return program_; }
    const std::vector<std::string>& environment() const { return environment_; }
    /// Ends the idle helpers before a system resource they depend on goes.
    IdleHelpers<Helper>& helpers() { return helpers_; }

private:
    std::string program_;
    std::vector<std::string> environment_;
    int timeoutMs_;
    IdleHelpers<Helper> helpers_;
};

}  // namespace tovo::platform
