#pragma once
// Folder watching with ReadDirectoryChangesW on a thread of its own; the names reach the UI
// thread through its task hand-over.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/file_watch_port.h"

namespace tovo::platform::win32 {

/// Needs InitUiThread (ui_thread_win32.h) before Watch.
class Win32FileWatch final : public FileWatchPort {
public:
    Win32FileWatch() = default;
    ~Win32FileWatch() override;
    Win32FileWatch(const Win32FileWatch&) = delete;
    Win32FileWatch& operator=(const Win32FileWatch&) = delete;

    bool Watch(const std::string& dir,
               std::function<void(const std::string& name)> changed) override;
    void Stop() override;

    /// What the watching thread and the tasks it posted share; public for the thread's code.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace tovo::platform::win32
