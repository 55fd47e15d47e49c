#include "platform/linux/icon_jobs_linux.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/icon_jobs.h"
#include "platform/linux/gobject_ptr_linux.h"

extern char** environ;

namespace tovo::platform::linux_os {
namespace {

bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

long long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

IconHelper::~IconHelper() {
    socket.reset();  // the helper sees the end of its input and leaves
    if (pid > 0) {
        // A helper that does not leave at once is ended.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            usleep(2000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

IconHelperPool::IconHelperPool(std::string program, std::vector<std::string> environment,
                               int timeoutMs)
    : IconHelperPoolBase(std::move(program), std::move(environment), timeoutMs) {}

IconHelperPool::~IconHelperPool() = default;

std::unique_ptr<IconHelper> IconHelperPool::Spawn() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
    UniqueFd parent(fds[0]), child(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, child.get(), 1);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    for (const std::string& extra : environment()) env.push_back(extra);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = program(), a1 = "createCacheIcon", a2 = platform::kIconJobsArgument,
                a3 = platform::kIconJobsArgument;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program().c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return nullptr;
    auto helper = std::make_unique<IconHelper>();
    helper->pid = pid;
    helper->socket = std::move(parent);
    return helper;
}

std::optional<char> IconHelperPool::Exchange(IconHelper& helper, const std::string& job,
                                             int timeoutMs, bool& timedOut) {
    if (!SendAll(helper.socket.get(), job)) return std::nullopt;
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        long long left = deadline - NowMs();
        if (left <= 0) {
            kill(helper.pid, SIGKILL);  // never waited for
            timedOut = true;
            return std::nullopt;
        }
        pollfd p{helper.socket.get(), POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        char answer = 0;
        ssize_t got = recv(helper.socket.get(), &answer, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return std::nullopt;
        return answer;
    }
}

void ServeIconJobs(int in, int out,
                   const std::function<bool(const std::string&, const std::string&, int)>& make) {
    platform::IconJobReader reader;
    char chunk[4096];
    for (;;) {
        while (std::optional<platform::IconJob> job = reader.Next()) {
            const char answer = platform::IconJobAnswer(make(job->spec, job->outPath, job->pixels));
            if (write(out, &answer, 1) != 1) return;
        }
        if (reader.Overflowing()) return;
        ssize_t n = read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        reader.Append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace tovo::platform::linux_os
