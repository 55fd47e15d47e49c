#include "store/memory_trim.h"

namespace tovo::store {

void MemoryTrim::Reevaluate(bool panelVisible, bool enabled) {
    if (panelVisible || !enabled) {
        timers_.Kill(kTrimTimerId);
        return;
    }
    timers_.Arm(kTrimTimerId, kTrimIntervalMs, [this] { trim_(); });
    trim_();
}

}  // namespace tovo::store
