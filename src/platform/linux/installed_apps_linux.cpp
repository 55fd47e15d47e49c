#include "platform/linux/installed_apps_linux.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace tovo::platform::linux_os {
namespace {

std::vector<std::string> Split(const char* text, char separator) {
    std::vector<std::string> out;
    if (!text) return out;
    std::string part;
    for (const char* c = text;; ++c) {
        if (*c == separator || *c == '\0') {
            if (!part.empty()) out.push_back(part);
            part.clear();
            if (*c == '\0') break;
        } else {
            part += *c;
        }
    }
    return out;
}

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> bases;
    const char* home = getenv("XDG_DATA_HOME");
    if (home && *home == '/')
        bases.push_back(home);
    else if (const char* user = getenv("HOME"); user && *user)
        bases.push_back(std::string(user) + "/.local/share");
    std::vector<std::string> system = Split(getenv("XDG_DATA_DIRS"), ':');
    if (system.empty()) system = {"/usr/local/share", "/usr/share"};
    bases.insert(bases.end(), system.begin(), system.end());
    std::vector<std::string> folders;
    for (const std::string& base : bases) {
        if (base.front() != '/') continue;  // relative entries are ignored, as the format asks
        std::string folder = WithSlash(base) + "applications/";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<std::string> CurrentDesktops() {
    return Split(getenv("XDG_CURRENT_DESKTOP"), ':');
}

bool ProgramExists(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    gchar* found = g_find_program_in_path(program.c_str());
    const bool exists = found != nullptr;
    g_free(found);
    return exists;
}

}  // namespace tovo::platform::linux_os
