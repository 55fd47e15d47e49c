// A console program for the Windows launch tests: appends its working folder, each argument as
// the C runtime split them, the show command it was started with and, after waiting for the
// milliseconds in TOVO_RECORDER_WAIT, its priority class (UTF-8, one per line) to the file named
// by TOVO_RECORDER_OUT, then a line "end".
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* w) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t out[4096];
    DWORD n = ::GetEnvironmentVariableW(L"TOVO_RECORDER_OUT", out, 4096);
    if (n == 0 || n >= 4096) return 2;
    wchar_t cwd[4096];
    ::GetCurrentDirectoryW(4096, cwd);
    std::string text = "cwd=" + Utf8(cwd) + "\n";
    for (int i = 1; i < argc; ++i) text += "arg=" + Utf8(argv[i]) + "\n";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    ::GetStartupInfoW(&si);
    if (si.dwFlags & STARTF_USESHOWWINDOW) text += "show=" + std::to_string(si.wShowWindow) + "\n";
    wchar_t wait[32];
    if (::GetEnvironmentVariableW(L"TOVO_RECORDER_WAIT", wait, 32) > 0) {
        ::Sleep(DWORD(_wtoi(wait)));
        text += "priority=" + std::to_string(::GetPriorityClass(::GetCurrentProcess())) + "\n";
    }
    text += "end\n";
    HANDLE h = ::CreateFileW(out, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    ::WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    ::CloseHandle(h);
    return 0;
}
