#pragma once
// The skin folder the user drops themes into: made on start, with a "default.less" that selects
// the built-in look and lists the variables a theme can redefine.
#include <string>

namespace tovo::webhost {

/// The text of "default.less": comments only, so choosing it shows the built-in look.
std::string DefaultThemeText();

/// Makes `skinDir` when missing and writes "default.less" into it unless a file of that name
/// (in any letter case) is there. Returns false when the folder or the file cannot be made;
/// existing files are never touched.
bool PrepareSkinFolder(const std::string& skinDir);

}  // namespace tovo::webhost
