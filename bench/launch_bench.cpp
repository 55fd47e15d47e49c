// Launch latency: from the run request ("listIcon" "RUN", ThreadRun off) to the target process
// running its first statement, against a plain posix_spawn of the same target as the reference.
// The target is /bin/sh writing one byte into a FIFO; the clock stops when that byte arrives.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launch/launch_engine.h"
#include "launch/path_vars.h"
#include "platform/linux/clipboard_linux.h"
#include "platform/linux/shortcuts_linux.h"
#include "platform/linux/launch_linux.h"
#include "platform/linux/worker_threads_linux.h"
#include "platform/linux/system_linux.h"
#include "platform/linux/system_facts_linux.h"

extern char** environ;

namespace {

using namespace tovo;

// A FIFO held open for reading (non-blocking) for the whole benchmark.
class Fifo {
public:
    Fifo() {
        char dirTemplate[] = "/tmp/tovo-launch-bench-XXXXXX";
        dir_ = mkdtemp(dirTemplate) ? dirTemplate : "";
        path_ = dir_ + "/fifo";
        mkfifo(path_.c_str(), 0600);
        fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // A writer of our own keeps the FIFO from reporting end-of-file between runs.
        keep_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Fifo() {
        close(keep_);
        close(fd_);
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_; }
    // Waits (up to 5 s) for one byte.
    bool WaitByte() const {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return false;
        char c;
        return read(fd_, &c, 1) == 1;
    }

private:
    std::string dir_;
    std::string path_;
    int fd_ = -1;
    int keep_ = -1;
};

double Percentile95(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0.0 : s[std::min(s.size() - 1, (s.size() * 95) / 100)];
}

void BM_PlainPosixSpawn(benchmark::State& state) {
    Fifo fifo;
    const std::string script = "printf x > " + fifo.path();
    for (auto _ : state) {
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) !=
                0 ||
            !fifo.WaitByte()) {
            state.SkipWithError("start failed");
            break;
        }
        state.PauseTiming();
        waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
}

void BM_RunRequestToProcessRunning(benchmark::State& state) {
    Fifo fifo;
    platform::linux_os::LinuxSystemFacts facts;
    launch::PathVariables paths(facts, fifo.dir());
    platform::linux_os::LinuxLauncher launcher;
    platform::linux_os::LinuxSystemControl system;
    platform::linux_os::GtkClipboardPort clipboard;
    platform::linux_os::LinuxShortcutWriter shortcuts(fifo.dir());
    platform::linux_os::PosixWorkerThreads threads;
    launch::LaunchDeps deps(launcher, system, clipboard, shortcuts, threads, paths);
    deps.threadRun = [] { return false; };
    bool failed = false;
    deps.notice = [&failed](const std::string&, platform::NoticeIcon) { failed = true; };
    launch::LaunchEngine engine(std::move(deps));
    const std::string params = "-c 'printf x > " + fifo.path() + "'";
    for (auto _ : state) {
        engine.Run("null|noHide", "/bin/sh", params, "");
        if (failed || !fifo.WaitByte()) {
            state.SkipWithError("start failed");
            break;
        }
        state.PauseTiming();
        while (g_main_context_iteration(nullptr, FALSE)) {  // reaps the ended children
        }
        state.ResumeTiming();
    }
    usleep(50000);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

BENCHMARK(BM_PlainPosixSpawn)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", Percentile95);
BENCHMARK(BM_RunRequestToProcessRunning)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", Percentile95);

}  // namespace
