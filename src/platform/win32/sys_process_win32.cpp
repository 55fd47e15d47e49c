#include <windows.h>

#include "platform/process.h"

namespace tovo::sys {

unsigned long CurrentProcessId() {
    return ::GetCurrentProcessId();
}

bool ProcessRunning(unsigned long pid) {
    if (pid == 0 || pid > 0xFFFFFFFFul) return false;
    HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    ::CloseHandle(h);
    return running;
}

}  // namespace tovo::sys
