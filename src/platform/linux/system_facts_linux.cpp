#include "platform/linux/system_facts_linux.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/files.h"

namespace tovo::platform::linux_os {
namespace {

// Removes ".", ".." and empty segments of an absolute path without touching the file system.
std::string CleanAbsolute(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(i, end - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string out;
    for (auto part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

bool Holds(const std::string& mount, const std::string& path) {
    if (mount == "/") return true;
    return path.compare(0, mount.size(), mount) == 0 &&
           (path.size() == mount.size() || path[mount.size()] == '/');
}

std::string DecodeOctalEscapes(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto digit = [](char c) { return c >= '0' && c <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && digit(field[i + 1]) &&
            digit(field[i + 2]) && digit(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

}  // namespace

std::vector<std::string> ParseMountInfo(std::string_view text) {
    std::vector<std::string> mounts;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // id parent major:minor root mount-point ...
        std::size_t pos = 0;
        std::string_view field;
        for (int n = 0; n < 5; ++n) {
            while (pos < line.size() && line[pos] == ' ') ++pos;
            std::size_t end = line.find(' ', pos);
            if (end == std::string_view::npos) end = line.size();
            field = line.substr(pos, end - pos);
            pos = end;
        }
        if (!field.empty() && field[0] == '/') mounts.push_back(DecodeOctalEscapes(field));
    }
    return mounts;
}

std::optional<std::string> LinuxSystemFacts::EnvironmentValue(std::string_view name) const {
    if (name.empty() || name.find('=') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string LinuxSystemFacts::MountPointOf(std::string_view path) const {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) return {};
    const std::string clean = CleanAbsolute(path);

    if (auto table = sys::ReadFile("/proc/self/mountinfo")) {
        std::string best;
        for (const auto& mount : ParseMountInfo(*table)) {
            if (Holds(mount, clean) && mount.size() > best.size()) best = mount;
        }
        if (!best.empty()) return best;
    }

    // No mount table: climb while the parent folder lies on the same device.
    std::string current = clean;
    struct stat st {};
    while (::stat(current.c_str(), &st) != 0) {
        if (current == "/") return {};
        auto slash = current.find_last_of('/');
        current = slash == 0 ? "/" : current.substr(0, slash);
    }
    const dev_t device = st.st_dev;
    while (current != "/") {
        auto slash = current.find_last_of('/');
        std::string parent = slash == 0 ? "/" : current.substr(0, slash);
        struct stat parentStat {};
        if (::stat(parent.c_str(), &parentStat) != 0 || parentStat.st_dev != device) break;
        current = parent;
    }
    return current;
}

}  // namespace tovo::platform::linux_os
