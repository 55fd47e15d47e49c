#pragma once
// File system services. Paths are UTF-8 texts; on Windows they are converted to UTF-16 here, so
// callers never deal with code pages.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovo::sys {

/// The folder separator of this platform: '/' on Linux, '\\' on Windows.
char PathSeparator();

/// Returns the whole content of a file, or nothing when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);

/// Replaces `path` with `bytes` atomically: a sibling temporary file is written, flushed to disk
/// and renamed over the target. Returns false (and leaves the old file untouched) on any failure.
/// A new file is readable by its owner only (mode 0600 on POSIX); a replaced one keeps its mode.
/// `beforeRename`, when given, runs after the temporary file is flushed and just before the
/// rename; when it returns false nothing is replaced and the result is false (a writer checks
/// there that nobody replaced the file since it read it).
bool WriteFileAtomic(const std::string& path, std::string_view bytes,
                     const std::function<bool()>& beforeRename = {});

/// What SwapFileAtomic found in the place it filled.
struct Displaced {
    /// True when `bytes` is exactly the file the swap took out of the place, in the same atomic
    /// step that put the new one in (nothing there: `bytes` is empty). False when this file
    /// system can only rename over the old file: then `beforeRename` was the last look and
    /// `bytes` is empty.
    bool exact = false;
    std::optional<std::string> bytes;
};

/// As WriteFileAtomic, but the new file trades places with the old one in one atomic step and the
/// old content is handed back, so that a version another program put there in the very last
/// instant is never silently overwritten. Falls back to the plain rename (after `beforeRename`)
/// where the file system cannot trade places. Nothing on failure, the old file untouched.
std::optional<Displaced> SwapFileAtomic(const std::string& path, std::string_view bytes,
                                        const std::function<bool()>& beforeRename = {});

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

/// Removes a file. Returns true when it is gone afterwards (a missing file counts as removed).
bool RemoveFile(const std::string& path);

/// Renames a file, replacing the target. Returns false on failure.
bool RenameFile(const std::string& from, const std::string& to);

/// Creates a folder and every missing parent. Returns true when the folder exists afterwards.
/// Folders it creates are private to their owner (mode 0700 on POSIX); existing ones keep theirs.
bool MakeDirectories(const std::string& path);

/// Names (not paths) of the plain files in a folder; empty when it cannot be read.
std::vector<std::string> ListFiles(const std::string& dir);

/// Size of a file in bytes, or nothing when it does not exist.
std::optional<unsigned long long> FileSize(const std::string& path);

/// The user's temporary folder, ending in the separator.
std::string TempDirectory();

/// Full path of the running executable, or an empty text when it cannot be found.
std::string ExecutablePath();

}  // namespace tovo::sys
