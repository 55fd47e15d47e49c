#pragma once
// Which font families the web engine can draw with, asked of fontconfig.

#include <string_view>

namespace tovo::platform::linux_os {

/// True when fontconfig's best match for `family` is that family itself or one of the stand-ins
/// its configuration lists for it ahead of the generic fallbacks every name gets (as "Liberation
/// Sans" or "Nimbus Sans" for "Arial"). The web engine then draws with it; otherwise it passes on
/// to the next family of a style's list.
bool FontFamilyUsable(std::string_view family);

}  // namespace tovo::platform::linux_os
