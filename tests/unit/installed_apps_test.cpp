#include "import/installed_apps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tovo::import {
namespace {

const std::string kApps = std::string(TOVO_SOURCE_DIR) + "/tests/fixtures/apps/";

InstalledAppsQuery FixtureQuery() {
    InstalledAppsQuery q;
    q.folders = {kApps + "user/applications/", kApps + "system/applications/"};
    q.desktops = {"TovoTest"};
    q.locale = "en_GB.UTF-8";
    q.programExists = [](const std::string& program) { return program == "true"; };
    return q;
}

using Found = std::vector<std::pair<std::string, std::string>>;  // category, name

Found Names(const std::vector<InstalledApp>& apps) {
    Found out;
    for (const InstalledApp& a : apps) out.emplace_back(a.category, a.name);
    return out;
}

TEST(InstalledApps, MainCategoryOfACategoriesValue) {
    const std::pair<std::string, std::string> cases[] = {
        {"GTK;Development;IDE;", "Development"},
        {"Audio;Player;", "AudioVideo"},
        {"Video", "AudioVideo"},
        {"Science;Astronomy;", "Education"},
        {";;Qt;KDE;Office;", "Office"},
        {"TextEditor;Utility;", "Utility"},
        {"Other;Game", "Game"},
        {"Other", "Other"},
        {"GTK;", "Other"},
        {"", "Other"},
        {"development", "Other"},  // names are compared exactly
    };
    for (const auto& [value, category] : cases) EXPECT_EQ(MainCategory(value), category) << value;
}

TEST(InstalledApps, OnlyWhatTheMenuOfThisDesktopShows) {
    const std::vector<InstalledApp> apps = FindInstalledApps(FixtureQuery());
    EXPECT_EQ(Names(apps), (Found{{"AudioVideo", "Player"},
                                  {"Development", "Code Studio"},
                                  {"Education", "Stars"},
                                  {"Game", "Installed Game"},
                                  {"Network", "My Browser"},
                                  {"Settings", "Test Desktop Settings"},
                                  {"Utility", "Editor"},
                                  {"Other", "Plain Tool"}}));
    // The user's copy of an entry wins over the system's.
    EXPECT_EQ(apps[4].path, kApps + "user/applications/org.example.Browser.desktop");
}

TEST(InstalledApps, DesktopLocaleAndTryExecDecide) {
    InstalledAppsQuery q = FixtureQuery();
    q.desktops = {"KDE"};
    q.locale = "de_DE.UTF-8";
    q.programExists = nullptr;  // nothing can be looked up: entries with TryExec stay out
    const Found found = Names(FindInstalledApps(q));
    const Found expected = {{"AudioVideo", "Player"},
                            {"Development", "Code Studio"},
                            {"Education", "Stars"},
                            {"Network", "My Browser"},
                            {"Settings", "Other Desktop Settings"},
                            {"System", "Not On Test Desktop"},
                            {"Utility", "Texteditor"},
                            {"Other", "Plain Tool"}};
    EXPECT_EQ(found, expected);
}

TEST(InstalledApps, UnreadableFoldersGiveNothing) {
    InstalledAppsQuery q = FixtureQuery();
    q.folders = {kApps + "no-such-folder/", ""};
    EXPECT_TRUE(FindInstalledApps(q).empty());
}

}  // namespace
}  // namespace tovo::import
