#include "webhost/resource_server.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "platform/files.h"
#include "shell/bundle.h"
#include "webhost/item_id.h"

namespace tovo::webhost {
namespace {

constexpr std::string_view kBlankIcon = "ui/images/icons/blank.png";
constexpr std::string_view kWebLinkIcon = "ui/images/icons/weblink.png";

// Page files: request name (lower case) -> embedded file.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kPageFiles{{
    {"index.html", "ui/index.html"},
    {"ui/main.less", "ui/main.less"},
    {"ui/main.css", "ui/main.css"},
    {"ui/main.js", "ui/main.js"},
    {"ui/js/lib.js", "ui/js/lib.js"},
    {"ui/js/zui.js", "ui/js/zui.js"},
    {"ui/js/less.js", "ui/js/less.js"},
    // The pinyin table, fetched by the search as text after the first frame.
    {"ui/js/pinyin.txt", "ui/js/pinyin.txt"},
    {"set.html", "ui/set.html"},
    {"ui/set.less", "ui/set.less"},
    {"ui/set.css", "ui/set.css"},
    {"ui/set.js", "ui/set.js"},
    // The licences of the libraries compiled into the program, shown by the settings page.
    {"third-party-notices.txt", "THIRD-PARTY-NOTICES.txt"},
}};

// Image folders the pages may address under "images/".
constexpr std::array<std::string_view, 3> kImageFolders{"search/", "layout/", "set/"};

// Image files per folder (file names compared exactly).
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kImages{{
    {"search/", "cmd.png"},
    {"search/", "run.png"},
    {"search/", "@baidu.png"},
    {"search/", "@bing.png"},
    {"search/", "@google.png"},
    {"search/", "@duckduckgo.png"},
    {"layout/", "logo.png"},
    {"layout/", "loading.png"},
    {"set/", "logo.png"},
}};

// Built-in targets with an icon of their own -> embedded file.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kBuiltinIcons{{
    {"$$shutdown", "ui/images/icons/shutdown.png"},
    {"$$reboot", "ui/images/icons/reboot.png"},
    {"$$dormancy", "ui/images/icons/dormancy.png"},
    {"$$sleep", "ui/images/icons/sleep.png"},
    {"$$cancellation", "ui/images/icons/cancellation.png"},
    {"$$lockscreen", "ui/images/icons/lockscreen.png"},
    {"$$closescreen", "ui/images/icons/closescreen.png"},
    {"$$disableCloseScreen", "ui/images/icons/disableCloseScreen.png"},
    {"$$enableCloseScreen", "ui/images/icons/enableCloseScreen.png"},
    {"$$volumeUp", "ui/images/icons/volumeUp.png"},
    {"$$volumeDown", "ui/images/icons/volumeDown.png"},
    {"$$volumeMute", "ui/images/icons/volumeMute.png"},
    {"$$mediaLast", "ui/images/icons/mediaLast.png"},
    {"$$mediaNext", "ui/images/icons/mediaNext.png"},
    {"$$mediaPlay", "ui/images/icons/mediaPlay.png"},
    {"$computer", "ui/images/icons/computer.png"},
    {"$recycle", "ui/images/icons/recycle.png"},
    {"$controls", "ui/images/icons/controls.png"},
    {"$connections", "ui/images/icons/connections.png"},
    {"$network", "ui/images/icons/network.png"},
    {"$printers", "ui/images/icons/printers.png"},
    {"$startup", "ui/images/icons/startup.png"},
    {"$altstartup", "ui/images/icons/startup.png"},
}};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != Lower(prefix[i])) return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes `s`; a "%" not followed by two hex digits stays as it is. Returns nothing when
// the result would hold a NUL byte (a path cut short at the system boundary).
std::optional<std::string> PercentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%' && i + 2 < s.size()) {
            int hi = HexValue(s[i + 1]);
            int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                c = static_cast<char>(hi * 16 + lo);
                i += 2;
            }
        }
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// A file name that stays inside its folder: no separator, no drive or stream colon, no control
// character, and not made of dots and blanks only (".", "..", and "..." which Windows reads as
// "..").
bool IsPlainFileName(std::string_view name) {
    if (name.find_first_not_of(". ") == std::string_view::npos) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

std::string InFolder(const std::string& dir, std::initializer_list<std::string_view> parts) {
    const char sep = sys::PathSeparator();
    std::string path = dir;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += sep;
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) path += sep;
        path.append(part);
        first = false;
    }
    return path;
}

std::string MimeFromName(std::string_view name) {
    std::string lower = ToLower(name.substr(0, name.find('?')));
    auto ends = [&](std::string_view ext) { return lower.ends_with(ext); };
    if (ends(".html") || ends(".htm")) return "text/html";
    if (ends(".js")) return "application/javascript";
    if (ends(".less") || ends(".txt")) return "text/plain";
    if (ends(".css")) return "text/css";
    if (ends(".json")) return "application/json";
    return {};
}

std::string MimeFromImageBytes(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG")) return "image/png";
    if (bytes.starts_with("GIF8")) return "image/gif";
    if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (bytes.starts_with("BM")) return "image/bmp";
    if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
    return {};
}

ResourceAnswer TextFile(const std::string& path, std::string_view name) {
    return {sys::ReadFile(path).value_or(std::string()), MimeFromName(name)};
}

ResourceAnswer Image(std::string bytes) {
    std::string mime = MimeFromImageBytes(bytes);
    return {std::move(bytes), std::move(mime)};
}

std::optional<ResourceAnswer> Embedded(std::string_view bundleName) {
    std::string_view bytes = bundle::Find(bundleName);
    if (bytes.empty()) return std::nullopt;
    std::string mime = MimeFromName(bundleName);
    if (mime.empty()) mime = MimeFromImageBytes(bytes);
    return ResourceAnswer{std::string(bytes), std::move(mime)};
}

bool Exists(const std::string& path) {
    return !path.empty() && (sys::FileExists(path) || sys::DirectoryExists(path));
}

// Developer overrides of the page files, read from exeDir + "ui/" while `debug` is on. A file
// missing there (or one that cannot be read) is answered with the built-in copy, so a folder
// holding only the files being worked on still gives a whole page.
std::optional<ResourceAnswer> Override(std::string_view name, const ResourceContext& ctx) {
    std::string_view path = name.substr(0, name.find('?'));
    if (path.find("..") != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string_view file;
    if (path == "Index.html")
        file = "index.html";
    else if (path == "ui/main.less")
        file = "main.less";
    else if (path == "ui/main.js")
        file = "main.js";
    else if (path == "set.html")
        file = "set.html";
    else if (path == "ui/set.less")
        file = "set.less";
    else if (path == "ui/set.js")
        file = "set.js";
    else
        return std::nullopt;
    const std::string disk = InFolder(ctx.exeDir, {"ui", file});
    if (Exists(disk)) {
        if (std::optional<std::string> bytes = sys::ReadFile(disk))
            return ResourceAnswer{std::move(*bytes), MimeFromName(file)};
        if (ctx.log) ctx.log("cannot read " + disk + "; the built-in page file is served");
    }
    return Embedded(std::string("ui/").append(file));
}

std::optional<ResourceAnswer> Theme(const ResourceContext& ctx) {
    if (ctx.theme.empty() || StartsWithNoCase(ctx.theme, "default."))
        return ResourceAnswer{"\r\n", "text/plain"};
    if (!IsPlainFileName(ctx.theme)) return std::nullopt;
    return TextFile(InFolder(ctx.exeDir, {"skin", ctx.theme}), ".less");
}

std::optional<ResourceAnswer> PageFile(std::string_view name, const ResourceContext& ctx) {
    if (ctx.debug) {
        if (auto answer = Override(name, ctx)) return answer;
    }
    if (StartsWithNoCase(name, "skin/")) return Theme(ctx);
    const std::string lower = ToLower(name);
    for (const auto& [request, file] : kPageFiles) {
        if (lower == request) return Embedded(file);
    }
    return std::nullopt;
}

std::optional<ResourceAnswer> ImageFile(std::string_view rest) {
    for (std::string_view folder : kImageFolders) {
        if (!StartsWithNoCase(rest, folder)) continue;
        std::string_view file = rest.substr(folder.size());
        for (const auto& [f, name] : kImages) {
            if (f == folder && name == file) {
                std::string bundleName = "ui/images/";
                bundleName.append(folder).append(file);
                return Embedded(bundleName);
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ResourceAnswer> EmbeddedImage(std::string_view bundleName) {
    return Image(std::string(bundle::Find(bundleName)));
}

std::optional<ResourceAnswer> IconRoute(std::string_view rest, const ResourceContext& ctx) {
    std::string text(rest);
    ReplaceAll(text, "%46", ".");
    // An engine may have escaped the separators' vertical bars.
    ReplaceAll(text, "%7C", "|");
    ReplaceAll(text, "%7c", "|");
    // Exactly three parts: cache key, item id, icon spec.
    const size_t first = text.find("||");
    if (first == std::string::npos) return std::nullopt;
    const size_t second = text.find("||", first + 2);
    if (second == std::string::npos || text.find("||", second + 2) != std::string::npos)
        return std::nullopt;
    auto key = PercentDecode(std::string_view(text).substr(0, first));
    auto itemId = PercentDecode(std::string_view(text).substr(first + 2, second - first - 2));
    auto rawSpec = PercentDecode(std::string_view(text).substr(second + 2));
    if (!key || !itemId || !rawSpec || !IsItemId(*itemId)) return std::nullopt;

    std::string spec = std::move(*rawSpec);
    if (!spec.empty() && spec.back() == '/') spec.pop_back();
    if (ctx.paths != nullptr) spec = ctx.paths->Expand(spec);
    const std::string target = spec.substr(0, spec.find('|'));
    const bool builtin = target.starts_with('$');
    const bool webLink = StartsWithNoCase(target, "URL:");

    // Answers `bytes` (or the cache file when none are given), remembering them in the memory
    // cache.
    const std::string cacheFile = InFolder(ctx.cacheDir, {"icon", *itemId + ".png"});
    auto answerCached = [&](std::optional<std::string> bytes) {
        if (!bytes) bytes = sys::ReadFile(cacheFile).value_or(std::string());
        if (ctx.memoryCache && ctx.iconMemory != nullptr) ctx.iconMemory->Store(*key, *bytes);
        return Image(std::move(*bytes));
    };
    auto haveCacheFile = [&] {
        return sys::FileExists(cacheFile) ||
               (ctx.icons != nullptr && ctx.icons->CreateIconCache(*itemId, spec));
    };

    auto targetExists = [&] {
        return ctx.icons != nullptr ? ctx.icons->TargetExists(target) : Exists(target);
    };
    // The cache file made in the background; the answer follows once it is there. `fallback`
    // answers when no file could be made.
    auto madeLater = [&](std::string_view fallback) -> std::optional<ResourceAnswer> {
        IconService* icons = ctx.icons;
        IconMemoryCache* memory = ctx.memoryCache ? ctx.iconMemory : nullptr;
        // An item whose last attempt failed (or was ended for taking too long) is not tried
        // again on every display, only when the page asks for its file to be made.
        if (!icons->IsPending(*itemId) && icons->LastAttemptFailed(*itemId))
            return EmbeddedImage(fallback.empty() ? kBlankIcon : fallback);
        if (!icons->IsPending(*itemId) && !icons->QueueIconCache(*itemId, spec)) {
            if (fallback.empty()) return std::nullopt;
            return EmbeddedImage(fallback);
        }
        *ctx.deferred = [icons, memory, id = *itemId, key = *key, cacheFile,
                         fallback = std::string(fallback)](
                            std::function<void(std::optional<ResourceAnswer>)> done) {
            icons->WhenReady(id, [memory, key, cacheFile, fallback, done](bool) {
                std::optional<std::string> bytes = sys::ReadFile(cacheFile);
                if (!bytes || bytes->empty()) {
                    // Nothing was made (or the extraction was ended for taking too long): the
                    // default picture, not remembered, so the next rebuild tries again.
                    done(EmbeddedImage(fallback.empty() ? kBlankIcon : fallback));
                    return;
                }
                if (memory != nullptr) memory->Store(key, *bytes);
                done(Image(std::move(*bytes)));
            });
        };
        return ResourceAnswer{};
    };
    const bool background = ctx.deferred != nullptr && ctx.icons != nullptr;

    if (ctx.memoryCache) {
        if (!builtin && !webLink && !targetExists()) return EmbeddedImage(kBlankIcon);
        if (ctx.iconMemory != nullptr) {
            if (auto bytes = ctx.iconMemory->Find(*key)) return Image(std::move(*bytes));
        }
    }
    if (builtin) return Image(std::string(BuiltinTargetIcon(target)));
    if (webLink) {
        if (spec.empty() || EqualsNoCase(spec, "URL:|") || EqualsNoCase(spec, "URL:"))
            return EmbeddedImage(kWebLinkIcon);
        if (background && (ctx.icons->IsPending(*itemId) || !sys::FileExists(cacheFile)))
            return madeLater(kWebLinkIcon);
        if (haveCacheFile()) return answerCached(std::nullopt);
        return EmbeddedImage(kWebLinkIcon);
    }
    if (!targetExists()) return answerCached(std::string(bundle::Find(kBlankIcon)));
    if (*itemId == "0") {
        // Extracted on every request, never cached.
        std::string bytes = ctx.icons != nullptr ? ctx.icons->IconImage(spec) : std::string();
        if (bytes.empty()) return std::nullopt;
        return Image(std::move(bytes));
    }
    if (background && (ctx.icons->IsPending(*itemId) || !sys::FileExists(cacheFile)))
        return madeLater({});
    if (haveCacheFile()) return answerCached(std::nullopt);
    return std::nullopt;
}

// Strips "file:" with any slashes after it; returns the rest.
std::string_view WithoutFileScheme(std::string_view url) {
    if (!StartsWithNoCase(url, "file:")) return url;
    url.remove_prefix(5);
    while (url.starts_with('/')) url.remove_prefix(1);
    return url;
}

std::optional<ResourceAnswer> PathRoute(std::string_view path, const ResourceContext& ctx) {
    if (StartsWithNoCase(path, "cache/icon/")) return IconRoute(path.substr(11), ctx);
    if (StartsWithNoCase(path, "images/")) return ImageFile(path.substr(7));
    return std::nullopt;
}

}  // namespace

bool IconService::TargetExists(std::string_view target) const {
    return Exists(std::string(target));
}

std::string_view BuiltinTargetIcon(std::string_view target) {
    for (const auto& [name, file] : kBuiltinIcons) {
        if (name == target) return bundle::Find(file);
    }
    return {};
}

std::optional<ResourceAnswer> ServeResource(std::string_view url, const ResourceContext& ctx) {
    const std::string_view rest = WithoutFileScheme(url);
    // The file forms of images and icons come first: an icon's target path may itself hold "tova:".
    if (StartsWithNoCase(rest, "images/") || StartsWithNoCase(rest, "cache/icon/"))
        return PathRoute(rest, ctx);
    if (const size_t marker = rest.find("tova:"); marker != std::string_view::npos) {
        std::string_view name = rest.substr(marker + 5);
        // "tova:/images/..." and "tova:///cache/icon/..." address the same things as the file
        // forms.
        std::string_view trimmed = name;
        while (trimmed.starts_with('/')) trimmed.remove_prefix(1);
        if (trimmed.starts_with("tova:")) {  // a "tova:" form wrapped once more
            name = trimmed.substr(5);
            trimmed = name;
            while (trimmed.starts_with('/')) trimmed.remove_prefix(1);
        }
        if (StartsWithNoCase(trimmed, "images/") || StartsWithNoCase(trimmed, "cache/icon/"))
            return PathRoute(trimmed, ctx);
        if (name.empty()) return std::nullopt;
        return PageFile(name, ctx);
    }
    return std::nullopt;
}

}  // namespace tovo::webhost
