#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <climits>

#include "platform/process.h"

namespace tovo::sys {

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

bool ProcessRunning(unsigned long pid) {
    // kill() with 0 or a value that wraps to a negative pid_t would address a process group.
    if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace tovo::sys
