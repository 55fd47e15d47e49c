#include "platform/linux/timers_linux.h"

#include <glib.h>

namespace tovo::platform::linux_os {

namespace {

gboolean Fire(gpointer data) {
    // Copy the callback first: it may kill or re-arm its own timer.
    auto onFire = static_cast<std::function<void()>*>(data);
    std::function<void()> call = *onFire;
    call();
    return G_SOURCE_CONTINUE;
}

}  // namespace

GlibTimers::~GlibTimers() {
    for (auto& [id, timer] : timers_) g_source_remove(timer->source);
}

bool GlibTimers::Arm(unsigned id, unsigned intervalMs, std::function<void()> onFire) {
    Kill(id);
    auto timer = std::make_unique<Timer>();
    timer->onFire = std::move(onFire);
    timer->source = g_timeout_add(intervalMs, Fire, &timer->onFire);
    if (timer->source == 0) return false;
    timers_[id] = std::move(timer);
    return true;
}

void GlibTimers::Kill(unsigned id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    g_source_remove(it->second->source);
    timers_.erase(it);
}

}  // namespace tovo::platform::linux_os
