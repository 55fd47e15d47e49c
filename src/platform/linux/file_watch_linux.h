#pragma once
// Folder watching with a GIO file monitor (inotify underneath).
#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/file_watch_port.h"
#include "platform/linux/gobject_ptr_linux.h"

namespace tovo::platform::linux_os {

/// Events are dispatched by the main context of the thread that called Watch.
class GioFileWatch final : public FileWatchPort {
public:
    GioFileWatch() = default;
    ~GioFileWatch() override;
    GioFileWatch(const GioFileWatch&) = delete;
    GioFileWatch& operator=(const GioFileWatch&) = delete;

    bool Watch(const std::string& dir,
               std::function<void(const std::string& name)> changed) override;
    void Stop() override;

private:
    static void OnChanged(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event,
                          gpointer self);

    GObjectPtr<GFileMonitor> monitor_;
    gulong handler_ = 0;
    std::function<void(const std::string&)> changed_;
};

}  // namespace tovo::platform::linux_os
