#include "platform/linux/desktop_entry_linux.h"

#include "platform/arguments.h"

namespace tovo::platform::linux_os {

std::string EscapeEntryValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\0': break;
            case ' ': out += (i == 0) ? "\\s" : " "; break;
            default: out += c;
        }
    }
    return out;
}

std::string QuoteExecArgument(std::string_view argument) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quote) out += '"';
    for (char c : argument) {
        if (c == '%') {
            out += "%%";
        } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    if (quote) out += '"';
    return out;
}

std::string FileUri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string BuildDesktopEntry(const platform::ShortcutPlan& plan, platform::TargetKind kind) {
    std::string text = "[Desktop Entry]\n";
    const bool link = plan.webLink || kind == platform::TargetKind::Directory ||
                      kind == platform::TargetKind::Document;
    text += link ? "Type=Link\n" : "Type=Application\n";
    text += "Name=" + EscapeEntryValue(plan.name) + "\n";
    if (!plan.description.empty()) text += "Comment=" + EscapeEntryValue(plan.description) + "\n";
    if (link) {
        text += "URL=" + EscapeEntryValue(plan.webLink ? plan.target : FileUri(plan.target)) + "\n";
        return text;
    }
    std::string exec = QuoteExecArgument(plan.target);
    for (const auto& argument : SplitArguments(plan.arguments)) {
        exec += ' ';
        exec += QuoteExecArgument(argument);
    }
    text += "Exec=" + EscapeEntryValue(exec) + "\n";
    if (!plan.workingFolder.empty()) text += "Path=" + EscapeEntryValue(plan.workingFolder) + "\n";
    text += "Terminal=false\n";
    return text;
}

}  // namespace tovo::platform::linux_os
