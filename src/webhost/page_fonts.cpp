#include "webhost/page_fonts.h"

namespace tovo::webhost {

std::string PageFontFamilyCss(const std::function<bool(std::string_view family)>& usable) {
    std::string css;
    for (std::string_view family : kPageFontFamilies) {
        if (usable && !usable(family)) continue;
        css += '\'';
        css += family;
        css += "', ";
    }
    return css + "sans-serif";
}

}  // namespace tovo::webhost
