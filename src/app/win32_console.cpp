#include "app/win32_console.h"

#include <windows.h>

#include "platform/win32/wide_win32.h"

namespace tovo::app {
namespace {

HANDLE StandardHandle(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        static const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
        if (!attached) return nullptr;
        const wchar_t* device = which == STD_INPUT_HANDLE ? L"CONIN$" : L"CONOUT$";
        h = ::CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        ::SetStdHandle(which, h);
    }
    return h;
}

void Write(DWORD which, const std::string& text) {
    HANDLE h = StandardHandle(which);
    if (!h || text.empty()) return;
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        std::wstring w = sys::Wide(text);
        DWORD written = 0;
        ::WriteConsoleW(h, w.c_str(), static_cast<DWORD>(w.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void PrintOut(const std::string& text) {
    Write(STD_OUTPUT_HANDLE, text);
}

void PrintErr(const std::string& text) {
    Write(STD_ERROR_HANDLE, text);
}

}  // namespace tovo::app
