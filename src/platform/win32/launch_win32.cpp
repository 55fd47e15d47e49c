#include "platform/win32/launch_win32.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "platform/win32/com_win32.h"
#include "platform/win32/long_path_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

using sys::ComScope;

int ShowOf(ShowCommand show) {
    return show == ShowCommand::Minimized ? SW_SHOWMINIMIZED : SW_SHOWDEFAULT;
}

bool IsProgramFile(const std::wstring& path) {
    const wchar_t* ext = ::PathFindExtensionW(path.c_str());
    for (const wchar_t* e : {L".exe", L".com", L".bat", L".cmd", L".scr", L".pif"})
        if (::lstrcmpiW(ext, e) == 0) return true;
    return false;
}

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring(L"C:\\Windows\\System32");
}

// Starts `commandLine` (the program's full path first, quoted) with no window or a new console.
bool StartCommand(const std::wstring& commandLine, bool console, int show) {
    std::wstring line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION pi{};
    DWORD flags = console ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                          &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

void KeyPress(WORD key) {
    INPUT in[2] = {};
    in[0].type = INPUT_KEYBOARD;
    in[0].ki.wVk = key;
    in[1] = in[0];
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
}

}  // namespace

LaunchOutcome ShellExecuteRequest(const ShellRequest& r) {
    LaunchOutcome out;
    ComScope com;
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.lpVerb = r.verb.empty() ? nullptr : r.verb.c_str();
    sei.lpParameters = r.parameters.empty() ? nullptr : r.parameters.c_str();
    sei.lpDirectory = r.directory.empty() ? nullptr : r.directory.c_str();
    sei.nShow = r.show;
    PIDLIST_ABSOLUTE folder = nullptr;
    if (r.folderCsidl >= 0) {
        if (FAILED(::SHGetFolderLocation(nullptr, r.folderCsidl, nullptr, 0, &folder))) {
            out.code = 3;
            return out;
        }
        sei.fMask = SEE_MASK_IDLIST | SEE_MASK_FLAG_NO_UI;
        sei.lpVerb = L"open";
        sei.lpIDList = folder;
    } else {
        sei.lpFile = r.file.c_str();
    }
    const BOOL ok = ::ShellExecuteExW(&sei);
    const DWORD error = ok ? 0 : ::GetLastError();
    if (folder) ::ILFree(folder);
    if (ok) {
        if (sei.hProcess) {
            out.pid = static_cast<long>(::GetProcessId(sei.hProcess));
            ::CloseHandle(sei.hProcess);
        }
        return out;
    }
    const auto inst = reinterpret_cast<INT_PTR>(sei.hInstApp);
    if (inst > 0 && inst <= 32) {
        out.code = static_cast<int>(inst);
    } else {
        switch (error) {
            case ERROR_FILE_NOT_FOUND: out.code = 2; break;
            case ERROR_PATH_NOT_FOUND: out.code = 3; break;
            case ERROR_ACCESS_DENIED:
            case ERROR_CANCELLED: out.code = 5; break;
            case ERROR_NOT_ENOUGH_MEMORY: out.code = 8; break;
            case ERROR_NO_ASSOCIATION: out.code = 31; break;
            case ERROR_DLL_NOT_FOUND: out.code = 32; break;
            default: out.code = 2; break;
        }
    }
    return out;
}

std::wstring ResolveBareName(const std::wstring& name) {
    if (name.empty() || name.find_first_of(L"\\/:\"") != std::wstring::npos) return {};
    auto search = [](const std::wstring& file, const wchar_t* extension) -> std::wstring {
        DWORD n = ::SearchPathW(nullptr, file.c_str(), extension, 0, nullptr, nullptr);
        if (n == 0) return {};
        std::wstring found(n, L'\0');
        n = ::SearchPathW(nullptr, file.c_str(), extension, n, found.data(), nullptr);
        if (n == 0 || n >= found.size()) return {};
        found.resize(n);
        const DWORD attributes = ::GetFileAttributesW(found.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return {};
        return found;
    };
    const bool hasExtension = *::PathFindExtensionW(name.c_str()) != L'\0';
    if (hasExtension) {
        if (std::wstring found = search(name, nullptr); !found.empty()) return found;
    } else {
        wchar_t list[1024] = {};
        DWORD n = ::GetEnvironmentVariableW(L"PATHEXT", list, 1024);
        std::wstring extensions = n > 0 && n < 1024 ? list : L".COM;.EXE;.BAT;.CMD";
        for (size_t at = 0; at <= extensions.size();) {
            size_t end = extensions.find(L';', at);
            if (end == std::wstring::npos) end = extensions.size();
            const std::wstring extension = extensions.substr(at, end - at);
            at = end + 1;
            if (extension.size() < 2 || extension[0] != L'.') continue;
            if (std::wstring found = search(name, extension.c_str()); !found.empty()) return found;
        }
    }
    // Installers register programs by name under App Paths: the default value is the path.
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name +
                             (hasExtension ? L"" : L".exe");
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        wchar_t value[MAX_PATH * 2] = {};
        DWORD size = sizeof(value) - sizeof(wchar_t);
        // RRF_RT_REG_SZ takes REG_EXPAND_SZ values too, expanded.
        if (::RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
            ERROR_SUCCESS)
            continue;
        std::wstring path = value;
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
            path = path.substr(1, path.size() - 2);
        const DWORD attributes = ::GetFileAttributesW(ExtendedPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return path;
    }
    return {};
}

TargetInfo Win32Launcher::Inspect(const std::string& target) const {
    TargetInfo info;
    if (target.empty() || target.find('\0') != std::string::npos) return info;
    std::wstring w = sys::Wide(target);
    // Shell namespace paths name no file; the shell starts them.
    if (w.starts_with(L"::{") || ::StrCmpNIW(w.c_str(), L"shell:", 6) == 0) {
        info.kind = TargetKind::Executable;
        info.path = target;
        return info;
    }
    const bool bare = w.find_first_of(L"\\/:") == std::wstring::npos;
    if (bare) {
        w = ResolveBareName(w);
        if (w.empty()) return info;
    }
    const DWORD attributes = ::GetFileAttributesW(ExtendedPath(w).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return info;
    info.path = bare ? sys::Narrow(w) : target;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        info.kind = TargetKind::Directory;
    else
        info.kind = IsProgramFile(w) ? TargetKind::Executable : TargetKind::Document;
    return info;
}

LaunchOutcome Win32Launcher::StartProcess(const ProcessStart& start) {
    ShellRequest r;
    r.verb = start.elevated ? L"runas" : L"";
    r.file = sys::Wide(start.file);
    r.parameters = sys::Wide(start.parameters);
    r.directory = sys::Wide(start.directory);
    r.show = ShowOf(start.show);
    return ShellExecuteRequest(r);
}

LaunchOutcome Win32Launcher::OpenDefault(const std::string& target, bool, ShowCommand show) {
    ShellRequest r;
    r.file = sys::Wide(target);
    r.show = ShowOf(show);
    return ShellExecuteRequest(r);
}

int CsidlOf(ShellFolder folder) {
    switch (folder) {
        case ShellFolder::Computer: return CSIDL_DRIVES;
        case ShellFolder::RecycleBin: return CSIDL_BITBUCKET;
        case ShellFolder::ControlPanel: return CSIDL_CONTROLS;
        case ShellFolder::NetworkConnections: return CSIDL_CONNECTIONS;
        case ShellFolder::Network: return CSIDL_NETWORK;
        case ShellFolder::Printers: return CSIDL_PRINTERS;
        case ShellFolder::Startup: return CSIDL_STARTUP;
        case ShellFolder::CommonStartup: return CSIDL_COMMON_ALTSTARTUP;
        case ShellFolder::Desktop: break;
    }
    return CSIDL_DESKTOP;
}

LaunchOutcome Win32Launcher::OpenShellFolder(ShellFolder folder, ShowCommand show) {
    ShellRequest r;
    r.folderCsidl = CsidlOf(folder);
    r.show = ShowOf(show);
    LaunchOutcome out = ShellExecuteRequest(r);
    out.pid = 0;
    return out;
}

LaunchOutcome Win32Launcher::ChooseApplication(const std::string& target, bool) {
    ShellRequest r;
    r.file = L"rundll32.exe";
    r.parameters = L"shell32,OpenAs_RunDLL " + sys::Wide(target);
    return ShellExecuteRequest(r);
}

bool Win32Launcher::OpenTerminal(const std::string& commandLine) {
    std::wstring line = L"\"" + SystemFolder() + L"\\cmd.exe\" /k " + sys::Wide(commandLine);
    return StartCommand(line, true, SW_SHOWNORMAL);
}

bool Win32Launcher::SetPriority(long pid, PriorityLevel level) {
    DWORD cls = NORMAL_PRIORITY_CLASS;
    switch (level) {
        case PriorityLevel::AboveNormal: cls = ABOVE_NORMAL_PRIORITY_CLASS; break;
        case PriorityLevel::High: cls = HIGH_PRIORITY_CLASS; break;
        case PriorityLevel::RealTime: cls = REALTIME_PRIORITY_CLASS; break;
        case PriorityLevel::BelowNormal: cls = BELOW_NORMAL_PRIORITY_CLASS; break;
        case PriorityLevel::Idle: cls = IDLE_PRIORITY_CLASS; break;
    }
    HANDLE process = ::OpenProcess(PROCESS_SET_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return false;
    const bool ok = ::SetPriorityClass(process, cls) != 0;
    ::CloseHandle(process);
    return ok;
}

bool Win32Launcher::ShowInFolder(const std::string& path) {
    ComScope com;
    PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(sys::Wide(path).c_str());
    if (!item) return false;
    const bool ok = SUCCEEDED(::SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
    ::ILFree(item);
    return ok;
}

bool Win32SystemControl::Perform(SystemAction action) {
    const std::wstring sys32 = SystemFolder();
    const std::wstring cmd = L"\"" + sys32 + L"\\cmd.exe\" /c ";
    const std::wstring rundll = L"\"" + sys32 + L"\\rundll32.exe\" ";
    switch (action) {
        case SystemAction::PowerOff:
            return StartCommand(cmd + L"shutdown.exe -s -t 0", false, SW_HIDE);
        case SystemAction::Reboot:
            return StartCommand(cmd + L"shutdown.exe -r -t 0", false, SW_HIDE);
        case SystemAction::Hibernate: return StartCommand(cmd + L"shutdown.exe -h", false, SW_HIDE);
        case SystemAction::Suspend:
            return StartCommand(rundll + L"powrprof.dll,SetSuspendState Sleep", false, SW_HIDE);
        case SystemAction::LogOut: return StartCommand(cmd + L"shutdown.exe -l", false, SW_HIDE);
        case SystemAction::LockScreen:
            return StartCommand(rundll + L"user32.dll,LockWorkStation", false, SW_HIDE);
        case SystemAction::ScreenOff: {
            HWND any = ::FindWindowW(nullptr, nullptr);
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(any ? any : HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, 2,
                                  SMTO_ABORTIFHUNG, 2000, &answer);
            return true;
        }
        case SystemAction::KeepAwake:
            return ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED |
                                             ES_DISPLAY_REQUIRED) != 0;
        case SystemAction::EndKeepAwake: return ::SetThreadExecutionState(ES_CONTINUOUS) != 0;
        case SystemAction::VolumeUp: KeyPress(VK_VOLUME_UP); return true;
        case SystemAction::VolumeDown: KeyPress(VK_VOLUME_DOWN); return true;
        case SystemAction::VolumeMute: KeyPress(VK_VOLUME_MUTE); return true;
        case SystemAction::MediaPrevious: KeyPress(VK_MEDIA_PREV_TRACK); return true;
        case SystemAction::MediaPlayPause: KeyPress(VK_MEDIA_PLAY_PAUSE); return true;
        case SystemAction::MediaNext: KeyPress(VK_MEDIA_NEXT_TRACK); return true;
    }
    return false;
}

}  // namespace tovo::platform::win32
