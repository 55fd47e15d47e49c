// A request arriving on the instance channel: the framing (text up to the first zero byte or the
// end of the stream, refused past the limit) gives the same result however the bytes are cut into
// pieces, and the running copy's readers of the text (show request, import request, panel
// request) take whatever it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/panel_requests.h"
#include "import/import_request.h"
#include "platform/request_frame.h"
#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tovo::platform::RequestFrame;
    if (size < 2) return 0;
    const std::size_t limit = data[0];  // small, so that the limit is reached
    std::uint32_t cuts = data[1] * 2654435761u;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);

    // What the stream means, read in one piece.
    const std::size_t zero = stream.find('\0');
    const std::string_view text = stream.substr(0, zero);
    RequestFrame::State expected = RequestFrame::State::Complete;
    if (text.size() > limit)
        expected = RequestFrame::State::TooLong;
    else if (zero == std::string_view::npos && text.empty())
        expected = RequestFrame::State::Nothing;

    // The same stream in pieces of 1 to 8 bytes, then its end.
    RequestFrame frame(limit);
    std::string_view rest = stream;
    while (!rest.empty()) {
        const std::size_t n = std::min<std::size_t>(rest.size(), 1 + (cuts & 7));
        cuts = (cuts >> 3) | (cuts << 29);
        if (frame.Add(rest.substr(0, n)) != RequestFrame::State::More) break;
        rest.remove_prefix(n);
    }
    if (frame.End() != expected) __builtin_trap();
    if (expected == RequestFrame::State::Complete && frame.Text() != text) __builtin_trap();
    if (expected != RequestFrame::State::Complete && !frame.Text().empty()) __builtin_trap();

    if (expected == RequestFrame::State::Complete) {
        const std::string request = frame.TakeText();
        (void)tovo::shell::ParseShowRequest(request);
        (void)tovo::shell::IsWinShowRequest(request);
        (void)tovo::import::ParseImportRequest(request);
        (void)tovo::desktop::AnswerPanelRequest(request, tovo::desktop::PanelRequestHandlers{});
    }
    return 0;
}
