#pragma once
// SystemFacts of a Linux system: the process environment and the mount table of this process.
#include <string>
#include <vector>

#include "platform/system_facts.h"

namespace tovo::platform::linux_os {

class LinuxSystemFacts final : public platform::SystemFacts {
public:
    /// Nothing for names that are empty or hold "=" or a NUL byte.
    std::optional<std::string> EnvironmentValue(std::string_view name) const override;
    /// The longest mount point of /proc/self/mountinfo that holds the (lexically cleaned,
    /// absolute) path; without a readable mount table, the highest folder on the path's device.
    /// Empty for a relative path.
    std::string MountPointOf(std::string_view path) const override;
    char PathSeparator() const override { return '/'; }
    bool PathsCaseSensitive() const override { return true; }
};

/// Mount points listed in a mountinfo text (field 5, octal escapes such as "\040" decoded).
std::vector<std::string> ParseMountInfo(std::string_view text);

}  // namespace tovo::platform::linux_os
