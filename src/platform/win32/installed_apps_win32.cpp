#include "platform/win32/installed_apps_win32.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>

#include "platform/win32/long_path_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

// Start menu folders are rarely more than two deep; the limit keeps a loop of links finite.
constexpr int kMaxDepth = 4;

struct FindCloser {
    void operator()(HANDLE h) const { ::FindClose(h); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

struct TaskMemFree {
    void operator()(wchar_t* p) const { ::CoTaskMemFree(p); }
};

bool EndsWithLnk(const std::wstring& name) {
    if (name.size() <= 4) return false;
    std::wstring ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) {
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    });
    return ext == L".lnk";
}

// Appends the links of `folder` (ending in "\") and of the folders below it to `out`, all in
// `group` ("" for the top level, whose own subfolders then name theirs).
void Walk(const std::wstring& folder, const std::string& group, int depth,
          std::vector<StartMenuLink>& out) {
    WIN32_FIND_DATAW fd;
    FindHandle find(::FindFirstFileW(ExtendedPath(folder + L"*").c_str(), &fd));
    if (find.get() == INVALID_HANDLE_VALUE) {
        find.release();
        return;
    }
    std::vector<std::wstring> files, folders;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(name);
        else if (EndsWithLnk(name))
            files.push_back(name);
    } while (::FindNextFileW(find.get(), &fd));
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::wstring& name : files) {
        out.push_back(StartMenuLink{sys::Narrow(folder + name),
                                    sys::Narrow(std::wstring_view(name).substr(0, name.size() - 4)),
                                    group});
    }
    if (depth >= kMaxDepth) return;
    for (const std::wstring& name : folders)
        Walk(folder + name + L"\\", group.empty() ? sys::Narrow(name) : group, depth + 1, out);
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* raw = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
    std::unique_ptr<wchar_t, TaskMemFree> path(raw);
    if (FAILED(hr) || !path || !*path) return {};
    std::string folder = sys::Narrow(path.get());
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

}  // namespace

std::vector<std::string> StartMenuFolders() {
    std::vector<std::string> folders;
    for (const KNOWNFOLDERID* id : {&FOLDERID_Programs, &FOLDERID_CommonPrograms}) {
        std::string folder = KnownFolder(*id);
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<StartMenuLink> StartMenuShortcuts(const std::vector<std::string>& folders) {
    std::vector<StartMenuLink> apps;
    for (const std::string& folder : folders) Walk(sys::Wide(folder), "", 0, apps);
    return apps;
}

}  // namespace tovo::platform::win32
