#pragma once
// The text-field menu both pages open with a right click in an input: its entries with their
// captions from the host's language section, and the editing command behind each entry.
#include <vector>

#include "platform/popup_menu_port.h"
#include "platform/web_engine.h"

namespace tovo::shell {
class LanguageStore;
}

namespace tovo::webhost {

/// Command numbers of the text-field menu.
enum TextMenuCommand : int {
    kTextUndo = 1101,
    kTextCut = 1102,
    kTextCopy = 1103,
    kTextPaste = 1104,
    kTextDelete = 1105,
    kTextSelectAll = 1106,
    kTextDeleteAll = 1107,
};

/// Undo, —, cut, copy, paste, delete, —, select all, delete all; captions from `menu.revoke`,
/// `menu.cut`, `menu.copy`, `menu.paste`, `menu.del`, `menu.selectAll`, `menu.delAll` (empty when
/// the pack lacks one).
std::vector<platform::MenuEntry> TextMenuEntries(const shell::LanguageStore& language);

/// Carries out a text-field menu command on the focused field of `view`; "delete all" selects
/// everything first. Returns false for a number that is not a text-field command.
bool RunTextMenuCommand(platform::WebView& view, int command);

}  // namespace tovo::webhost
