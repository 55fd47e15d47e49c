#include "desktop/panel_commands.h"

#include "shell/language.h"
#include "shell/bundle.h"
#include "webhost/panel_window.h"
#include "webhost/page_scripts.h"

namespace tovo::desktop {

CommandTargets PanelTargets(webhost::PanelWindow& panel,
                            std::function<void(const std::string& script)> runPageScript) {
    CommandTargets targets;
    targets.panelVisible = [&panel] { return panel.IsVisible(); };
    targets.setPanelVisible = [&panel](bool visible) { panel.SetVisible(visible); };
    targets.togglePanel = [&panel](bool showOnly) { panel.TogglePanel(showOnly); };
    targets.openSettings = [&panel] { panel.OpenSettings(); };
    targets.quit = [&panel] { panel.Quit(false); };
    targets.runPageScript = std::move(runPageScript);
    targets.editor = [&panel](platform::EditorCommand c) {
        if (platform::WebView* view = panel.view()) view->RunEditorCommand(c);
    };
    targets.reloadPage = [&panel] { panel.ReloadPage(); };
    targets.developerTools = [&panel] { panel.ShowDeveloperTools(); };
    return targets;
}

namespace {

platform::MenuEntry Entry(const shell::LanguageStore& language, int id, std::string_view key,
                          bool checked = false) {
    return {id, language.Caption("menu." + std::string(key)), checked};
}

}  // namespace

std::vector<platform::MenuEntry> TrayMenu(const shell::LanguageStore& language, bool debug,
                                          bool undisturbed) {
    std::vector<platform::MenuEntry> out;
    if (debug) {
        out.push_back(Entry(language, kCmdReload, "refresh"));
        out.push_back(Entry(language, kCmdDevTools, "openDebug"));
        out.push_back({});
        out.push_back({});
    }
    out.push_back(Entry(language, kCmdRun, "run"));
    out.push_back(Entry(language, kCmdUndisturbed, "undisturbedMode", undisturbed));
    out.push_back(Entry(language, kCmdRestore, "restore"));
    out.push_back(Entry(language, kCmdSettings, "set"));
    out.push_back(Entry(language, kCmdQuit, "exit"));
    return out;
}

std::string_view TrayIconImage(int variant) {
    switch (variant) {
        case 1: return bundle::Find("ui/images/tray/white.png");
        case 2: return bundle::Find("ui/images/tray/black.png");
        default: return bundle::Find("ui/images/tray/colour.png");
    }
}

bool PanelCommands::Run(int id, bool value, bool explicitValue) {
    auto call = [](const auto& f, auto... args) {
        if (f) f(args...);
        return true;
    };
    auto edit = [this](platform::EditorCommand c) {
        if (t_.editor) t_.editor(c);
        return true;
    };
    switch (id) {
        case kCmdReload: return call(t_.reloadPage);
        case kCmdDevTools: return call(t_.developerTools);
        case kCmdShowHide: {
            bool show = explicitValue ? value : !(t_.panelVisible && t_.panelVisible());
            return call(t_.setPanelVisible, show);
        }
        case kCmdSettings:
        case kCmdAbout: return call(t_.openSettings);
        case kCmdQuit: return call(t_.quit);
        case kCmdRun:
            call(t_.togglePanel, true);
            return call(t_.runPageScript, webhost::ModalExecuteScript());
        case kCmdRestore:
            call(t_.togglePanel, true);
            return call(t_.runPageScript, webhost::RestoreViewScript());
        case kCmdToggle: return call(t_.togglePanel, false);
        case kCmdUndisturbed: undisturbed_ = !undisturbed_; return true;
        case kCmdUndo: return edit(platform::EditorCommand::Undo);
        case kCmdCut: return edit(platform::EditorCommand::Cut);
        case kCmdCopy: return edit(platform::EditorCommand::Copy);
        case kCmdPaste: return edit(platform::EditorCommand::Paste);
        case kCmdDelete: return edit(platform::EditorCommand::Delete);
        case kCmdSelectAll: return edit(platform::EditorCommand::SelectAll);
        case kCmdDeleteAll:
            edit(platform::EditorCommand::SelectAll);
            return edit(platform::EditorCommand::Delete);
        default: return false;
    }
}

}  // namespace tovo::desktop
