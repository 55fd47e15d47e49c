#include "icons/icon_image.h"

#include <cstdlib>

#include "platform/icon_resources.h"
#include "icons/icon_spec.h"
#include "platform/files.h"

namespace tovo::icons {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string BaseName(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool HasSeparator(std::string_view path) {
    return path.find('/') != std::string_view::npos || path.find('\\') != std::string_view::npos;
}

std::optional<std::string> ReadLimited(const std::string& path, unsigned long long limit) {
    std::optional<unsigned long long> size = sys::FileSize(path);
    if (!size || *size > limit) return std::nullopt;
    return sys::ReadFile(path);
}

bool IsPeExtension(std::string_view ext) {
    return ext == ".exe" || ext == ".dll" || ext == ".cpl" || ext == ".ocx" || ext == ".scr" ||
           ext == ".icl" || ext == ".mun";
}

std::string PeIcon(const std::string& path, int index, platform::IconRenderer& r, int pixels) {
    std::optional<std::string> bytes = ReadLimited(path, kMaxIconSourceBytes);
    if (!bytes) return {};
    std::optional<std::string> image = platform::IconGroupImage(*bytes, index, pixels);
    return image ? r.RenderImage(*image, pixels) : std::string();
}

std::string IcoIcon(const std::string& path, platform::IconRenderer& r, int pixels) {
    std::optional<std::string> bytes = ReadLimited(path, kMaxIconSourceBytes);
    if (!bytes) return {};
    std::optional<platform::IconImageEntry> best =
        platform::BestIconEntry(platform::ReadIcoEntries(*bytes), pixels);
    return r.RenderImage(best ? platform::EntryAsImageFile(*best) : *bytes, pixels);
}

// An "Icon" value: an absolute path is a picture, anything else a theme name.
std::string NamedIcon(const std::string& icon, platform::IconRenderer& r, int pixels) {
    if (icon.empty()) return {};
    if (icon.front() == '/') return r.RenderImageFile(icon, pixels);
    return r.ThemeIcon(icon, pixels);
}

std::string TargetIcon(const std::string& rawTarget, int index, platform::IconRenderer& r,
                       int pixels) {
    if (rawTarget.empty() || rawTarget.starts_with('$')) return {};
    const std::string target = ResolveOnPath(rawTarget);
    const bool isDir = sys::DirectoryExists(target);
    if (!isDir && !sys::FileExists(target)) return {};
    const std::string ext = LowerExtension(target);
    if (!isDir) {
        if (ext == ".desktop") {
            if (auto text = ReadLimited(target, 1048576)) {
                std::string image = NamedIcon(DesktopEntryIcon(*text), r, pixels);
                if (!image.empty()) return image;
            }
        } else if (IsPeExtension(ext)) {
            // A Windows program shows its own icon, as it would at home.
            std::string image = PeIcon(target, index, r, pixels);
            if (!image.empty()) return image;
        } else if (ext == ".ico") {
            std::string image = IcoIcon(target, r, pixels);
            if (!image.empty()) return image;
        }
        if (r.IsProgram(target)) {
            std::string image =
                NamedIcon(InstalledProgramIcon(target, r.InstalledApps()), r, pixels);
            if (image.empty()) image = r.ThemeIcon("application-x-executable", pixels);
            if (!image.empty()) return image;
        }
        if (r.ContentType(target).starts_with("image/")) {
            std::optional<unsigned long long> size = sys::FileSize(target);
            if (size && *size <= kMaxPreviewBytes) {
                std::string image = r.RenderImageFile(target, pixels);
                if (!image.empty()) return image;
            }
        }
    }
    return r.FileIcon(target, pixels);
}

}  // namespace

std::string MakeIconImage(std::string_view spec, platform::IconRenderer& r, int pixels) {
    const IconSpec s = SplitIconSpec(spec);
    if (s.file.empty()) return TargetIcon(s.target, s.index, r, pixels);
    const std::string ext = LowerExtension(s.file);
    if (IsPlainImageExtension(ext)) {
        // Used as it is, at its own size.
        return ReadLimited(s.file, kMaxIconSourceBytes).value_or(std::string());
    }
    if (ext == ".ico") return IcoIcon(s.file, r, pixels);
    if (IsPeExtension(ext)) return PeIcon(s.file, s.index, r, pixels);
    if (ext == ".svg" || ext == ".svgz" || ext == ".gif" || ext == ".xpm" || ext == ".tif" ||
        ext == ".tiff" || ext == ".webp") {
        return r.RenderImageFile(s.file, pixels);
    }
    // Any other file: the desktop's icon of that file.
    return TargetIcon(s.file, s.index, r, pixels);
}

std::string DesktopEntryIcon(std::string_view text) {
    bool inMain = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain || !line.starts_with("Icon")) continue;
        std::string_view rest = Trim(line.substr(4));
        if (!rest.starts_with('=')) continue;  // "Icon[de]=" and other keys
        return std::string(Trim(rest.substr(1)));
    }
    return {};
}

std::string ExecProgram(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ' ' || c == '\t') {
            if (any || !word.empty()) words.push_back(word);
            word.clear();
            any = false;
            if (words.size() > 32) break;
        } else {
            word += c;
        }
    }
    if (any || !word.empty()) words.push_back(word);
    size_t i = 0;
    if (i < words.size() && BaseName(words[i]) == "env") {
        ++i;
        while (i < words.size() &&
               (words[i].find('=') != std::string::npos || words[i].starts_with('-')))
            ++i;
    }
    return i < words.size() ? words[i] : std::string();
}

std::string InstalledProgramIcon(const std::string& program,
                                 const std::vector<platform::InstalledApp>& apps) {
    const std::string base = BaseName(program);
    std::string byName;
    for (const platform::InstalledApp& app : apps) {
        if (app.icon.empty()) continue;
        for (const std::string& named : {app.tryExec, ExecProgram(app.exec)}) {
            if (named.empty()) continue;
            if (named == program) return app.icon;
            if (byName.empty() && !HasSeparator(named) && named == base &&
                ResolveOnPath(named) == program)
                byName = app.icon;
        }
    }
    return byName;
}

std::string ResolveOnPath(const std::string& name) {
    if (name.empty() || HasSeparator(name)) return name;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return name;
    const char listSep = sys::PathSeparator() == '\\' ? ';' : ':';
    std::string_view dirs(path);
    while (!dirs.empty()) {
        size_t end = dirs.find(listSep);
        std::string_view dir = dirs.substr(0, end);
        dirs = end == std::string_view::npos ? std::string_view() : dirs.substr(end + 1);
        if (dir.empty()) continue;
        std::string candidate(dir);
        if (candidate.back() != sys::PathSeparator()) candidate += sys::PathSeparator();
        candidate += name;
        if (sys::FileExists(candidate)) return candidate;
    }
    return name;
}

}  // namespace tovo::icons
