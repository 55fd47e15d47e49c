#pragma once
// What a drop carries, read from the formats desktop toolkits offer: local files, and addresses
// dragged from a browser with the text that came with them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dropped_entry.h"

namespace tovo::import {

/// One dropped thing (the adapters hand these over).
using platform::DroppedEntry;

/// Drop formats, best first: an address with its title (UTF-16, then UTF-8), then a URI list.
inline constexpr std::string_view kDropFormatMozUrl = "text/x-moz-url";
inline constexpr std::string_view kDropFormatNetscapeUrl = "_NETSCAPE_URL";
inline constexpr std::string_view kDropFormatUriList = "text/uri-list";

/// The local path of a "file:" URI (host empty or "localhost", percent escapes decoded); nothing
/// for other URIs, other hosts, or escapes that decode to a zero byte.
std::optional<std::string> FilePathFromUri(std::string_view uri);

/// The host name of an address ("https://user@www.example.org:8080/x" gives "www.example.org");
/// empty when it has none.
std::string HostOfAddress(std::string_view address);

/// The entries of the data of one drop format, in the order given. Lines of a URI list that are
/// comments or empty are skipped; "file:" URIs become paths, other URIs with a scheme addresses.
/// The two URL formats hold address and title lines in turn. An unknown format gives nothing.
std::vector<DroppedEntry> ParseDropData(std::string_view format, std::string_view bytes);

/// The data of one drop in one format.
struct DropPart {
    std::string format;
    std::string bytes;
};

/// The entries of a drop that came in several formats: the URI list when there is one (it holds
/// every entry; some sources put only the first into their other formats), else the first format
/// that gives entries; an address takes its title from an address format that names the same
/// address.
std::vector<DroppedEntry> ParseDrop(const std::vector<DropPart>& parts);

}  // namespace tovo::import
