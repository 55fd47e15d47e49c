#pragma once
// Paths longer than MAX_PATH: the wide file functions take them in the "\\?\" form.
#include <windows.h>

#include <string>

namespace tovo::platform::win32 {

/// `path` in a form the wide file functions accept at any length: an absolute path (drive or
/// share) of 248 characters or more is made full ("." and ".." resolved, "/" turned into "\")
/// and given the "\\?\" ("\\?\UNC\") prefix; anything else is returned unchanged.
inline std::wstring ExtendedPath(const std::wstring& path) {
    if (path.size() < 248 || path.starts_with(L"\\\\?\\")) return path;
    const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool share =
        (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    if (!drive && !share) return path;
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    if (drive) return L"\\\\?\\" + full;
    return L"\\\\?\\UNC\\" + full.substr(2);
}

}  // namespace tovo::platform::win32
