#include "icons/custom_icons.h"

#include "icons/icon_image.h"
#include "platform/icon_resources.h"
#include "icons/icon_spec.h"
#include "platform/files.h"
#include "webhost/item_id.h"

namespace tovo::icons {
namespace {

std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(sep, start);
        parts.emplace_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos) return parts;
        start = pos + 1;
    }
}

bool IsAbsent(std::string_view arg) {
    return arg.empty() || arg == "null" || arg == "undefined";
}

}  // namespace

std::vector<platform::FileFilter> CustomIconFilters(std::string_view caption) {
    std::vector<platform::FileFilter> filters;
    std::vector<std::string> parts = Split(caption, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        platform::FileFilter f{parts[i], {}};
        for (const std::string& pattern : Split(parts[i + 1], ';')) {
            if (pattern.empty()) continue;
            f.patterns.push_back(pattern == "*.*" ? "*" : pattern);
            if (pattern == "*.ico") f.patterns.push_back("*.svg");
            if (pattern == "*.exe") f.patterns.push_back("*.dll");
        }
        if (!f.patterns.empty()) filters.push_back(std::move(f));
    }
    if (filters.empty()) {
        filters.push_back({"*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.svg",
                           {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.ico", "*.svg"}});
        filters.push_back({"*.exe;*.dll", {"*.exe", "*.dll"}});
        filters.push_back({"*", {"*"}});
    }
    return filters;
}

namespace {

// A path a job spec cannot carry: specs are split at "|".
bool UnsafeInSpec(const std::string& path) {
    return path.find('|') != std::string::npos;
}

// Runs one drawing job and takes its picture out of `scratch`.
std::string Draw(const std::string& spec, platform::IconJobRunner& jobs, const std::string& scratch,
                 int pixels) {
    std::string png;
    if (jobs.Run(spec, scratch, pixels) == platform::IconJobResult::Written)
        png = sys::ReadFile(scratch).value_or(std::string());
    sys::RemoveFile(scratch);
    return png;
}

}  // namespace

std::vector<std::string> IconsOfFile(const std::string& file, platform::IconJobRunner& jobs,
                                     const std::string& scratch, int pixels) {
    std::vector<std::string> icons;
    if (file.empty() || UnsafeInSpec(file) || !sys::FileExists(file)) return icons;
    std::optional<unsigned long long> size = sys::FileSize(file);
    std::optional<std::string> bytes;
    if (size && *size <= kMaxIconSourceBytes) bytes = sys::ReadFile(file);
    // Only the resource tables are read here; each picture is drawn by a job from an icon file
    // of that one group, so a large library is not read again for every icon.
    const int groups = bytes ? platform::CountIconGroups(*bytes) : 0;
    if (groups > 0) {
        const std::string source = scratch + ".ico";
        for (int i = 0; i < groups && i < 4096; ++i) {
            std::optional<std::string> image = platform::IconGroupImage(*bytes, i, pixels);
            std::string png;
            if (image && sys::WriteFileAtomic(source, *image))
                png = Draw(source + "|" + source, jobs, scratch, pixels);
            icons.push_back(std::move(png));  // an unreadable group keeps its place (index)
        }
        sys::RemoveFile(source);
        return icons;
    }
    // The file's own icon; for a picture, the picture itself drawn anew.
    std::string one = Draw(file + ",0", jobs, scratch, pixels);
    if (!one.empty()) icons.push_back(std::move(one));
    return icons;
}

std::string PreviewOfFile(const std::string& file, platform::IconJobRunner& jobs,
                          const std::string& scratch, int pixels) {
    if (file.empty() || UnsafeInSpec(file) || !sys::FileExists(file)) return {};
    return Draw(file + ",0", jobs, scratch, pixels);
}

std::string CustomIcons::Scratch() const {
    sys::MakeDirectories(p_.cacheFolder);
    return p_.cacheFolder + "dialog-picture.png";
}

std::string CustomIcons::Stored(const std::string& path) const {
    // A picture kept in the data folder goes wherever that folder goes (a sync tool's copy on
    // another machine, a moved portable copy): it is written relative to the folder.
    if (std::optional<std::string> inside = p_.paths.InDataFolder(path)) return *inside;
    return p_.relativePaths && p_.relativePaths() ? p_.paths.Encode(path) : path;
}

std::optional<platform::PickedIcon> CustomIcons::Pick(const std::string& file, int index) {
    platform::IconPickRequest request;
    request.title = p_.caption("menu.customIcon");
    request.file = file;
    request.index = index;
    platform::IconJobRunner& jobs = p_.jobs;
    const int pixels = p_.pixels;
    request.iconsOf = [&jobs, scratch = Scratch(), pixels](const std::string& f) {
        return IconsOfFile(f, jobs, scratch, pixels);
    };
    return p_.dialogs.PickIcon(request);
}

std::string CustomIcons::ChooseItemIcon(std::string_view itemId, std::string_view target) {
    platform::IconJobRunner& jobs = p_.jobs;
    const std::string chosen = p_.dialogs.ChooseFile(
        p_.caption("tips.openFile"), CustomIconFilters(p_.caption("filter.customIcon")),
        [&jobs, scratch = Scratch()](const std::string& file) {
            return PreviewOfFile(file, jobs, scratch, kPreviewPixels);
        });
    if (chosen.empty()) return {};
    // The cache file is named after the item: only plain numbers become file names.
    if (!webhost::IsItemId(itemId)) return {};
    const std::string stored = Stored(chosen);
    const std::string ext = LowerExtension(chosen);
    std::string reply;
    bool ok = false;
    if (IsPlainImageExtension(ext)) {
        // The picture is used as it is, at its own size.
        reply = stored + ",0";
        std::optional<unsigned long long> size = sys::FileSize(chosen);
        std::optional<std::string> bytes;
        if (size && *size <= kMaxIconSourceBytes) bytes = sys::ReadFile(chosen);
        ok = bytes && sys::MakeDirectories(p_.cacheFolder) &&
             sys::WriteFileAtomic(p_.cacheFolder + std::string(itemId) + ".png", *bytes);
    } else if (ext == ".ico" || ext == ".svg") {
        reply = stored + ",0";
        ok = p_.cache.CreateIconCache(itemId, chosen + ",0");
    } else if (ext == ".exe" || ext == ".dll") {
        std::optional<platform::PickedIcon> picked = Pick(chosen, 0);
        if (!picked) return {};
        reply = Stored(picked->file) + "," + std::to_string(picked->index);
        const std::string owner = IsAbsent(target) ? std::string() : std::string(target);
        ok = p_.cache.CreateIconCache(
            itemId, owner + "|" + picked->file + "," + std::to_string(picked->index));
    } else {
        reply = stored;
        ok = p_.cache.CreateIconCache(itemId, chosen);
    }
    return ok ? reply : std::string();
}

std::string CustomIcons::PickIconFromSpec(std::string_view targetAndSpec) {
    const IconSpec spec = SplitIconSpec(targetAndSpec);
    const std::string file = spec.file.empty() ? std::string() : p_.paths.Expand(spec.file);
    std::optional<platform::PickedIcon> picked = Pick(file, spec.index);
    if (!picked || picked->file.empty()) return {};
    return Stored(picked->file) + "," + std::to_string(picked->index);
}

}  // namespace tovo::icons
