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
    platform::IconRenderer& renderer;  ///< draws the picker's icons
    webhost::IconService& cache;       ///< makes the item's cache file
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

/// The icons of a file as the picker shows them: every icon group of a program or library, the
/// icon file's best image, or the file's own icon. Each a PNG file.
std::vector<std::string> IconsOfFile(const std::string& file, platform::IconRenderer& renderer,
                                     int pixels);

class CustomIcons final : public webhost::CustomIconService {
public:
    explicit CustomIcons(CustomIconParts parts) : p_(std::move(parts)) {}

    std::string ChooseItemIcon(std::string_view itemId, std::string_view target) override;
    std::string PickIconFromSpec(std::string_view targetAndSpec) override;

private:
    std::optional<platform::PickedIcon> Pick(const std::string& file, int index);
    std::string Stored(const std::string& path) const;

    CustomIconParts p_;
};

}  // namespace tovo::icons
