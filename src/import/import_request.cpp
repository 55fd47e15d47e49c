#include "import/import_request.h"

#include "shell/command_line.h"

namespace tovo::import {
namespace {

constexpr std::string_view kCommand = "Import";

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string BuildImportRequest(const std::vector<std::string>& paths) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = shell::BuildShowRequest(kCommand);
    for (const std::string& path : paths) {
        text += '\n';
        for (unsigned char c : path) {
            if (c == '%' || c < 0x20 || c == 0x7F) {
                text += '%';
                text += kHex[c >> 4];
                text += kHex[c & 15];
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text;
}

std::optional<std::vector<std::string>> ParseImportRequest(std::string_view text) {
    auto command = shell::ParseShowRequest(text);
    if (!command) return std::nullopt;
    std::string_view rest = *command;
    if (!rest.starts_with(kCommand)) return std::nullopt;
    rest.remove_prefix(kCommand.size());
    if (!rest.empty() && rest.front() != '\n') return std::nullopt;
    std::vector<std::string> paths;
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the line feed
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        std::string path;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '%') {
                path += line[i];
                continue;
            }
            if (i + 2 >= line.size() || Hex(line[i + 1]) < 0 || Hex(line[i + 2]) < 0)
                return std::nullopt;
            char c = static_cast<char>(Hex(line[i + 1]) * 16 + Hex(line[i + 2]));
            if (c == '\0') return std::nullopt;
            path += c;
            i += 2;
        }
        paths.push_back(std::move(path));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    return paths;
}

std::string AbsolutePath(const std::string& path, const std::string& currentDir) {
    if (path.starts_with('/') || currentDir.empty()) return path;
    std::string out = currentDir;
    if (out.back() != '/') out += '/';
    return out + path;
}

}  // namespace tovo::import
