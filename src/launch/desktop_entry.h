#pragma once
// Desktop shortcuts: the file name rules and the text of a desktop entry (".desktop" file).
#include <functional>
#include <string>
#include <string_view>

#include "platform/launch_port.h"
#include "platform/shortcut_port.h"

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

/// A value of a desktop entry key, escaped as the format's string type wants it.
std::string EscapeEntryValue(std::string_view value);

/// One argument of an "Exec" key, quoted where needed and with "%" doubled (before the value
/// escaping of EscapeEntryValue).
std::string QuoteExecArgument(std::string_view argument);

/// "file://" URI of an absolute path, percent-encoding every byte outside the unreserved set
/// and "/".
std::string FileUri(std::string_view path);

/// The desktop entry text for a shortcut: a web link or a document/folder target gives a
/// "Type=Link" entry with "URL"; a program (or a target that does not exist) a
/// "Type=Application" entry whose "Exec" is the target and the arguments (split like a shell
/// would, never evaluated), with "Path" and "Comment".
std::string BuildDesktopEntry(const platform::ShortcutPlan& plan, platform::TargetKind kind);

}  // namespace tovo::launch
