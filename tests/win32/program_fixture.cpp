#include "win32/program_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tovo::wintest {

std::wstring W(const std::string& s) {
    if (s.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

std::string U(const std::wstring& w) {
    if (w.empty()) return {};
    int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string Slurp(const std::string& path) {
    HANDLE h = ::CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    ::CloseHandle(h);
    return out;
}

bool CopyTo(const char* from, const std::string& to) {
    return ::CopyFileW(W(from).c_str(), W(to).c_str(), FALSE) != 0;
}

bool Spit(const std::string& path, const std::string& bytes) {
    HANDLE h = ::CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    ::CloseHandle(h);
    return ok;
}

namespace {

// Errors that say the program cannot be started at all: never tried again.
bool Lasting(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        case ERROR_INVALID_PARAMETER:
        case ERROR_DIRECTORY: return true;
        default: return false;
    }
}

}  // namespace

std::optional<Program> Program::Start(const std::string& exe, const std::string& args,
                                      const std::string& log) {
    ::SetEnvironmentVariableW(L"TOVO_TEST_ENGINE_LOG", W(log).c_str());
    std::wstring line = L"\"" + W(exe) + L"\" " + W(args);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // Under Wine a process start can fail for a moment on a loaded machine while the new process
    // is being set up (no code of the program has run then). Such a failure is tried again twice,
    // and every failure is printed with its error so that the run's output shows it; a start
    // that fails for good, or with an error saying the file cannot be started, fails the test.
    for (int attempt = 1;; ++attempt) {
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi))
            break;
        const DWORD error = ::GetLastError();
        std::fprintf(stderr, "CreateProcessW of %s failed (attempt %d): error %lu\n", exe.c_str(),
                     attempt, static_cast<unsigned long>(error));
        if (Lasting(error) || attempt == 3) return std::nullopt;
        ::Sleep(500);
    }
    ::CloseHandle(pi.hThread);
    Program p;
    p.process_ = pi.hProcess;
    p.pid_ = pi.dwProcessId;
    return std::optional<Program>(std::move(p));
}

Program::Program(Program&& other) noexcept : process_(other.process_), pid_(other.pid_) {
    other.process_ = nullptr;
}

Program& Program::operator=(Program&& other) noexcept {
    if (this != &other) {
        this->~Program();
        process_ = other.process_;
        pid_ = other.pid_;
        other.process_ = nullptr;
    }
    return *this;
}

Program::~Program() {
    if (!process_) return;
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_, 99);
        ::WaitForSingleObject(process_, 5000);
    }
    ::CloseHandle(process_);
    process_ = nullptr;
}

std::optional<DWORD> Program::WaitExit(DWORD ms) const {
    if (::WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return code;
}

namespace {

struct Search {
    DWORD pid;
    const wchar_t* className;
    const wchar_t* title;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM data) {
    auto* s = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid) return TRUE;
    wchar_t cls[256] = {};
    ::GetClassNameW(hwnd, cls, 256);
    if (::lstrcmpW(cls, s->className) != 0) return TRUE;
    if (s->title) {
        wchar_t title[256] = {};
        ::GetWindowTextW(hwnd, title, 256);
        if (::lstrcmpW(title, s->title) != 0) return TRUE;
    }
    s->found.push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<HWND> WindowsOf(DWORD pid, const wchar_t* className) {
    Search s{pid, className, nullptr, {}};
    ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WaitForWindow(DWORD pid, const wchar_t* className, const wchar_t* title, DWORD ms) {
    HWND out = nullptr;
    WaitFor(
        [&] {
            Search s{pid, className, title, {}};
            ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
            if (!s.found.empty()) out = s.found.front();
            return out != nullptr;
        },
        ms);
    return out;
}

std::string WindowProblem() {
    HWND probe = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (probe) {
        ::DestroyWindow(probe);
        return {};
    }
    return "no window can be created here (error " + std::to_string(::GetLastError()) +
           "); under Wine the prefix's desktop process was started without DISPLAY and has no "
           "display driver: run these tests through tests/win32/wine_tests.sh";
}

std::string MessageBoxText(HWND box) {
    WaitFor([&] { return ::IsWindowVisible(box) != 0; }, 5000);  // initialised
    HWND text = ::GetDlgItem(box, 0xFFFF);
    if (!text) return {};
    wchar_t buf[2048] = {};
    ::GetWindowTextW(text, buf, 2048);
    return U(buf);
}

std::optional<std::string> EngineRequest(DWORD pid, const std::vector<std::string>& fields,
                                         const std::string& replyFile) {
    HWND engine = WaitForWindow(pid, L"TovoTestEngine", nullptr, 10000);
    if (!engine) return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < fields.size(); ++i) {
        bytes += i == 1 ? replyFile : fields[i];
        bytes.push_back('\0');
    }
    ::DeleteFileW(W(replyFile).c_str());
    COPYDATASTRUCT cds{};
    cds.cbData = DWORD(bytes.size());
    cds.lpData = bytes.data();
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(engine, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                               SMTO_ABORTIFHUNG, 30000, &answer))
        return std::nullopt;
    if (::GetFileAttributesW(W(replyFile).c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return Slurp(replyFile);
}

}  // namespace tovo::wintest

namespace {

// Every test here needs windows: without them each would only wait out its time-out, so the run
// stops before the first test and says why.
class WindowsAvailable : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(tovo::wintest::WindowProblem(), ""); }
};

[[maybe_unused]] ::testing::Environment* const kWindowsAvailable =
    ::testing::AddGlobalTestEnvironment(new WindowsAvailable);

}  // namespace
