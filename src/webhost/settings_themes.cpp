#include "webhost/settings_themes.h"

#include "platform/files.h"

namespace tovo::webhost {

namespace {

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string DefaultThemeText() {
    return "// The built-in look. Choosing this file (or any file whose name begins with\n"
           "// \"default.\") shows it whatever the file holds.\n"
           "//\n"
           "// A theme of your own: copy this file under another name ending in \".less\", remove\n"
           "// the \"//\" before the variables you want to change, and pick it under Settings >\n"
           "// Interface > Theme. Rules of your own may follow the variables.\n"
           "//\n"
           "// @colorSelection: #fff;             // text colour of selected text\n"
           "// @colorSelectionBG: #338fff;        // background of selected text\n"
           "// @colorText: #5a5a5a;               // page text, title bar buttons\n"
           "// @colorPrimary: #e6e6e6;            // title bar, group column, dialog headers\n"
           "// @colorSecondary: #fff;             // item area, search layer, dialogs, buttons\n"
           "// @colorBorder: #d3d3d3;             // panel and dialog border, search field\n"
           "// @colorShadow: rgba(0, 0, 0, .5);   // panel and dialog shadow\n"
           "// @colorHover: #dcdcdc;              // hovered tabs and buttons\n"
           "// @colorActive: #d2d2d2;             // active tab, pressed buttons\n"
           "// @colorIconText: #5a5a5a;           // item captions\n"
           "// @colorIconBorder: #d3d3d3;         // border of hovered items\n"
           "// @colorIconHover: rgba(0, 0, 0, .05);\n"
           "// @colorIconActive: rgba(0, 0, 0, .1);\n"
           "// @colorMenuText: #5a5a5a;           // menus, dialogs, form fields\n"
           "// @colorMenuBG: #fff;\n"
           "// @colorMenuBorder: #d3d3d3;\n"
           "// @colorMenuShadow: rgba(0, 0, 0, .6);\n"
           "// @colorMenuHover: #dcdcdc;\n"
           "// @colorTipText: #5a5a5a;            // item tooltip\n"
           "// @colorTipBG: #fff;\n"
           "// @colorTipBorder: #d3d3d3;\n"
           "// @scrollbarWH: 8px;                 // scroll bar width\n";
}

bool PrepareSkinFolder(const std::string& skinDir) {
    if (!sys::MakeDirectories(skinDir)) return false;
    for (const std::string& name : sys::ListFiles(skinDir)) {
        if (EqualsNoCase(name, "default.less")) return true;
    }
    std::string dir = skinDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += sys::PathSeparator();
    return sys::WriteFileAtomic(dir + "default.less", DefaultThemeText());
}

}  // namespace tovo::webhost
