#pragma once
// The single-instance rule: the first start from a data folder owns a channel named after the
// folder's instance key; later starts hand it a request text and quit.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovo::platform {

/// The prefix of every show request: exactly ten characters.
inline constexpr std::string_view kShowRequestPrefix = "@Tova-IPC:";
/// The only command a running copy acts on.
inline constexpr std::string_view kShowCommand = "WinShow";

/// "@Tova-IPC:" + `command`.
inline std::string BuildShowRequest(std::string_view command) {
    std::string text(kShowRequestPrefix);
    text.append(command);
    return text;
}

/// The command of a show request, read up to the first zero byte; nothing when the text does not
/// start with the prefix.
inline std::optional<std::string> ParseShowRequest(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (!text.starts_with(kShowRequestPrefix)) return std::nullopt;
    return std::string(text.substr(kShowRequestPrefix.size()));
}

/// True when `text` is a show request whose command is "WinShow" (the panel is to be shown).
inline bool IsWinShowRequest(std::string_view text) {
    std::optional<std::string> command = ParseShowRequest(text);
    return command && *command == kShowCommand;
}

enum class InstanceRole {
    First,   ///< this process owns the channel
    Second,  ///< another process of this user owns it
    Failed,  ///< the channel could not be made; run as a first instance without it
};

class InstanceChannel {
public:
    InstanceChannel() = default;
    virtual ~InstanceChannel() = default;
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    /// Tries to own the channel of `instanceKey`.
    virtual InstanceRole Claim(std::string_view instanceKey) = 0;
    /// Second instance: sends `text` to the owner. Returns false when it could not be delivered.
    virtual bool Send(std::string_view instanceKey, std::string_view text) = 0;
    /// Second instance: sends `text` and waits for the owner's answer. Returns nothing when no
    /// owner of this user took the request.
    virtual std::optional<std::string> Request(std::string_view instanceKey,
                                               std::string_view text) = 0;
    /// First instance: `receiver` is called on the UI thread with each request text received from
    /// a process of the same user.
    void SetReceiver(std::function<void(const std::string& text)> receiver) {
        receiver_ = std::move(receiver);
    }
    /// First instance: like the receiver, but its result is sent back to the requesting process.
    /// Takes the place of the receiver when both are set.
    void SetResponder(std::function<std::string(const std::string& text)> responder) {
        responder_ = std::move(responder);
        deferred_ = nullptr;
    }

    /// Gives the answer to one request; called once, on the UI thread.
    using Reply = std::function<void(std::string answer)>;
    using DeferredResponder = std::function<void(const std::string& text, Reply reply)>;
    /// First instance: like the responder, but the answer may come later, when `reply` is called
    /// (a request the page answers). Takes the place of the responder. A channel that must answer
    /// before the call returns keeps this default: a reply not given by then is lost, and the
    /// requester is told so.
    virtual void SetDeferredResponder(DeferredResponder responder) {
        if (!responder) {
            SetResponder(nullptr);
            return;
        }
        SetResponder([responder = std::move(responder)](const std::string& text) {
            auto answer = std::make_shared<std::optional<std::string>>();
            responder(text, [answer](std::string a) {
                if (!*answer) *answer = std::move(a);
            });
            return answer->value_or("error: the running copy could not answer at once");
        });
    }

protected:
    /// What the channel hands each request to (any may be empty; at most one of the responders
    /// is set).
    std::function<void(const std::string&)> receiver_;
    std::function<std::string(const std::string&)> responder_;
    DeferredResponder deferred_;
};

}  // namespace tovo::platform
