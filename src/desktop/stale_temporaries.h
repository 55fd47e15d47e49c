#pragma once
// Temporary siblings left behind by saves that never finished. Every file the program replaces is
// first written as "<name>.tmp-<pid>-<number>" beside it and then renamed over it; a process killed
// between the two leaves that sibling behind.
#include <string>
#include <string_view>

namespace tovo::desktop {

/// The writer's process id when `fileName` has the form of a save's temporary sibling, else 0.
unsigned long TemporaryWriterPid(std::string_view fileName);

/// Removes from `dir` (ending in the separator) every temporary sibling whose writer is no longer
/// running; a save in progress in another process is left alone. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& dir);

}  // namespace tovo::desktop
