#include "platform/linux/file_watch_linux.h"

namespace tovo::platform::linux_os {
namespace {

std::string BaseName(GFile* file) {
    if (file == nullptr) return {};
    char* name = g_file_get_basename(file);
    std::string out = name != nullptr ? name : "";
    g_free(name);
    return out;
}

}  // namespace

GioFileWatch::~GioFileWatch() {
    Stop();
}

bool GioFileWatch::Watch(const std::string& dir,
                         std::function<void(const std::string& name)> changed) {
    Stop();
    GObjectPtr<GFile> folder(g_file_new_for_path(dir.c_str()));
    GError* error = nullptr;
    // Renames are reported as such, so an atomic replacement names its target.
    GObjectPtr<GFileMonitor> monitor(
        g_file_monitor_directory(folder.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
    if (error != nullptr) g_error_free(error);
    if (!monitor) return false;
    changed_ = std::move(changed);
    handler_ =
        g_signal_connect(monitor.get(), "changed", G_CALLBACK(&GioFileWatch::OnChanged), this);
    monitor_ = std::move(monitor);
    return true;
}

void GioFileWatch::Stop() {
    if (!monitor_) return;
    g_signal_handler_disconnect(monitor_.get(), handler_);
    g_file_monitor_cancel(monitor_.get());
    monitor_.reset();
    handler_ = 0;
    changed_ = nullptr;
}

void GioFileWatch::OnChanged(GFileMonitor* /*monitor*/, GFile* file, GFile* other,
                             GFileMonitorEvent event, gpointer self) {
    auto* watch = static_cast<GioFileWatch*>(self);
    if (!watch->changed_ || event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED ||
        event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT || event == G_FILE_MONITOR_EVENT_UNMOUNTED)
        return;
    // Copied: the receiver may stop or replace the watch.
    auto changed = watch->changed_;
    if (std::string name = BaseName(file); !name.empty()) changed(name);
    if (event == G_FILE_MONITOR_EVENT_RENAMED)
        if (std::string name = BaseName(other); !name.empty()) changed(name);
}

}  // namespace tovo::platform::linux_os
