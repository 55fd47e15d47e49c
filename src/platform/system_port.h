#pragma once
// The built-in system commands: power, session, screen and media keys.
namespace tovo::platform {

enum class SystemAction {
    PowerOff,
    Reboot,
    Hibernate,
    Suspend,
    LogOut,
    LockScreen,
    ScreenOff,
    KeepAwake,  ///< keep the display and the system awake until EndKeepAwake
    EndKeepAwake,
    VolumeUp,
    VolumeDown,
    VolumeMute,
    MediaPrevious,
    MediaPlayPause,
    MediaNext,
};

class SystemControl {
public:
    virtual ~SystemControl() = default;
    /// Carries out the action; returns at once. False when it could not be requested (for
    /// EndKeepAwake without a held request: true).
    virtual bool Perform(SystemAction action) = 0;
};

}  // namespace tovo::platform
