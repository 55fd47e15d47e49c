#include "platform/linux/fonts_linux.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovo::platform::linux_os {
namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The pattern fontconfig matches for a family name, with the configuration's substitutions.
Pattern Configured(const std::string& family) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return nullptr;
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// The families a configured pattern lists, in order (the asked one first).
std::vector<std::string> Families(FcPattern* pattern) {
    std::vector<std::string> out;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        out.emplace_back(reinterpret_cast<const char*>(name));
    return out;
}

}  // namespace

bool FontFamilyUsable(std::string_view family) {
    if (family.empty()) return false;
    Pattern pattern = Configured(std::string(family));
    if (!pattern) return false;
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* matched = nullptr;
    if (!match || result != FcResultMatch ||
        FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch)
        return false;
    const std::string got(reinterpret_cast<const char*>(matched));
    if (SameName(got, family)) return true;
    // After its stand-ins (metric-compatible or look-alike families) the configuration appends a
    // generic family ("sans-serif", "serif", ...), each preceded by the families preferred for it.
    // Only the stand-ins count: the generic fallbacks are what the engine looks for itself.
    static const std::vector<std::pair<std::string, std::size_t>> generics = [] {
        std::vector<std::pair<std::string, std::size_t>> out;
        for (const char* name : {"sans-serif", "serif", "monospace", "cursive", "fantasy"}) {
            Pattern p = Configured(name);
            const std::vector<std::string> list =
                p ? Families(p.get()) : std::vector<std::string>();
            const auto at = std::find(list.begin(), list.end(), name);
            if (at != list.end())
                out.emplace_back(name, static_cast<std::size_t>(at - list.begin()));
        }
        return out;
    }();
    const std::vector<std::string> listed = Families(pattern.get());
    std::size_t end = listed.size();
    for (std::size_t i = 1; i < listed.size() && end == listed.size(); ++i) {
        for (const auto& [name, preferred] : generics) {
            if (listed[i] == name) {
                end = i > preferred ? i - preferred : 1;
                break;
            }
        }
    }
    for (std::size_t i = 1; i < end; ++i)
        if (SameName(listed[i], got)) return true;
    return false;
}

}  // namespace tovo::platform::linux_os
