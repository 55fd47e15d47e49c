#pragma once
// Facts about the running system that path handling needs: environment variables, the file
// system a folder lives on, and how paths are spelled on this platform.
#include <optional>
#include <string>
#include <string_view>

namespace tovo::platform {

class SystemFacts {
public:
    virtual ~SystemFacts() = default;

    /// Value of the environment variable `name` (matched the way the platform matches names:
    /// exactly on Linux, without regard to case on Windows). Nothing when it is not set.
    virtual std::optional<std::string> EnvironmentValue(std::string_view name) const = 0;

    /// Root of the file system (mount point or volume) that holds `path`, as the system spells it:
    /// "/", "/media/usb", "D:\\". Empty when it cannot be found out.
    virtual std::string MountPointOf(std::string_view path) const = 0;

    /// The folder separator: '/' on Linux, '\\' on Windows.
    virtual char PathSeparator() const = 0;

    /// True where two paths differing only in letter case name different files (Linux).
    virtual bool PathsCaseSensitive() const = 0;
};

}  // namespace tovo::platform
