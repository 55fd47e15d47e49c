#pragma once
// Making the icon image of an icon spec: which picture an item shows, decided here; the desktop
// (icon theme, file types, image decoders) answers through platform::IconRenderer.
#include <string>
#include <string_view>
#include <vector>

#include "platform/icon_port.h"

namespace tovo::icons {

/// Largest custom image copied as it is, and largest program file read for its icons.
using platform::kMaxIconSourceBytes;
/// Largest picture shown as its own icon (larger ones get their type's icon).
inline constexpr unsigned long long kMaxPreviewBytes = 20ull * 1048576ull;

/// The icon image bytes of `spec` at `pixels`: a PNG file, except for a custom ".png", ".jpg",
/// ".jpeg" or ".bmp" file, whose bytes are returned unchanged. Empty when no icon is obtainable
/// (missing target without a custom icon, unreadable file, no icon at the index).
std::string MakeIconImage(std::string_view spec, platform::IconRenderer& renderer, int pixels);

/// The "Icon" key of the "[Desktop Entry]" group of a desktop entry text; empty when absent.
std::string DesktopEntryIcon(std::string_view entryText);

/// The program an "Exec" value starts: its first word, unquoted ("env" and its variable
/// assignments skipped). Empty when there is none.
std::string ExecProgram(std::string_view exec);

/// The icon of the installed program whose "TryExec" or "Exec" names `program` (an absolute
/// path): entries naming the same path win over entries naming only the file name. Empty when
/// none does.
std::string InstalledProgramIcon(const std::string& program,
                                 const std::vector<platform::InstalledApp>& apps);

/// `name` looked up in the folders of the PATH variable when it holds no separator; the full
/// path of the first existing file, or `name` unchanged.
std::string ResolveOnPath(const std::string& name);

}  // namespace tovo::icons
