#include "platform/linux/fonts_linux.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace tovo::platform::linux_os {
namespace {

// The family fontconfig draws `name` with.
std::string MatchedFamily(const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* family = nullptr;
    std::string out;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        out = reinterpret_cast<const char*>(family);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return out;
}

TEST(FontFamilyUsable, InstalledFamiliesAndTheirMetricAliasesOnly) {
    const std::string fallback = MatchedFamily("sans-serif");
    ASSERT_FALSE(fallback.empty()) << "no font at all";
    EXPECT_TRUE(FontFamilyUsable(fallback));
    EXPECT_FALSE(FontFamilyUsable("No Such Family 7f3a"));
    EXPECT_FALSE(FontFamilyUsable(""));
    // A missing family counts when the system has one of the stand-ins the configuration names
    // for it (Arial's metric-compatible ones), not when fontconfig merely falls back to its
    // generic default for it (as for the page's Chinese families on most systems).
    for (const char* family : {"Arial", "Microsoft YaHei", "PingFang SC"}) {
        EXPECT_EQ(FontFamilyUsable(family), MatchedFamily(family) != fallback)
            << family << " is drawn with " << MatchedFamily(family);
    }
}

}  // namespace
}  // namespace tovo::platform::linux_os
