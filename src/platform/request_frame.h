#pragma once
// The framing of a request on the instance channel: the text runs up to its first zero byte, or
// to the end of the stream when no zero byte comes. Bytes arrive in pieces of any size.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tovo::platform {

class RequestFrame {
public:
    enum class State {
        More,      ///< no end yet: wait for more bytes
        Complete,  ///< Text() is the request
        TooLong,   ///< longer than the limit: refused, never acted on cut short
        Nothing,   ///< the stream ended before any byte came: no request at all
    };

    /// `limit`: the longest request text accepted.
    explicit RequestFrame(std::size_t limit) : limit_(limit) {}

    /// Bytes that arrived. Once the state is no longer More, further bytes are ignored.
    State Add(std::string_view bytes) {
        if (state_ != State::More) return state_;
        const std::size_t zero = bytes.find('\0');
        const std::string_view part = bytes.substr(0, zero);
        // Nothing past the limit is kept: a stream without end cannot fill the memory.
        if (part.size() > limit_ - text_.size()) {
            text_.clear();
            state_ = State::TooLong;
            return state_;
        }
        text_.append(part);
        if (zero != std::string_view::npos) state_ = State::Complete;
        return state_;
    }
    /// The sender ended the stream.
    State End() {
        if (state_ == State::More) state_ = text_.empty() ? State::Nothing : State::Complete;
        return state_;
    }

    State state() const { return state_; }
    /// The request text (without its zero byte) once Complete.
    const std::string& Text() const { return text_; }
    std::string TakeText() { return std::move(text_); }

private:
    std::size_t limit_;
    std::string text_;
    State state_ = State::More;
};

}  // namespace tovo::platform
