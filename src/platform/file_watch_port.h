#pragma once
// Watching a folder for files that other programs create, replace or remove.
#include <functional>
#include <string>

namespace tovo::platform {

/// One watched folder (not its subfolders). Events arrive on the UI thread, in bursts as the
/// system reports them; the receiver sorts out and debounces what it cares about.
class FileWatchPort {
public:
    virtual ~FileWatchPort() = default;
    /// Watches `dir`; `changed` then runs on the UI thread with the name (not the path) of each
    /// file created, written, removed or renamed there (both names of a rename inside the
    /// folder). Watching again replaces the earlier folder. Returns false, watching nothing, when
    /// the folder cannot be watched.
    virtual bool Watch(const std::string& dir,
                       std::function<void(const std::string& name)> changed) = 0;
    /// Stops watching; no event arrives afterwards.
    virtual void Stop() = 0;
};

}  // namespace tovo::platform
