#pragma once
// Icon specs: the text the page builds for an item's icon. It names the item's target, and
// optionally a custom icon file with the index of one icon inside it:
//   target                 the target's own icon
//   target,index           an icon out of the target file itself
//   target|file            the icon of a custom file (an image, an icon file, a program)
//   target|file,index      icon number `index` of a file holding several
#include <string>
#include <string_view>

namespace tovo::icons {

struct IconSpec {
    std::string target;  ///< the item's target ("URL:" for web links); empty when unusable
    std::string file;    ///< the custom icon file; empty when there is none
    int index = 0;       ///< icon index inside the file (or the target); 0 when absent
    bool hasIndex = false;
};

/// Splits a spec at "|" and then at its last "," (only when what follows is a decimal integer,
/// possibly negative, so a path holding a comma stays whole). A spec with more than two
/// "|"-parts yields an empty target and file. On Windows every "/" becomes "\"; on Linux "/" is
/// the separator and paths are kept as they are.
IconSpec SplitIconSpec(std::string_view spec);

/// The lower-cased extension of a path including its dot (".png"), or an empty text.
std::string LowerExtension(std::string_view path);

/// True when `ext` (lower case, with the dot) names an image file used as it is.
bool IsPlainImageExtension(std::string_view ext);

}  // namespace tovo::icons
