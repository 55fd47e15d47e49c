#include "webhost/text_menu.h"

#include "shell/language.h"

namespace tovo::webhost {

std::vector<platform::MenuEntry> TextMenuEntries(const shell::LanguageStore& language) {
    return {
        {kTextUndo, language.Caption("menu.revoke")},
        {0, {}},
        {kTextCut, language.Caption("menu.cut")},
        {kTextCopy, language.Caption("menu.copy")},
        {kTextPaste, language.Caption("menu.paste")},
        {kTextDelete, language.Caption("menu.del")},
        {0, {}},
        {kTextSelectAll, language.Caption("menu.selectAll")},
        {kTextDeleteAll, language.Caption("menu.delAll")},
    };
}

bool RunTextMenuCommand(platform::WebView& view, int command) {
    using platform::EditorCommand;
    switch (command) {
        case kTextUndo: view.RunEditorCommand(EditorCommand::Undo); return true;
        case kTextCut: view.RunEditorCommand(EditorCommand::Cut); return true;
        case kTextCopy: view.RunEditorCommand(EditorCommand::Copy); return true;
        case kTextPaste: view.RunEditorCommand(EditorCommand::Paste); return true;
        case kTextDelete: view.RunEditorCommand(EditorCommand::Delete); return true;
        case kTextSelectAll: view.RunEditorCommand(EditorCommand::SelectAll); return true;
        case kTextDeleteAll:
            view.RunEditorCommand(EditorCommand::SelectAll);
            view.RunEditorCommand(EditorCommand::Delete);
            return true;
        default: return false;
    }
}

}  // namespace tovo::webhost
