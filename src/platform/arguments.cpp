#include "platform/arguments.h"

namespace tovo::platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

}  // namespace

std::vector<std::string> SplitArguments(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (IsBlank(c)) {
            if (inArgument) {
                args.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\'') {
            std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) close = text.size();
            for (char q : text.substr(i + 1, close - i - 1)) {
                if (q != '\0') current.push_back(q);
            }
            i = close + 1;
        } else if (c == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    current.push_back(text[i + 1]);
                    i += 2;
                } else {
                    if (text[i] != '\0') current.push_back(text[i]);
                    ++i;
                }
            }
            ++i;  // the closing quote (or past the end)
        } else if (c == '\\') {
            if (i + 1 < text.size()) {
                if (text[i + 1] != '\0') current.push_back(text[i + 1]);
                i += 2;
            } else {
                current.push_back('\\');
                ++i;
            }
        } else {
            current.push_back(c);
            ++i;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

std::string QuoteArgument(std::string_view argument) {
    if (argument.empty()) return "''";
    bool plain = true;
    for (char c : argument) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' ||
                    c == ':' || c == '=' || c == '@' || static_cast<unsigned char>(c) >= 0x80;
        if (!safe) {
            plain = false;
            break;
        }
    }
    if (plain) return std::string(argument);
    std::string out = "'";
    for (char c : argument) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

}  // namespace tovo::platform
