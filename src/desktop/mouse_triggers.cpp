#include "desktop/mouse_triggers.h"

namespace tovo::platform {

std::optional<TriggerButton> TriggerButtonFor(int mouseHotKey) {
    switch (mouseHotKey) {
        case 514: return TriggerButton{1, true};
        case 517: return TriggerButton{3, true};
        case 519: return TriggerButton{2, false};
        case 520: return TriggerButton{2, true};
        case 523: return TriggerButton{9, true};  // forward (XBUTTON2)
        case 524: return TriggerButton{8, true};  // back (XBUTTON1)
        default: return std::nullopt;
    }
}

std::optional<TriggerButton> ArmedTriggerButton(const MouseTriggerSettings& s) {
    if (s.taskListDouble) return std::nullopt;
    if (!(s.hotKeyEnable && s.toggleAnywhere) && !s.desktopShow) return std::nullopt;
    return TriggerButtonFor(s.mouseHotKey);
}

MouseDecision DecideButtonPress(const MouseTriggerSettings& s, PointerOver over, bool quiet) {
    std::optional<TriggerButton> button = ArmedTriggerButton(s);
    if (!button || quiet || over == PointerOver::OwnWindow) return {};
    const bool anywhere = s.hotKeyEnable && s.toggleAnywhere;
    if (!anywhere && !(s.desktopShow && over == PointerOver::Desktop)) return {};
    return {!button->onRelease, true};
}

MouseDecision DecideButtonRelease(const MouseTriggerSettings& s, bool pressClaimed) {
    std::optional<TriggerButton> button = ArmedTriggerButton(s);
    if (!pressClaimed) return {};
    return {button && button->onRelease, true};
}

bool TaskListDoubleClick::OnLeftRelease(long long nowMs, PointerOver over, bool quiet) {
    if (quiet || over == PointerOver::OwnWindow) return false;
    const bool hit = last_ >= 0 && nowMs - last_ <= kIntervalMs && over == PointerOver::TaskList;
    last_ = nowMs;
    return hit;
}

}  // namespace tovo::platform
