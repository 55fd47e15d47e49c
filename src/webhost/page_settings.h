#pragma once
// The launcher page's side of the configuration: the settings document answered to "loadCfg"
// "getJson", the user search engines parsed from `soList`, and the new-version gate of "loadCfg"
// "isAllowUpdates".
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.h"

namespace tovo::webhost {

/// One user search engine: a `soList` line "key|name|encode|ico|url".
struct SearchEngine {
    std::string key;
    std::string name;
    bool encode = false;  ///< the third field is "true" in any letter case
    std::string ico;
    std::string url;
};

/// The search engines of a `soList` text, in line order. Lines end in "\n" or "\r\n"; a line that
/// does not split at the vertical bar into exactly five fields is skipped. Never fails; an empty
/// or unusable text gives an empty list.
std::vector<SearchEngine> ParseSearchEngines(std::string_view soList);

/// The page settings document as compact JSON text: `isAdmin`, then the page's view of `config`
/// in the fixed member order the launcher page reads (`disableTabHover` inverted, `tabHoverDelay`
/// at least 0, `soList` as an array of search-engine objects). Never fails.
std::string BuildPageSettingsJson(const shell::Config& config, bool isAdmin);

/// Outcome of the new-version gate.
struct UpdateGate {
    bool due = false;    ///< a new-version check may run now
    std::string record;  ///< text to store in `lastCheckUpdateTime` (always today)
};

/// The new-version gate. `today` is the local date as "yyyyMMdd"; `last` is the stored
/// `lastCheckUpdateTime`. Due when today >= last + 3, both read as integers (so a month or year
/// change counts as many days). A missing, empty or non-numeric `last` counts as no earlier check:
/// not due. A non-numeric `today` is never due. The caller stores `record` on every call.
UpdateGate CheckUpdateGate(std::string_view today, std::string_view last);

}  // namespace tovo::webhost
