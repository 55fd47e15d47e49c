#include "platform/win32/icons_dialogs_win32.h"

#include <commdlg.h>

#include "platform/win32/wide.h"

namespace tovo::platform::win32 {
namespace {

// Room for any path the dialogs may return (the longest path the wide functions take).
constexpr DWORD kPathChars = 32768;

}  // namespace

std::wstring FilterText(const std::vector<FileFilter>& filters) {
    std::wstring text;
    for (const FileFilter& f : filters) {
        std::wstring patterns;
        for (const std::string& p : f.patterns) {
            if (!patterns.empty()) patterns += L';';
            // "*" means every file; the dialog spells it "*.*".
            patterns += p == "*" ? std::wstring(L"*.*") : sys::Wide(p);
        }
        if (patterns.empty()) continue;
        text += sys::Wide(f.name.empty() ? std::string("*") : f.name);
        text.push_back(L'\0');
        text += patterns;
        text.push_back(L'\0');
    }
    text.push_back(L'\0');
    return text;
}

std::string Win32IconDialogs::ChooseFile(const std::string& title,
                                         const std::vector<FileFilter>& filters) {
    std::wstring file(kPathChars, L'\0');
    const std::wstring filterText = FilterText(filters);
    const std::wstring titleText = sys::Wide(title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = filterText.size() > 1 ? filterText.c_str() : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathChars;
    ofn.lpstrTitle = titleText.empty() ? nullptr : titleText.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    if (!::GetOpenFileNameW(&ofn)) return {};
    file.resize(wcsnlen(file.c_str(), file.size()));
    return sys::Narrow(file);
}

std::optional<PickedIcon> Win32IconDialogs::PickIcon(const IconPickRequest& request) {
    // The shell exports its icon picker by number only on some systems.
    using PickIconDlgFn = int(WINAPI*)(HWND, PWSTR, UINT, int*);
    HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
    if (!shell) shell = ::LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto pick = shell ? reinterpret_cast<PickIconDlgFn>(
                            reinterpret_cast<void*>(::GetProcAddress(shell, MAKEINTRESOURCEA(62))))
                      : nullptr;
    if (!pick) return std::nullopt;
    std::wstring path = sys::Wide(request.file);
    if (path.size() >= kPathChars) return std::nullopt;
    path.resize(kPathChars, L'\0');
    int index = request.index;
    if (pick(owner_, path.data(), kPathChars, &index) != 1) return std::nullopt;
    path.resize(wcsnlen(path.c_str(), path.size()));
    // The picker may hand back a path holding variables ("%SystemRoot%\...").
    if (path.find(L'%') != std::wstring::npos) {
        const DWORD n = ::ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
        if (n > 0 && n <= kPathChars) {
            std::wstring expanded(n, L'\0');
            if (::ExpandEnvironmentStringsW(path.c_str(), expanded.data(), n) == n) {
                expanded.resize(n - 1);
                path = std::move(expanded);
            }
        }
    }
    if (path.empty()) return std::nullopt;
    return PickedIcon{sys::Narrow(path), index};
}

}  // namespace tovo::platform::win32
