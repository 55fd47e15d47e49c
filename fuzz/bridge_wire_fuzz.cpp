// The body a page posts for a bridge call, as the host reads it: the argument count (from the
// first byte), percent decoding and UTF-8 repair, then dispatch to a bridge without services and
// the reply text. Every argument must come out as valid UTF-8, exactly `count` of them, and
// arguments that a page encodes must decode back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/stored_text.h"
#include "webhost/main_bridge.h"
#include "platform/bridge_wire.h"

namespace {

// What the page's encodeURIComponent makes of UTF-8 text.
std::string EncodeComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') ||
                           std::string_view("-_.!~*'()").find(ch) != std::string_view::npos;
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int count = data[0] % 8;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<std::string> args = tovo::platform::DecodeBridgeArguments(body, count);
    if (static_cast<int>(args.size()) != count) __builtin_trap();
    for (const std::string& arg : args) {
        if (!tovo::store::IsValidUtf8(arg)) __builtin_trap();
        // Repairing valid text changes nothing.
        if (tovo::platform::ToValidUtf8(arg) != arg) __builtin_trap();
    }

    // The decoded arguments, posted again the way the page posts them, decode to themselves.
    std::string again;
    for (const std::string& arg : args) again += EncodeComponent(arg) + "&";
    if (tovo::platform::DecodeBridgeArguments(again, count) != args) __builtin_trap();

    // Dispatched like "sendMessage" (six arguments); the reply text is valid UTF-8.
    const std::vector<std::string> call = tovo::platform::DecodeBridgeArguments(body, 6);
    tovo::webhost::BridgeRequest request;
    request.type = call[0];
    request.action = call[1];
    for (std::size_t i = 0; i < 4; ++i) request.args[i] = call[i + 2];
    tovo::webhost::MainBridge bridge(tovo::webhost::MainBridgeServices{});
    const tovo::webhost::BridgeReply reply = bridge.Handle(request);
    if (reply.kind == tovo::webhost::BridgeReply::Kind::Text &&
        !tovo::store::IsValidUtf8(tovo::platform::EncodeTextReply(reply.text)))
        __builtin_trap();
    return 0;
}
