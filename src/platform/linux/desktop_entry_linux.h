#pragma once
// The text of a desktop entry (".desktop" file), as the shortcuts on Linux desktops are written.
#include <string>
#include <string_view>

#include "platform/launch_port.h"
#include "platform/shortcut_port.h"

namespace tovo::platform::linux_os {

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

}  // namespace tovo::platform::linux_os
