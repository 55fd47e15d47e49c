#pragma once
// Paths longer than MAX_PATH: the wide file functions take them with the "\\?\" prefix.
#include <string>

namespace tovo::platform::win32 {

/// `path` in the form the wide file functions accept at any length: an absolute path of
/// MAX_PATH characters or more gets "\\?\" ("\\?\UNC\" for a share) and backslashes; anything
/// else is returned unchanged.
inline std::wstring ExtendedPath(const std::wstring& path) {
    if (path.size() < 248 || path.starts_with(L"\\\\?\\")) return path;
    std::wstring p = path;
    for (wchar_t& c : p)
        if (c == L'/') c = L'\\';
    if (p.size() >= 3 && p[1] == L':' && p[2] == L'\\') return L"\\\\?\\" + p;
    if (p.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + p.substr(2);
    return path;
}

}  // namespace tovo::platform::win32
