#include "import/drop_import.h"

#include "import/desktop_file.h"
#include "import/internet_shortcut.h"
#include "platform/arguments.h"
#include "launch/launch_rules.h"
#include "platform/system_shell_link.h"
#include "store/stored_text.h"
#include "webhost/bridge_services.h"

namespace tovo::import {
namespace {

using webhost::DroppedItem;

bool IsSeparator(char c, char separator) {
    return c == separator || (separator == '\\' && c == '/');
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Valid UTF-8 without zero bytes; invalid sequences become U+FFFD.
std::string CleanText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        std::size_t n = store::Utf8SequenceLength(s);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            n = 1;
        } else if (s[0] != '\0') {
            out.append(s.substr(0, n));
        }
        s.remove_prefix(n);
    }
    return out;
}

// The working folder is left out when it is the target's own folder, which is where items run
// by default.
std::string SimplifyWorkingDir(const std::string& workingDir, const std::string& target,
                               char separator) {
    if (workingDir.empty()) return workingDir;
    std::string folder = workingDir;
    while (folder.size() > 1 && folder.back() == separator) folder.pop_back();
    if (folder.back() != separator) folder += separator;
    std::size_t last = target.rfind(separator);
    if (last != std::string::npos && target.compare(0, last + 1, folder) == 0) return {};
    return workingDir;
}

std::string DropOwnIcon(std::string icon, const std::string& target) {
    if (icon == ",0" || icon == target + ",0") icon.clear();
    return icon;
}

std::string Encoded(const std::string& text, const ImportContext& ctx) {
    if (!ctx.encodePaths || !ctx.paths || text.empty()) return text;
    return ctx.paths->Encode(text);
}

DroppedItem FromShellLink(const std::string& path, std::string name, const ImportContext& ctx) {
    ShellLink link = ReadShellLink(path).value_or(ShellLink{});
    if ((name.empty() || link.target.empty()) && ctx.shellLinkFallback) {
        if (auto system = ctx.shellLinkFallback(path)) link = std::move(*system);
    }
    // A link nobody can read still opens through the desktop: the item runs the file itself.
    std::string target = link.target.empty() ? path : link.target;
    std::string icon =
        DropOwnIcon(link.iconLocation + "," + std::to_string(link.iconIndex), target);
    std::string workingDir = SimplifyWorkingDir(link.workingDir, target, '\\');
    return {std::move(name),          Encoded(target, ctx),        Encoded(link.arguments, ctx),
            Encoded(workingDir, ctx), std::move(link.description), std::move(icon)};
}

std::string DesktopIcon(const std::string& icon, const ImportContext& ctx) {
    if (icon.empty()) return {};
    if (icon.find('/') != std::string::npos) return icon + ",0";
    std::string file = ctx.iconFile ? ctx.iconFile(icon) : std::string();
    return file.empty() ? std::string() : file + ",0";
}

// The item of an address with `name`, or nothing when the address is refused.
std::optional<DroppedItem> AddressItem(std::string name, const std::string& address,
                                       std::string icon, const ImportContext& ctx) {
    ShortcutAddress use = ClassifyShortcutAddress(address, ctx.separator);
    switch (use.kind) {
        case ShortcutAddress::Kind::Web:
            return DroppedItem{std::move(name), "URL:" + use.text, {}, {}, {}, std::move(icon)};
        case ShortcutAddress::Kind::LocalPath:
            return DroppedItem{std::move(name),
                               Encoded(use.text, ctx),
                               {},
                               {},
                               {},
                               DropOwnIcon(std::move(icon), use.text)};
        case ShortcutAddress::Kind::Refused: break;
    }
    return std::nullopt;
}

std::optional<DroppedItem> FromDesktopFile(const std::string& path, std::string name,
                                           const ImportContext& ctx) {
    std::optional<DesktopFile> entry = ReadDesktopFile(path, ctx.locale);
    if (!entry) return DroppedItem{std::move(name), Encoded(path, ctx), {}, {}, {}, {}};
    if (!entry->name.empty()) name = entry->name;
    DroppedItem item{std::move(name), {}, {}, {}, entry->comment, {}};
    if (entry->type == "Link" && !entry->url.empty()) {
        auto link = AddressItem(std::move(item.n), entry->url, DesktopIcon(entry->icon, ctx), ctx);
        if (link) link->t = std::move(item.t);
        return link;
    }
    std::vector<std::string> args = SplitExec(entry->exec);
    // Without a command the entry itself is the target: the desktop knows how to open it.
    std::string target = args.empty() ? path : args.front();
    std::string parameters;
    for (std::size_t k = 1; k < args.size(); ++k) {
        if (k > 1) parameters += ' ';
        parameters += platform::QuoteArgument(args[k]);
    }
    item.ico = DropOwnIcon(DesktopIcon(entry->icon, ctx), target);
    item.d = Encoded(SimplifyWorkingDir(entry->path, target, '/'), ctx);
    item.u = Encoded(target, ctx);
    item.p = Encoded(parameters, ctx);
    return item;
}

}  // namespace

std::optional<ShellLink> SystemShellLinkReader(const std::string& path) {
    auto system = sys::ReadSystemShellLink(path);
    if (!system) return std::nullopt;
    ShellLink link;
    link.target = std::move(system->target);
    link.arguments = std::move(system->arguments);
    link.workingDir = std::move(system->workingDir);
    link.description = std::move(system->description);
    link.iconLocation = std::move(system->iconFile);
    link.iconIndex = system->iconIndex;
    return link;
}

bool IsImportedWebScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

ShortcutAddress ClassifyShortcutAddress(std::string_view address, char separator) {
    const std::string scheme = launch::AddressScheme(address);
    if (IsImportedWebScheme(scheme)) return {ShortcutAddress::Kind::Web, std::string(address)};
    if (scheme != "file") return {};
    std::optional<std::string> path = FilePathFromUri(address);
    if (!path || path->empty()) return {};
    if (separator == '\\') {
        // "/C:/a" is the drive path "C:\a"; anything without a drive is refused.
        std::string& p = *path;
        const bool drive = p.size() >= 3 && p[0] == '/' && p[2] == ':' &&
                           ((p[1] >= 'A' && p[1] <= 'Z') || (p[1] >= 'a' && p[1] <= 'z'));
        if (!drive) return {};
        p.erase(0, 1);
        for (char& c : p)
            if (c == '/') c = '\\';
    }
    return {ShortcutAddress::Kind::LocalPath, std::move(*path)};
}

std::string FileNameOf(std::string_view path, char separator) {
    while (path.size() > 1 && IsSeparator(path.back(), separator)) path.remove_suffix(1);
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1], separator)) --i;
    return std::string(i == path.size() ? path : path.substr(i));  // the root keeps its name
}

std::string_view ExtensionOf(std::string_view fileName) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] == '.')
            dot = i;
        else if (fileName[i] == ' ')
            dot = std::string_view::npos;
    }
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
}

std::optional<DroppedItem> ImportEntry(const DroppedEntry& entry, const ImportContext& ctx) {
    std::optional<DroppedItem> item;
    if (entry.path.empty()) {
        if (entry.url.empty()) return std::nullopt;
        std::string name = entry.title.empty() ? HostOfAddress(entry.url) : entry.title;
        if (name.empty()) name = entry.url;
        item = AddressItem(std::move(name), entry.url, {}, ctx);
        if (!item) return std::nullopt;
    } else {
        const std::string& path = entry.path;
        // A target that is not UTF-8 cannot reach the page unchanged, so it could never run.
        if (!store::IsValidUtf8(path)) return std::nullopt;
        std::string fileName = FileNameOf(path, ctx.separator);
        if (fileName.empty()) return std::nullopt;
        std::string_view extension = ExtensionOf(fileName);
        std::string name = fileName.substr(0, fileName.size() - extension.size());
        if (name.empty()) name = fileName;  // ".profile" keeps its whole name
        const std::string ext = Lower(extension);
        if (ctx.isDirectory(path)) {
            item = DroppedItem{fileName, Encoded(path, ctx), {}, {}, {}, {}};
        } else if (ext == ".url") {
            auto shortcut = ReadInternetShortcut(path);
            if (!shortcut || shortcut->url.empty()) return std::nullopt;
            item = AddressItem(name, shortcut->url, InternetShortcutIcon(*shortcut), ctx);
            if (!item) return std::nullopt;
        } else if (ext == ".lnk") {
            item = FromShellLink(path, name, ctx);
        } else if (ext == ".desktop") {
            item = FromDesktopFile(path, name, ctx);
        } else {
            item = DroppedItem{name, Encoded(path, ctx), {}, {}, {}, {}};
        }
    }
    if (item->n.empty() || item->u.empty()) return std::nullopt;
    for (const std::string* field : {&item->u, &item->p, &item->d})
        if (!store::IsValidUtf8(*field) || field->find('\0') != std::string::npos)
            return std::nullopt;
    for (std::string* field : {&item->n, &item->t, &item->ico}) *field = CleanText(*field);
    return item;
}

namespace {

std::vector<std::string> BuildScripts(const std::vector<DroppedEntry>& drop,
                                      const ImportContext& ctx, std::size_t& items) {
    constexpr std::string_view kPrefix = "javascript:";
    const std::size_t perScript = ctx.itemsPerScript == 0 ? 1 : ctx.itemsPerScript;
    std::vector<std::string> scripts;
    std::size_t inLast = perScript;
    for (const DroppedEntry& entry : drop) {
        auto item = ImportEntry(entry, ctx);
        if (!item) continue;
        ++items;
        std::string script = webhost::AddIconItemScript(*item);
        if (inLast < perScript) {
            scripts.back() += script.substr(kPrefix.size());  // one label is enough
            ++inLast;
        } else {
            scripts.push_back(std::move(script));
            inLast = 1;
        }
    }
    if (!scripts.empty()) scripts.push_back(webhost::SaveCfgScript());
    return scripts;
}

}  // namespace

std::vector<std::string> ImportScripts(const std::vector<DroppedEntry>& drop,
                                       const ImportContext& ctx) {
    std::size_t items = 0;
    return BuildScripts(drop, ctx, items);
}

std::size_t ImportDroppedFiles(const std::vector<DroppedEntry>& drop, const ImportContext& ctx,
                               const std::function<void(const std::string& script)>& runScript) {
    std::size_t added = 0;
    for (const std::string& script : BuildScripts(drop, ctx, added)) runScript(script);
    return added;
}

}  // namespace tovo::import
