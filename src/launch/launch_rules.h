#pragma once
// The launch engine's decisions as plain functions: run-mode words, priority words, built-in
// target tokens, the working-folder rule and the error captions.
#include <optional>
#include <string>
#include <string_view>

#include "platform/launch_port.h"
#include "platform/system_port.h"

namespace tovo::launch {

/// What a run mode asks for (the first of "null", "admin", "mini", "free" found, any case).
enum class RunVerb { NoRun, Open, Elevated, Minimized, ChooseApplication };

/// The verb of a mode text; NoRun when it holds none of the four words.
RunVerb VerbOfMode(std::string_view mode);

/// The priority the mode asks for with "|pc-1".."|pc-5" (any case; with several, the highest
/// digit wins); nothing when there is none.
std::optional<platform::PriorityLevel> PriorityOfMode(std::string_view mode);

/// True when `text` contains `word`, comparing ASCII letters without regard to case.
bool ContainsNoCase(std::string_view text, std::string_view word);

/// The folder of a "$" token (exact, case-sensitive); any other text gives the desktop.
platform::ShellFolder ShellFolderOfToken(std::string_view token);

/// The action of a "$$" token (exact, case-sensitive); nothing for an unknown token.
std::optional<platform::SystemAction> SystemActionOfToken(std::string_view token);

/// True for a text that starts with a URI scheme of two or more characters ("https:",
/// "mailto:"), so drive letters ("C:") do not count.
bool IsWebAddress(std::string_view text);

/// The scheme of an address, lower-cased ("https" for "HTTPS://x"); empty when `text` is no
/// address by IsWebAddress.
std::string AddressScheme(std::string_view text);

/// True when the address of a "URL:" item may go to the desktop's handler of its scheme: it has
/// a scheme, and not one whose handler opens local files or runs script text ("file",
/// "javascript", "vbscript", "data"). Such an item is shown as an address, so it must never end
/// up starting a program.
bool IsOpenableAddress(std::string_view address);

/// The working folder a start gets: an existing folder gains a trailing separator; an empty one
/// becomes the target's folder up to and including its last separator (empty when it has none).
/// `folderExists` is only asked for non-empty folders.
template <typename FolderExists>
std::string WorkingFolderFor(std::string_view target, std::string folder, char separator,
                             const FolderExists& folderExists) {
    if (folder.empty()) {
        auto last = target.find_last_of(separator);
        if (last == std::string_view::npos) return {};
        return std::string(target.substr(0, last + 1));
    }
    if (folderExists(folder) && folder.back() != '\\' && folder.back() != '/') folder += separator;
    return folder;
}

/// Caption key of a launch failure code ("tips.errFNF" for 2 ...); empty when the code has none.
std::string_view CaptionKeyOfCode(int code);

/// The labels of the launch error box's three lines, from the language pack.
struct LaunchErrorLabels {
    std::string code;
    std::string info;
    std::string path;
};

/// Text of the launch error box.
std::string LaunchErrorText(int code, std::string_view caption, std::string_view file,
                            const LaunchErrorLabels& labels);

}  // namespace tovo::launch
