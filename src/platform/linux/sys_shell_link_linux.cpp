#include "platform/system_shell_link.h"

namespace tovo::sys {

// Linux desktops have no shell-link object: the program's own reader is the only one.
std::optional<SystemShellLink> ReadSystemShellLink(const std::string&) {
    return std::nullopt;
}

}  // namespace tovo::sys
