#include "platform/win32/installed_apps_win32.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <type_traits>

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
// `group` at `groupPath` ("" for the top level, whose own subfolders then name theirs).
void Walk(const std::wstring& folder, const std::string& group, const std::string& groupPath,
          int depth, std::vector<StartMenuLink>& out) {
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
                                    group, groupPath});
    }
    if (depth >= kMaxDepth) return;
    for (const std::wstring& name : folders) {
        const std::wstring below = folder + name + L"\\";
        if (group.empty())
            Walk(below, sys::Narrow(name), sys::Narrow(below), depth + 1, out);
        else
            Walk(below, group, groupPath, depth + 1, out);
    }
}

std::wstring Expanded(const std::wstring& text) {
    std::wstring out(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD n =
            ::ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0) return {};
        if (n <= out.size()) {
            out.resize(n - 1);
            return out;
        }
        out.assign(n, L'\0');
    }
    return {};
}

bool IsDigits(std::wstring_view s) {
    return !s.empty() && s.size() <= 5 &&
           std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring SystemFolder() {
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(system, n);
}

// The module of an indirect string as it may be read: a full local path ("." and ".." resolved)
// or a bare name taken from the system folder, naming a file; "" for anything else.
std::wstring ModulePath(const std::wstring& written) {
    std::wstring module = Expanded(written);
    if (module.empty()) return {};
    if (module.find_first_of(L"\\/") == std::wstring::npos) {
        const std::wstring system = SystemFolder();
        if (system.empty()) return {};
        module = system + L"\\" + module;
    }
    const bool local =
        module.size() > 3 && module[1] == L':' && (module[2] == L'\\' || module[2] == L'/') &&
        ((module[0] >= L'A' && module[0] <= L'Z') || (module[0] >= L'a' && module[0] <= L'z'));
    if (!local) return {};
    wchar_t full[MAX_PATH];
    const DWORD n = ::GetFullPathNameW(module.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) return {};
    const DWORD attributes = ::GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return std::wstring(full, n);
}

// Whether the full path `module` lies directly in the system folder, which holds the system's own
// libraries and which only an administrator can write.
bool InSystemFolder(const std::wstring& module) {
    const std::wstring system = SystemFolder();
    const std::size_t slash = module.find_last_of(L'\\');
    return !system.empty() && slash == system.size() &&
           ::CompareStringOrdinal(module.c_str(), static_cast<int>(slash), system.c_str(),
                                  static_cast<int>(system.size()), TRUE) == CSTR_EQUAL;
}

struct LibraryFree {
    void operator()(HMODULE m) const { ::FreeLibrary(m); }
};

// The string `id` of `module`, which is mapped as data only, so none of its code runs; the
// resource loader takes the text in the user's language from the module's language files.
std::string ModuleString(const std::wstring& module, UINT id) {
    std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree> library(::LoadLibraryExW(
        module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!library) return {};
    const wchar_t* text = nullptr;  // with no buffer, the string in the mapped resource itself
    const int n = ::LoadStringW(library.get(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 && text ? sys::Narrow(std::wstring_view(text, static_cast<std::size_t>(n)))
                         : std::string();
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
    for (const std::string& folder : folders) Walk(sys::Wide(folder), "", "", 0, apps);
    return apps;
}

std::string LoadIndirectString(const std::string& reference) {
    const std::wstring text = sys::Wide(reference);
    if (text.size() < 4 || text[0] != L'@' || text[1] == L'{') return {};
    const std::size_t comma = text.rfind(L',');
    if (comma == std::wstring::npos || comma < 2) return {};
    // The resource: "-<id>" or "<index>", then an optional version ";v…".
    const std::wstring_view resource = std::wstring_view(text).substr(comma + 1);
    const std::wstring_view number = resource.substr(0, resource.find(L';'));
    const bool byId = number.starts_with(L'-');
    if (!IsDigits(byId ? number.substr(1) : number)) return {};
    const std::wstring module = ModulePath(text.substr(1, comma - 1));
    if (module.empty()) return {};
    // The shell loads the module as a program library, which runs its code: only the system's
    // own libraries go that way. Any other is read as data, by resource id.
    if (!InSystemFolder(module)) {
        const unsigned long id = std::wcstoul(std::wstring(number.substr(1)).c_str(), nullptr, 10);
        return byId && id > 0 && id <= 0xFFFF ? ModuleString(module, static_cast<UINT>(id))
                                              : std::string();
    }
    const std::wstring source = L"@" + module + L"," + std::wstring(resource);
    wchar_t out[1024];
    if (FAILED(::SHLoadIndirectString(source.c_str(), out, 1024, nullptr))) return {};
    out[1023] = L'\0';
    // A source the shell cannot read may come back as it went in.
    if (source == out) return {};
    return sys::Narrow(out);
}

std::optional<std::string> AnsiText(std::string_view bytes) {
    if (bytes.empty()) return std::string();
    const int size = static_cast<int>(bytes.size());
    const int n =
        ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
    return sys::Narrow(wide);
}

}  // namespace tovo::platform::win32
