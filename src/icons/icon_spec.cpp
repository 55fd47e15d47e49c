#include "icons/icon_spec.h"

#include <charconv>
#include <vector>

#include "platform/files.h"

namespace tovo::icons {
namespace {

std::vector<std::string_view> SplitAll(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(sep, start);
        parts.push_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

std::string NativePath(std::string_view path) {
    std::string out(path);
    if (sys::PathSeparator() == '\\') {
        for (char& c : out)
            if (c == '/') c = '\\';
    }
    return out;
}

// Cuts "path,index" at its last comma when the rest is a decimal integer.
void CutIndex(std::string_view text, std::string& path, int& index, bool& hasIndex) {
    const size_t comma = text.rfind(',');
    if (comma != std::string_view::npos) {
        std::string_view digits = text.substr(comma + 1);
        const char* first = digits.data();
        const char* last = digits.data() + digits.size();
        int value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        if (!digits.empty() && ec == std::errc() && end == last) {
            path = NativePath(text.substr(0, comma));
            index = value;
            hasIndex = true;
            return;
        }
    }
    path = NativePath(text);
}

}  // namespace

IconSpec SplitIconSpec(std::string_view spec) {
    IconSpec out;
    const std::vector<std::string_view> bars = SplitAll(spec, '|');
    if (bars.size() == 1) {
        CutIndex(bars[0], out.target, out.index, out.hasIndex);
    } else if (bars.size() == 2) {
        out.target = NativePath(bars[0]);
        CutIndex(bars[1], out.file, out.index, out.hasIndex);
    }
    return out;
}

std::string LowerExtension(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool IsPlainImageExtension(std::string_view ext) {
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

}  // namespace tovo::icons
