#pragma once
// The single-instance rule on Windows: a named event called after the instance key marks the
// first copy; a later copy hands its request to the first copy's panel window as WM_COPYDATA
// (number = the instance code, bytes = the text and its terminating zero) and quits. A request
// that wants an answer adds, after that zero, "reply=" and the handle of a message-only window of
// its own; the first copy sends its answer there the same way before the request returns.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/instance_channel.h"

namespace tovo::platform::win32 {

class EventInstanceChannel final : public InstanceChannel {
public:
    /// `className` and `title` identify the panel windows of running copies.
    EventInstanceChannel(std::uint32_t instanceCode, std::string className, std::string title);
    ~EventInstanceChannel() override;

    InstanceRole Claim(std::string_view instanceKey) override;
    /// Sends to every window of the class whose title matches exactly; false when none took it.
    /// A copy that does not answer within a few seconds is skipped.
    bool Send(std::string_view instanceKey, std::string_view text) override;
    /// Sends `text` with a reply window and returns the answer sent back to it; a copy that takes
    /// the request without answering (it did not act on it) gives an "error: " answer.
    std::optional<std::string> Request(std::string_view instanceKey,
                                       std::string_view text) override;

    /// The window side: a WM_COPYDATA carrying `number` and `bytes`. Returns false (pass it on)
    /// when the number is not this installation's code; otherwise hands the text, read up to its
    /// first zero byte, to the receiver (or the responder, whose answer goes to the reply window
    /// named after that zero) and returns true. A text longer than kMaxRequestBytes is not acted
    /// on; its requester is told so.
    ///
    /// Window messages name no sender, and the panel takes WM_COPYDATA from processes of lower
    /// integrity (so that a plain start can show an elevated panel). Anyone may ask for the
    /// panel; any other command is acted on, and any answer sent, only when the reply window
    /// belongs to a process of this user whose integrity level is at least this process's.
    bool Receive(ULONG_PTR number, const void* bytes, DWORD size);

    /// How the integrity level of a sender's process is read (tests stand in for levels Wine
    /// cannot make); by default IntegrityLevelOf. This process's own level is always read.
    void SetIntegrityQuery(std::function<std::optional<DWORD>(DWORD pid)> query) {
        integrityOf_ = std::move(query);
    }

    static constexpr size_t kMaxRequestBytes = size_t{16} << 20;
    static constexpr size_t kMaxAnswerBytes = size_t{1} << 20;

private:
    bool SendBytes(const std::string& bytes);
    /// True when `reply` belongs to a process that may command this one (see Receive).
    bool MayCommand(HWND reply) const;

    std::uint32_t code_;
    std::wstring className_;
    std::wstring title_;
    HANDLE event_ = nullptr;
    std::function<std::optional<DWORD>(DWORD pid)> integrityOf_;
};

/// The mandatory integrity level of process `pid` (a SECURITY_MANDATORY_*_RID value: low 0x1000,
/// medium 0x2000, high 0x3000, system 0x4000); nothing when it cannot be read.
std::optional<DWORD> IntegrityLevelOf(DWORD pid);

}  // namespace tovo::platform::win32
