#include "platform/win32/instance_channel_win32.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

constexpr const wchar_t* kReplyClass = L"TovoInstanceReply";
constexpr std::string_view kReplyMark = "reply=";

// The reply window of one request: keeps the first answer whose number is the instance code.
struct ReplyBox {
    std::uint32_t code = 0;
    std::optional<std::string> answer;
};

LRESULT CALLBACK ReplyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        auto* box = reinterpret_cast<ReplyBox*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!box || !cds || cds->dwData != box->code || box->answer ||
            cds->cbData > EventInstanceChannel::kMaxAnswerBytes + 1)
            return 0;
        const char* p = static_cast<const char*>(cds->lpData);
        box->answer = p ? std::string(p, ::strnlen(p, cds->cbData)) : std::string();
        return 1;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool IsReplyWindow(HWND hwnd) {
    wchar_t name[64] = {};
    return ::IsWindow(hwnd) && ::GetClassNameW(hwnd, name, 64) > 0 &&
           std::wcscmp(name, kReplyClass) == 0;
}

// The reply window named after the request text's zero, or null.
HWND ReplyWindowOf(const char* bytes, size_t size, size_t textEnd) {
    if (!bytes || textEnd + 1 >= size) return nullptr;
    std::string_view rest(bytes + textEnd + 1, size - textEnd - 1);
    rest = rest.substr(0, rest.find('\0'));
    if (!rest.starts_with(kReplyMark)) return nullptr;
    const std::string digits(rest.substr(kReplyMark.size()));
    if (digits.empty() || digits.size() > 16 ||
        digits.find_first_not_of("0123456789abcdef") != std::string::npos)
        return nullptr;
    HWND hwnd = reinterpret_cast<HWND>(
        static_cast<std::uintptr_t>(std::strtoull(digits.c_str(), nullptr, 16)));
    return IsReplyWindow(hwnd) ? hwnd : nullptr;
}

// The user of a process token; empty when it cannot be read.
std::vector<BYTE> TokenUserOf(HANDLE process) {
    std::vector<BYTE> user;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return user;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0 && size < 4096) {
        user.resize(size);
        if (!::GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
    }
    ::CloseHandle(token);
    return user;
}

// True when process `pid` runs as the user that runs this one.
bool SameUser(DWORD pid) {
    if (pid == 0) return false;
    if (pid == ::GetCurrentProcessId()) return true;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    const std::vector<BYTE> theirs = TokenUserOf(process);
    ::CloseHandle(process);
    const std::vector<BYTE> ours = TokenUserOf(::GetCurrentProcess());
    if (theirs.empty() || ours.empty()) return false;
    auto sid = [](const std::vector<BYTE>& b) {
        return reinterpret_cast<const TOKEN_USER*>(b.data())->User.Sid;
    };
    return ::EqualSid(sid(theirs), sid(ours)) != FALSE;
}

}  // namespace

std::optional<DWORD> IntegrityLevelOf(DWORD pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return std::nullopt;
    HANDLE token = nullptr;
    const bool opened = ::OpenProcessToken(process, TOKEN_QUERY, &token) != FALSE;
    ::CloseHandle(process);
    if (!opened) return std::nullopt;
    std::optional<DWORD> level;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size >= sizeof(TOKEN_MANDATORY_LABEL) && size < 4096) {
        std::vector<BYTE> buffer(size);
        if (::GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
            PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
            if (sid && ::IsValidSid(sid) && *::GetSidSubAuthorityCount(sid) > 0)
                level = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1u);
        }
    }
    ::CloseHandle(token);
    return level;
}

bool EventInstanceChannel::MayCommand(HWND reply) const {
    DWORD pid = 0;
    if (!reply || !::GetWindowThreadProcessId(reply, &pid) || !SameUser(pid)) return false;
    const std::optional<DWORD> theirs = integrityOf_ ? integrityOf_(pid) : IntegrityLevelOf(pid);
    static const std::optional<DWORD> ours = IntegrityLevelOf(::GetCurrentProcessId());
    return theirs && ours && *theirs >= *ours;
}

EventInstanceChannel::EventInstanceChannel(std::uint32_t instanceCode, std::string className,
                                           std::string title)
    : code_(instanceCode), className_(sys::Wide(className)), title_(sys::Wide(title)) {}

EventInstanceChannel::~EventInstanceChannel() {
    if (event_) ::CloseHandle(event_);
}

InstanceRole EventInstanceChannel::Claim(std::string_view instanceKey) {
    const std::wstring name = sys::Wide(instanceKey);
    // Only its existence matters, so the least access is asked for: a copy started elevated owns
    // an event a normal start may wait on but not change, and the normal start must still find it.
    if (HANDLE other = ::OpenEventW(SYNCHRONIZE, FALSE, name.c_str())) {
        ::CloseHandle(other);
        return InstanceRole::Second;
    }
    if (::GetLastError() == ERROR_ACCESS_DENIED) return InstanceRole::Second;
    HANDLE created = ::CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (!created)
        return ::GetLastError() == ERROR_ACCESS_DENIED ? InstanceRole::Second
                                                       : InstanceRole::Failed;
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
    return SendBytes(bytes);
}

bool EventInstanceChannel::SendBytes(const std::string& bytes) {
    COPYDATASTRUCT cds{};
    cds.dwData = code_;
    cds.cbData = static_cast<DWORD>(bytes.size());
    cds.lpData = const_cast<char*>(bytes.data());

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
                                  SMTO_ABORTIFHUNG, 5000, &answer) &&
            answer != 0)
            delivered = true;
    }
    return delivered;
}

bool EventInstanceChannel::Receive(ULONG_PTR number, const void* bytes, DWORD size) {
    if (number != code_) return false;
    const char* p = static_cast<const char*>(bytes);
    const size_t end = p ? ::strnlen(p, size) : 0;
    HWND reply = ReplyWindowOf(p, size, end);
    // Window messages do not name their sender: the reply window does. Only a process of this
    // user at our integrity level or above gets an answer or can command; anyone may ask for
    // the panel.
    if (reply && !MayCommand(reply)) reply = nullptr;
    const bool tooLong = end > kMaxRequestBytes;
    std::string text = p && !tooLong ? std::string(p, end) : std::string();
    std::string answer;
    if (tooLong)
        answer = "error: the request is too long";
    else if (!reply && !IsWinShowRequest(text))
        return true;  // a command without a sender allowed to give it: not acted on
    else if (responder_)
        answer = responder_(text);
    else if (receiver_)
        receiver_(text);
    if (reply) {
        if (answer.size() > kMaxAnswerBytes) answer.resize(kMaxAnswerBytes);
        answer.push_back('\0');
        COPYDATASTRUCT cds{};
        cds.dwData = code_;
        cds.cbData = static_cast<DWORD>(answer.size());
        cds.lpData = answer.data();
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(reply, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                              SMTO_ABORTIFHUNG, 5000, &ignored);
    }
    return true;
}

std::optional<std::string> EventInstanceChannel::Request(std::string_view instanceKey,
                                                         std::string_view text) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ReplyProc;
    wc.hInstance = instance;
    wc.lpszClassName = kReplyClass;
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return Send(instanceKey, text) ? std::optional<std::string>(std::string()) : std::nullopt;
    HWND window = ::CreateWindowExW(0, kReplyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    instance, nullptr);
    if (!window)
        return Send(instanceKey, text) ? std::optional<std::string>(std::string()) : std::nullopt;
    // The running copy may be elevated: let its answer in.
    ::ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    ReplyBox box;
    box.code = code_;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));

    char handle[32];
    std::snprintf(handle, sizeof handle, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    std::string bytes(text);
    bytes.push_back('\0');
    bytes.append(kReplyMark);
    bytes.append(handle);
    bytes.push_back('\0');
    // The answer arrives while the send waits (sent messages are served meanwhile).
    const bool delivered = SendBytes(bytes);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
    if (box.answer) return box.answer;
    if (!delivered) return std::nullopt;
    // Taken but not answered: the copy refused to act (it could not tell who asked).
    return std::string("error: the running copy did not accept the request");
}

}  // namespace tovo::platform::win32
