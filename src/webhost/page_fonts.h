#pragma once
// The font families of the launcher page's style, trimmed to those the system can draw.

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tovo::webhost {

/// The families the page's style asks for, first choice first ("sans-serif" closes the list).
/// ui/main.less names the same list as @fontFamily.
inline constexpr std::array<std::string_view, 4> kPageFontFamilies{"Microsoft YaHei", "微软雅黑",
                                                                   "PingFang SC", "Arial"};

/// The page's family list as a CSS value ("'Arial', sans-serif"), without the families `usable`
/// turns down. The engine would pass over a missing family anyway, but it looks each one up
/// again for every size and weight it draws, which costs a first start tens of milliseconds.
std::string PageFontFamilyCss(const std::function<bool(std::string_view family)>& usable);

}  // namespace tovo::webhost
