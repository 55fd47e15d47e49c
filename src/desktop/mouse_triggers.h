#pragma once
// The mouse triggers: which button the `mouseHotKey` setting names, and what each click of it
// does — toggle the panel, be taken from the window under the pointer, or pass on untouched. The
// words and decisions are declared with the port (platform/mouse_port.h) and defined here, once.
#include "platform/mouse_port.h"

namespace tovo::desktop {

using platform::ArmedTriggerButton;
using platform::DecideButtonPress;
using platform::DecideButtonRelease;
using platform::MouseDecision;
using platform::MouseTriggerSettings;
using platform::PointerOver;
using platform::TaskListDoubleClick;
using platform::TriggerButton;
using platform::TriggerButtonFor;

}  // namespace tovo::desktop
