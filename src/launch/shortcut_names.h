#pragma once
// Shortcut files: the name rules shared by every desktop.
#include <functional>
#include <string>
#include <string_view>

namespace tovo::launch {

/// The item name as a file name: each of \ / : * ? " < > | (and a NUL byte) becomes "_"; an
/// empty name becomes "_".
std::string ShortcutBaseName(std::string_view name);

/// Ten characters for a colliding name: each a digit or a letter a-z with equal chance, then
/// uniform within its class. `random` yields uniformly distributed 32-bit numbers.
std::string RandomSuffix(const std::function<unsigned()>& random);

/// `folder` + base name + `extension`; when that name is taken (`taken` says so), "-" and
/// RandomSuffix are put before the extension. The second name is not tested again.
std::string ShortcutFileName(std::string_view folder, std::string_view name,
                             std::string_view extension,
                             const std::function<bool(const std::string&)>& taken,
                             const std::function<unsigned()>& random);

}  // namespace tovo::launch
