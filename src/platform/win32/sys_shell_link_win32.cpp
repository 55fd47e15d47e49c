#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "platform/system_shell_link.h"
#include "platform/win32/com_win32.h"
#include "platform/win32/wide_win32.h"

namespace tovo::sys {
namespace {

// The longest text a link field can hold: a command line's limit.
constexpr int kFieldChars = 32768;

std::string Text(const std::vector<wchar_t>& buffer) {
    return Narrow(std::wstring_view(buffer.data()));
}

}  // namespace

std::optional<SystemShellLink> ReadSystemShellLink(const std::string& path) {
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.out()))))
        return std::nullopt;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()))) ||
        FAILED(file->Load(Wide(path).c_str(), STGM_READ)))
        return std::nullopt;
    std::vector<wchar_t> buffer(kFieldChars);
    SystemShellLink out;
    auto field = [&](auto read) {
        buffer[0] = L'\0';
        read();
        buffer[kFieldChars - 1] = L'\0';
        return Text(buffer);
    };
    out.target =
        field([&] { link->GetPath(buffer.data(), kFieldChars, nullptr, SLGP_UNCPRIORITY); });
    if (out.target.empty()) {
        // Some implementations give no path for a link that holds only its item ID list.
        PIDLIST_ABSOLUTE list = nullptr;
        if (SUCCEEDED(link->GetIDList(&list)) && list) {
            std::vector<wchar_t> listed(kFieldChars, L'\0');
            if (::SHGetPathFromIDListEx(list, listed.data(), kFieldChars, GPFIDL_UNCPRINTER))
                out.target = Text(listed);
            ::CoTaskMemFree(list);
        }
    }
    out.arguments = field([&] { link->GetArguments(buffer.data(), kFieldChars); });
    out.workingDir = field([&] { link->GetWorkingDirectory(buffer.data(), kFieldChars); });
    out.description = field([&] { link->GetDescription(buffer.data(), kFieldChars); });
    out.iconFile =
        field([&] { link->GetIconLocation(buffer.data(), kFieldChars, &out.iconIndex); });
    return out;
}

}  // namespace tovo::sys
