#pragma once
// The wire of the synchronous page -> host calls: the script that defines the bound functions in
// the program's own pages, the request body they post (each argument percent-encoded and
// followed by "&"), and the reply text ("N" no value, "B0"/"B1" a boolean, "T" + text).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web_engine.h"

namespace tovo::platform {

/// The URL the page functions post to; the function name follows.
inline constexpr std::string_view kBridgeUrlPrefix = "tova:bridge/";

/// One function bound into the pages.
struct BoundName {
    std::string name;
    int argCount = 0;
};

/// True when `url` is one of the program's own page addresses: "tova:" + name, "file:tova:" +
/// name or "file:///tova:" + name (schemes without regard to case). Anything else, including
/// "tova:bridge/..." itself, is not a page.
bool IsOwnPageUrl(std::string_view url);

/// True when a page may load `url`: the program's own schemes ("tova:", and "file:" on the local
/// machine, never "file://host/..."), and those answered without any request ("blob:", "data:",
/// "about:"). Everything else (http, https, ftp, ws, a file share) would leave the program.
bool IsOwnRequestUrl(std::string_view url);

/// The project's latest-release record, read by the launcher page's update check: the one address
/// outside the program a page may reach.
inline constexpr std::string_view kReleaseRecordUrl =
    "https://example.com/tovo/releases/latest.json";

/// True for kReleaseRecordUrl, alone or followed by a query ("?..."); nothing else.
bool IsReleaseRecordUrl(std::string_view url);

/// The script run at the start of every document of the program's own pages: defines each
/// function (non-writable) as a synchronous POST to kBridgeUrlPrefix + name, and overrides the
/// given navigator properties ("navigator.platform" -> value). The script does nothing in a
/// document that is not one of the program's pages or not the top frame. Names that are not
/// plain identifiers are left out.
std::string BridgeBootstrapScript(
    const std::vector<BoundName>& functions,
    const std::vector<std::pair<std::string, std::string>>& navigatorValues);

/// The function name of a bridge URL ("tova:bridge/sendMessage" -> "sendMessage"); empty when
/// `url` is not a bridge URL or the name is not a plain identifier.
std::string BridgeFunctionName(std::string_view url);

/// The arguments of a posted body: exactly `count` texts, missing ones "undefined" (the last
/// text may lack its "&"). Percent
/// escapes are decoded (a malformed escape stays as written); bytes that are not UTF-8 are
/// replaced by U+FFFD, so every text is valid UTF-8.
std::vector<std::string> DecodeBridgeArguments(std::string_view body, int count);

/// `text` with every byte sequence that is not UTF-8 (including encoded surrogates and
/// overlong forms) replaced by U+FFFD.
std::string ToValidUtf8(std::string_view text);

/// Reply texts.
std::string EncodeUndefinedReply();
std::string EncodeBoolReply(bool value);
/// The text is made valid UTF-8 first.
std::string EncodeTextReply(std::string_view text);

}  // namespace tovo::platform
