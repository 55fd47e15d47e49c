#include "desktop/memory_trim.h"

namespace tovo::desktop {

void MemoryTrim::Reevaluate(bool panelVisible, bool enabled) {
    if (panelVisible || !enabled) {
        timers_.Kill(kTrimTimerId);
        return;
    }
    timers_.Arm(kTrimTimerId, kTrimIntervalMs, [this] { trim_(); });
    trim_();
}

}  // namespace tovo::desktop
