#include "platform/linux/process_linux.h"

#include <glib-unix.h>
#include <malloc.h>
#include <signal.h>

#include "platform/linux/modal_loops_linux.h"

namespace tovo::platform::linux_os {

LinuxProcess::~LinuxProcess() {
    for (guint source : sources_) g_source_remove(source);
}

void LinuxProcess::ReleaseMemory() {
    malloc_trim(0);
}

void LinuxProcess::WatchEnd(std::function<void()> quit, std::function<void()>) {
    quit_ = std::move(quit);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        sources_.push_back(g_unix_signal_add(
            sig,
            [](gpointer self) -> gboolean {
                auto* process = static_cast<LinuxProcess*>(self);
                // A box open now runs a loop inside the main loop: close it, or the main loop
                // could not end until someone answered it.
                EndModalLoops();
                if (process->quit_) process->quit_();
                return G_SOURCE_CONTINUE;
            },
            this));
    }
}

}  // namespace tovo::platform::linux_os
