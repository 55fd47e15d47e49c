#pragma once
// What the settings page reads from the host: the settings document of "cfg" "loadJson" and the
// theme list of "cfg" "load" "themeList".
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.h"

namespace tovo::webhost {

/// The settings document as compact JSON text: `version`, then one member per setting the page
/// edits, named after its cfg.ini key, in the page's fixed order. Switches are JSON booleans as
/// stored (`disableTabHover` is not inverted here); most numbers are sent as texts, `mouseHotKey`
/// and `layouNameLine` as numbers; `soList` is the raw text. `memoryCacheStored` is the
/// `MemoryCache` switch as cfg.ini holds it now (the record keeps the value of start-up).
/// Never fails.
std::string BuildSettingsJson(const shell::Config& config, std::string_view version,
                              bool memoryCacheStored);

/// True when a file name ends in ".less" in any letter case.
bool IsThemeFileName(std::string_view name);

/// The theme list as JSON text: the names that are theme files, in the order given, as an array
/// of texts ("[]" when there is none). Never fails.
std::string BuildThemeList(const std::vector<std::string>& fileNames);

/// The theme list of the files in `skinDir` (a missing or unreadable folder gives "[]").
std::string ListThemes(const std::string& skinDir);

}  // namespace tovo::webhost
