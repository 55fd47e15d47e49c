#include "platform/win32/instance_win32.h"

#include <cstring>

#include "platform/win32/wide.h"

namespace tovo::platform::win32 {

EventInstanceChannel::EventInstanceChannel(std::uint32_t instanceCode, std::string className,
                                           std::string title)
    : code_(instanceCode), className_(sys::Wide(className)), title_(sys::Wide(title)) {}

EventInstanceChannel::~EventInstanceChannel() {
    if (event_) ::CloseHandle(event_);
}

InstanceRole EventInstanceChannel::Claim(std::string_view instanceKey) {
    const std::wstring name = sys::Wide(instanceKey);
    if (HANDLE other = ::OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str())) {
        ::CloseHandle(other);
        return InstanceRole::Second;
    }
    HANDLE created = ::CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (!created) return InstanceRole::Failed;
    // Two copies started at the same moment: the one that did not create the event is second.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(created);
        return InstanceRole::Second;
    }
    event_ = created;
    return InstanceRole::First;
}

bool EventInstanceChannel::Send(std::string_view, std::string_view text) {
    std::string bytes(text);
    bytes.push_back('\0');
    COPYDATASTRUCT cds{};
    cds.dwData = code_;
    cds.cbData = static_cast<DWORD>(bytes.size());
    cds.lpData = bytes.data();

    // This start is the user's latest action: let the running copy bring its panel to the front.
    ::AllowSetForegroundWindow(ASFW_ANY);
    bool delivered = false;
    HWND found = nullptr;
    while ((found = ::FindWindowExW(nullptr, found, className_.c_str(), nullptr)) != nullptr) {
        wchar_t title[256] = {};
        const int n = ::GetWindowTextW(found, title, 256);
        if (std::wstring_view(title, static_cast<size_t>(n > 0 ? n : 0)) != title_) continue;
        DWORD_PTR answer = 0;
        if (::SendMessageTimeoutW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                  SMTO_ABORTIFHUNG | SMTO_BLOCK, 5000, &answer) &&
            answer != 0)
            delivered = true;
    }
    return delivered;
}

bool EventInstanceChannel::Receive(ULONG_PTR number, const void* bytes, DWORD size) {
    if (number != code_) return false;
    const char* p = static_cast<const char*>(bytes);
    std::string text = p ? std::string(p, ::strnlen(p, size)) : std::string();
    if (responder_)
        responder_(text);
    else if (receiver_)
        receiver_(text);
    return true;
}

std::optional<std::string> EventInstanceChannel::Request(std::string_view instanceKey,
                                                         std::string_view text) {
    if (!Send(instanceKey, text)) return std::nullopt;
    return std::string();
}

}  // namespace tovo::platform::win32
