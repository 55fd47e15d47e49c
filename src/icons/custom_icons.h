#pragma once
// Custom item icons: the user picks a picture, an icon file or one icon out of a program or
// library; the answer is an icon spec ("path,index") that the page stores in the item, and a file
// chosen through the file dialog makes the item's cache file at once.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/icon_port.h"
#include "webhost/bridge_services.h"
#include "webhost/host_services.h"

namespace tovo::icons {

struct CustomIconParts {
    platform::IconDialogs& dialogs;
    /// Draws the picker's icons and the chooser's previews in the extraction processes: a file
    /// the user points at is never decoded in the panel's process.
    platform::IconJobRunner& jobs;
    webhost::IconService& cache;  ///< makes the item's cache file
    const webhost::PathService& paths;
    std::string cacheFolder;                               ///< ends in the separator
    std::function<bool()> relativePaths;                   ///< `priorityRelativePath` is on
    std::function<std::string(std::string_view)> caption;  ///< language text by key
    int pixels = 48;
};

/// The filters of the file dialog from the language text `filter.customIcon` ("name|patterns|
/// name|patterns...", patterns separated by ";"). Filters listing "*.ico" also take "*.svg", and
/// those listing "*.exe" also take "*.dll", which this program reads as well. A text without a
/// pair gives one filter of every image kind and one of all files.
std::vector<platform::FileFilter> CustomIconFilters(std::string_view caption);

/// Size of the file chooser's preview.
inline constexpr int kPreviewPixels = 128;

/// The icons of a file as the picker shows them: every icon group of a program or library, the
/// icon file's best image, or the file's own icon. Each a PNG file drawn by `jobs`, which writes
/// its work to `scratch` (a file of the program's own, removed afterwards); an icon that could
/// not be drawn is an empty text in its place.
std::vector<std::string> IconsOfFile(const std::string& file, platform::IconJobRunner& jobs,
                                     const std::string& scratch, int pixels);

/// The chooser's preview of `file`: its picture (or its type's icon) at `pixels`, drawn by
/// `jobs` into `scratch`; empty when nothing could be drawn.
std::string PreviewOfFile(const std::string& file, platform::IconJobRunner& jobs,
                          const std::string& scratch, int pixels);

class CustomIcons final : public webhost::CustomIconService {
public:
    explicit CustomIcons(CustomIconParts parts) : p_(std::move(parts)) {}

    std::string ChooseItemIcon(std::string_view itemId, std::string_view target) override;
    std::string PickIconFromSpec(std::string_view targetAndSpec) override;

private:
    std::optional<platform::PickedIcon> Pick(const std::string& file, int index);
    /// The form of a chosen path that the item keeps.
    std::string Stored(const std::string& path) const;
    /// The scratch file of the drawings for the dialogs.
    std::string Scratch() const;

    CustomIconParts p_;
};

}  // namespace tovo::icons
