#include "launch/shortcut_names.h"

namespace tovo::launch {

std::string ShortcutBaseName(std::string_view name) {
    std::string out;
    for (char c : name) {
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
            case '\0': out += '_'; break;
            default: out += c;
        }
    }
    if (out.empty()) out = "_";
    return out;
}

std::string RandomSuffix(const std::function<unsigned()>& random) {
    std::string out;
    for (int k = 0; k < 10; ++k) {
        unsigned r = random();
        if (r & 1u) {
            out += static_cast<char>('0' + (r >> 1) % 10);
        } else {
            out += static_cast<char>('a' + (r >> 1) % 26);
        }
    }
    return out;
}

std::string ShortcutFileName(std::string_view folder, std::string_view name,
                             std::string_view extension,
                             const std::function<bool(const std::string&)>& taken,
                             const std::function<unsigned()>& random) {
    std::string base = std::string(folder) + ShortcutBaseName(name);
    std::string file = base + std::string(extension);
    if (taken(file)) file = base + "-" + RandomSuffix(random) + std::string(extension);
    return file;
}

}  // namespace tovo::launch
