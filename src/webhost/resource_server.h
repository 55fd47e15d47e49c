#pragma once
// The resource server: every URL either page loads is offered here first. It answers from the
// files compiled into the program (pages, libraries, images), from the data folder (theme skin,
// developer overrides of the pages, icon cache) and through the icon services; what it declines is
// left to the web engine. It never answers with a file outside the data folder's "ui/" and "skin/"
// folders and the cache folder's "icon/", except for the icon extraction of an item's own target.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "webhost/bridge_services.h"
#include "webhost/host_services.h"

namespace tovo::webhost {

/// A response body and its content type.
struct ResourceAnswer {
    std::string bytes;
    /// "text/html", "text/plain" (LESS sources, the notices), "application/javascript",
    /// "application/json", "image/png", "image/gif", "image/jpeg", "image/bmp", "image/x-icon";
    /// empty when unknown (an empty body, or bytes of no known image type).
    std::string mimeType;
};

/// An answer that comes later (an icon still being made): started with a function that receives
/// the answer on the UI thread (nothing = declined).
using DeferredResource = std::function<void(std::function<void(std::optional<ResourceAnswer>)>)>;

/// What the answers depend on. The pointers may be null: no path expansion, no icon extraction
/// (a missing cache file then counts as a failed extraction), no memory cache.
struct ResourceContext {
    std::string exeDir;    ///< data folder (page overrides "ui/", themes "skin/")
    std::string cacheDir;  ///< cache folder: its "icon/" answers the pages' "cache/icon/" address
    bool debug = false;    ///< the `debug` setting: serve the page overrides from exeDir + "ui/"
                           ///< (the built-in copy of a page file missing there)
    std::string theme;     ///< the `theme` setting: a file name in exeDir + "skin/"
    bool memoryCache = false;  ///< the `MemoryCache` setting
    /// Set when the caller can answer a request later: missing icon cache files are then made in
    /// the background, and for their requests ServeResource stores here how to get the answer
    /// (returning an empty answer that is not to be used).
    DeferredResource* deferred = nullptr;
    const PathService* paths = nullptr;
    IconService* icons = nullptr;
    IconMemoryCache* iconMemory = nullptr;
    /// Messages for the developer (a page override that cannot be read); may be empty.
    std::function<void(const std::string& line)> log{};
};

/// The answer for `url`, in any form the pages use: "tova:" + name ("tova:set.html",
/// "tova:ui/main.js"), "file:///tova:Index.html", "file:tova:ui/main.less",
/// "file:tova:skin/theme.less?" + time, "tova:THIRD-PARTY-NOTICES.txt" (text), "file:/images/" +
/// folder + file, "file:/cache/icon/" + key + "||" + item id + "||" + icon spec + "/"
/// ("file:///..." and "tova:/images/..." work too). Returns nothing when the request is declined
/// (unknown name, malformed icon URL, a theme name or item id that would leave its folder, failed
/// icon extraction). A missing or unreadable theme or icon cache file answers an empty body.
std::optional<ResourceAnswer> ServeResource(std::string_view url, const ResourceContext& ctx);

/// The embedded bytes of the built-in target icon of `target` ("$$shutdown", "$recycle", ...);
/// empty when the target has no icon of its own.
std::string_view BuiltinTargetIcon(std::string_view target);

}  // namespace tovo::webhost
