#include "platform/win32/icon_jobs_win32.h"

#include <atomic>
#include <cstdlib>

#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

// Handles made inheritable for one start live only while that start runs: starts take turns so
// no helper inherits another helper's pipe (which would keep that pipe open after its owner has
// closed its end).
std::mutex& SpawnMutex() {
    static std::mutex m;
    return m;
}

std::wstring Quote(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

// The current environment with `extra` entries ("NAME=value") set, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* env = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) entries.emplace_back(p);
        ::FreeEnvironmentStringsW(env);
    }
    for (const std::string& e : extra) {
        std::wstring w = sys::Wide(e);
        const size_t eq = w.find(L'=', 1);
        if (eq == std::wstring::npos) continue;
        const std::wstring name = w.substr(0, eq + 1);
        std::erase_if(entries, [&](const std::wstring& x) {
            return x.size() >= name.size() &&
                   ::CompareStringOrdinal(x.c_str(), static_cast<int>(name.size()), name.c_str(),
                                          static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
        });
        entries.push_back(std::move(w));
    }
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// Waits for an overlapped operation on `pipe` until `deadline`; ends it when the time is up.
// Returns the bytes moved, or -1 when it failed, -2 when it timed out.
long Finish(HANDLE pipe, OVERLAPPED& ov, BOOL started, HANDLE process, ULONGLONG deadline) {
    DWORD moved = 0;
    if (started) return ::GetOverlappedResult(pipe, &ov, &moved, FALSE) ? long(moved) : -1;
    if (::GetLastError() != ERROR_IO_PENDING) return -1;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        HANDLE waits[2] = {ov.hEvent, process};
        const DWORD r = ::WaitForMultipleObjects(2, waits, FALSE, left);
        if (r == WAIT_OBJECT_0)
            return ::GetOverlappedResult(pipe, &ov, &moved, FALSE) ? long(moved) : -1;
        if (r == WAIT_OBJECT_0 + 1) {
            // The helper ended: what it wrote before is still in the pipe.
            if (::WaitForSingleObject(ov.hEvent, 50) == WAIT_OBJECT_0)
                return ::GetOverlappedResult(pipe, &ov, &moved, FALSE) ? long(moved) : -1;
        }
        // Ended, timed out or failed: the operation must be over before `ov` goes away.
        ::CancelIoEx(pipe, &ov);
        ::GetOverlappedResult(pipe, &ov, &moved, TRUE);
        return r == WAIT_TIMEOUT ? -2 : -1;
    }
}

}  // namespace

Win32IconHelper::~Win32IconHelper() {
    pipe.reset();  // the helper sees the end of its input and leaves
    if (process.h && ::WaitForSingleObject(process.h, 100) != WAIT_OBJECT_0)
        ::TerminateProcess(process.h, 1);
}

Win32IconHelperPool::Win32IconHelperPool(std::string program, std::vector<std::string> environment,
                                         int timeoutMs)
    : IconHelperPoolBase(std::move(program), std::move(environment), timeoutMs) {
    // Helpers end with the program, however it ends.
    job_ = ::CreateJobObjectW(nullptr, nullptr);
    if (job_) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
}

Win32IconHelperPool::~Win32IconHelperPool() {
    EndIdleHelpers();
    if (job_) ::CloseHandle(job_);
}

std::string Win32IconHelperPool::lastSpawnFailure() const {
    std::lock_guard<std::mutex> lock(failureLock_);
    return lastSpawnFailure_;
}

// A start that fails is tried once more: under load a process start can fail for a moment (seen
// under Wine right after a helper was ended); the failure stays in lastSpawnFailure().
std::unique_ptr<Win32IconHelper> Win32IconHelperPool::Spawn() {
    std::unique_ptr<Win32IconHelper> made = SpawnOnce();
    if (!made) {
        ::Sleep(200);
        made = SpawnOnce();
    }
    return made;
}

std::unique_ptr<Win32IconHelper> Win32IconHelperPool::SpawnOnce() {
    auto failed = [this](const char* call) -> std::unique_ptr<Win32IconHelper> {
        const DWORD error = ::GetLastError();
        std::lock_guard<std::mutex> lock(failureLock_);
        lastSpawnFailure_ = std::string(call) + " " + std::to_string(error);
        return nullptr;
    };
    static std::atomic<unsigned> counter{0};
    const std::wstring name =
        L"\\\\.\\pipe\\tovo-icons-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64());
    auto helper = std::make_unique<Win32IconHelper>();
    helper->pipe.reset(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64 * 1024,
        64 * 1024, 0, nullptr));
    if (helper->pipe.h == INVALID_HANDLE_VALUE) helper->pipe.release();
    if (!helper->pipe.h) return failed("CreateNamedPipeW");
    helper->event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!helper->event.h) return failed("CreateEventW");

    std::wstring cmd = Quote(sys::Wide(program())) + L" createCacheIcon - -";
    std::wstring env = EnvironmentBlock(environment());
    const std::wstring exe = sys::Wide(program());
    PROCESS_INFORMATION pi{};
    {
        std::lock_guard<std::mutex> spawning(SpawnMutex());
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        OwnedHandle child(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &sa,
                                        OPEN_EXISTING, 0, nullptr));
        if (!child.h) return failed("CreateFileW");

        SIZE_T attrSize = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
        std::vector<unsigned char> attrBuffer(attrSize);
        auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
        const bool haveAttrs =
            attrSize > 0 && ::InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize) &&
            ::UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &child.h,
                                        sizeof(HANDLE), nullptr, nullptr);
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = haveAttrs ? sizeof(si) : sizeof(si.StartupInfo);
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        si.StartupInfo.wShowWindow = SW_HIDE;
        si.StartupInfo.hStdInput = child.h;
        si.StartupInfo.hStdOutput = child.h;
        si.StartupInfo.hStdError = nullptr;
        si.lpAttributeList = haveAttrs ? attrs : nullptr;
        const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                            (haveAttrs ? EXTENDED_STARTUPINFO_PRESENT : 0);
        const BOOL ok = ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, flags,
                                         env.data(), nullptr, &si.StartupInfo, &pi);
        if (!ok) {
            std::unique_ptr<Win32IconHelper> none = failed("CreateProcessW");
            if (haveAttrs) ::DeleteProcThreadAttributeList(attrs);
            return none;
        }
        if (haveAttrs) ::DeleteProcThreadAttributeList(attrs);
    }
    if (job_) ::AssignProcessToJobObject(job_, pi.hProcess);
    ::ResumeThread(pi.hThread);
    ::CloseHandle(pi.hThread);
    helper->process.reset(pi.hProcess);
    return helper;
}

std::optional<char> Win32IconHelperPool::Exchange(Win32IconHelper& helper, const std::string& job,
                                                  int timeoutMs, bool& timedOut) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    auto tooSlow = [&] {
        ::TerminateProcess(helper.process.h, 1);
        timedOut = true;
        return std::nullopt;
    };
    size_t sent = 0;
    while (sent < job.size()) {
        OVERLAPPED ov{};
        ov.hEvent = helper.event.h;
        ::ResetEvent(ov.hEvent);
        const BOOL started = ::WriteFile(helper.pipe.h, job.data() + sent,
                                         static_cast<DWORD>(job.size() - sent), nullptr, &ov);
        const long n = Finish(helper.pipe.h, ov, started, helper.process.h, deadline);
        if (n == -2) return tooSlow();
        if (n <= 0) return std::nullopt;
        sent += static_cast<size_t>(n);
    }

    char answer = 0;
    OVERLAPPED ov{};
    ov.hEvent = helper.event.h;
    ::ResetEvent(ov.hEvent);
    const BOOL started = ::ReadFile(helper.pipe.h, &answer, 1, nullptr, &ov);
    const long n = Finish(helper.pipe.h, ov, started, helper.process.h, deadline);
    if (n == -2) return tooSlow();
    if (n != 1) return std::nullopt;
    return answer;
}

void ServeIconJobs(HANDLE in, HANDLE out,
                   const std::function<bool(const std::string&, const std::string&, int)>& make) {
    IconJobReader reader;
    char chunk[4096];
    for (;;) {
        while (std::optional<IconJob> job = reader.Next()) {
            const char answer = IconJobAnswer(make(job->spec, job->outPath, job->pixels));
            DWORD written = 0;
            if (!::WriteFile(out, &answer, 1, &written, nullptr) || written != 1) return;
        }
        if (reader.Overflowing()) return;
        DWORD got = 0;
        if (!::ReadFile(in, chunk, sizeof chunk, &got, nullptr) || got == 0) return;
        reader.Append(chunk, got);
    }
}

}  // namespace tovo::platform::win32
