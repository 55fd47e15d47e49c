#include "platform/win32/shell_win32.h"

#include <objbase.h>
#include <shlobj.h>

#include "platform/files.h"
#include "platform/win32/com_win32.h"
#include "platform/win32/long_path_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

using sys::ComPtr;
using sys::ComScope;

std::string LinkText(IShellLinkW* link,
                     HRESULT (STDMETHODCALLTYPE IShellLinkW::*get)(LPWSTR, int)) {
    std::wstring buf(32768, L'\0');
    if (FAILED((link->*get)(buf.data(), static_cast<int>(buf.size())))) return {};
    buf.resize(::wcslen(buf.c_str()));
    return sys::Narrow(buf);
}

std::wstring QuoteOne(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        if (c == L'"')
            out.append(slashes * 2 + 1, L'\\');
        else
            out.append(slashes, L'\\');
        slashes = 0;
        out.push_back(c);
    }
    out.append(slashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace

bool Win32Clipboard::SetText(std::string_view text) {
    std::wstring w = sys::Wide(text);
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        opened = ::OpenClipboard(nullptr) != 0;
        if (!opened) ::Sleep(20);
    }
    if (!opened) return false;
    bool ok = false;
    if (::EmptyClipboard()) {
        const size_t bytes = (w.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* p = ::GlobalLock(mem)) {
                ::memcpy(p, w.c_str(), bytes);
                ::GlobalUnlock(mem);
                ok = ::SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
            }
            if (!ok) ::GlobalFree(mem);
        }
    }
    ::CloseClipboard();
    return ok;
}

bool WriteShellLink(const std::string& file, const ShellLinkFields& f) {
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.out()))))
        return false;
    link->SetPath(sys::Wide(f.target).c_str());
    link->SetArguments(sys::Wide(f.arguments).c_str());
    link->SetWorkingDirectory(sys::Wide(f.workingDirectory).c_str());
    link->SetDescription(sys::Wide(f.description).c_str());
    link->SetShowCmd(f.showCommand);
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.out()))))
        return false;
    return SUCCEEDED(persist->Save(sys::Wide(file).c_str(), TRUE));
}

std::optional<ShellLinkFields> ReadShellLink(const std::string& file) {
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.out()))))
        return std::nullopt;
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.out()))) ||
        FAILED(persist->Load(sys::Wide(file).c_str(), STGM_READ)))
        return std::nullopt;
    ShellLinkFields f;
    {
        std::wstring buf(32768, L'\0');
        if (SUCCEEDED(
                link->GetPath(buf.data(), static_cast<int>(buf.size()), nullptr, SLGP_RAWPATH))) {
            buf.resize(::wcslen(buf.c_str()));
            f.target = sys::Narrow(buf);
        }
    }
    f.arguments = LinkText(link.operator->(), &IShellLinkW::GetArguments);
    f.workingDirectory = LinkText(link.operator->(), &IShellLinkW::GetWorkingDirectory);
    f.description = LinkText(link.operator->(), &IShellLinkW::GetDescription);
    int show = 0;
    if (SUCCEEDED(link->GetShowCmd(&show))) f.showCommand = show;
    return f;
}

std::string ShellFolderPath(int csidl) {
    wchar_t buf[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                  buf)))
        return {};
    return sys::Narrow(buf);
}

std::string Win32ShortcutWriter::DesktopFolder() const {
    std::string folder = ShellFolderPath(CSIDL_DESKTOPDIRECTORY);
    return folder.empty() ? folder : folder + "\\";
}

bool Win32ShortcutWriter::Write(const ShortcutPlan& plan) {
    if (plan.webLink) {
        const std::wstring file = sys::Wide(plan.file);
        const wchar_t* section = L"InternetShortcut";
        const bool ok = ::WritePrivateProfileStringW(
                            section, L"URL", sys::Wide(plan.target).c_str(), file.c_str()) &&
                        ::WritePrivateProfileStringW(section, L"IconFile", L"", file.c_str()) &&
                        ::WritePrivateProfileStringW(section, L"IconIndex", L"0", file.c_str());
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());  // flush
        return ok && sys::FileExists(plan.file);
    }
    ShellLinkFields f;
    f.target = plan.target;
    f.arguments = plan.arguments;
    f.workingDirectory = plan.workingFolder;
    f.description = plan.description;
    // A link keeps only "normal", "maximised" or "minimised": a plain show is the normal one.
    f.showCommand = SW_SHOWNORMAL;
    return WriteShellLink(plan.file, f);
}

std::string QuoteArguments(const std::vector<std::string>& arguments) {
    std::wstring out;
    for (const std::string& a : arguments) {
        if (!out.empty()) out.push_back(L' ');
        out += QuoteOne(sys::Wide(a));
    }
    return sys::Narrow(out);
}

std::string Win32AutoStart::AutoStartShortcutPath(std::string_view name) {
    std::string folder = ShellFolderPath(CSIDL_STARTUP);
    if (folder.empty()) return {};
    return folder + "\\" + std::string(name) + ".lnk";
}

bool Win32AutoStart::ShortcutExists(const std::string& path) {
    return sys::FileExists(path);
}

bool Win32AutoStart::CreateAutoStartShortcut(const AutoStartShortcut& shortcut) {
    const size_t cut = shortcut.path.find_last_of("\\/");
    if (cut == std::string::npos || !sys::MakeDirectories(shortcut.path.substr(0, cut)))
        return false;
    ShellLinkFields f;
    f.target = shortcut.target;
    f.arguments = QuoteArguments(shortcut.arguments);
    const size_t dir = shortcut.target.find_last_of("\\/");
    if (dir != std::string::npos) f.workingDirectory = shortcut.target.substr(0, dir);
    f.description = shortcut.description;
    return WriteShellLink(shortcut.path, f);
}

bool Win32AutoStart::RemoveAutoStartShortcut(const std::string& path) {
    return sys::RemoveFile(path);
}

std::optional<std::string> Win32SystemFacts::EnvironmentValue(std::string_view name) const {
    if (name.empty() || name.find('=') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::wstring w = sys::Wide(name);
    DWORD n = ::GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(w.c_str(), value.data(), n);
    value.resize(n);
    return sys::Narrow(value);
}

std::string Win32SystemFacts::MountPointOf(std::string_view path) const {
    if (path.empty() || path.find('\0') != std::string_view::npos) return {};
    const std::wstring w = sys::Wide(path);
    std::wstring volume(w.size() + MAX_PATH + 1, L'\0');
    if (!::GetVolumePathNameW(w.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
        return {};
    volume.resize(::wcslen(volume.c_str()));
    if (!volume.empty() && volume.back() != L'\\') volume.push_back(L'\\');
    return sys::Narrow(volume);
}

}  // namespace tovo::platform::win32
