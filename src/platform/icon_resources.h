#pragma once
// Icons stored in Windows files, read without any Windows call: icon files (".ico") and the icon
// groups of programs and libraries (".exe", ".dll": the RT_GROUP_ICON and RT_ICON resources of a
// PE image). Every read is bounds-checked, so damaged or hostile files give nothing, never a
// crash.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::platform {

/// One image of an icon: its size in pixels (256 for the "0" of the directory), colour depth and
/// bytes (a PNG file, or a DIB as icon files store it).
struct IconImageEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::string_view data;
};

/// The images of an icon file; empty when `ico` is not a readable icon file.
std::vector<IconImageEntry> ReadIcoEntries(std::string_view ico);

/// The image that shows best at `pixels`: the smallest at least that large (deepest colour among
/// equals), else the largest. Nothing for an empty list.
std::optional<IconImageEntry> BestIconEntry(const std::vector<IconImageEntry>& entries, int pixels);

/// Bytes an image decoder reads for one entry: PNG data as it is, a DIB wrapped into an icon file
/// with that one image.
std::string EntryAsImageFile(const IconImageEntry& entry);

/// Number of icon groups in a PE image; 0 when it has none or is not a readable PE image.
int CountIconGroups(std::string_view pe);

/// The best image for `pixels` of icon group `index` of a PE image, as EntryAsImageFile gives it.
/// `index` counts groups in resource order from 0; a negative index names the group whose
/// resource id is -index. Nothing when there is no such group or it cannot be read.
std::optional<std::string> IconGroupImage(std::string_view pe, int index, int pixels);

}  // namespace tovo::platform
