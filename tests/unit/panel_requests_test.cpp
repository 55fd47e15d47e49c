// Requests of the command line to the running copy: which handler each one reaches, the answers,
// and finding an item by id or name in the item database.
#include "desktop/panel_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovo::desktop {
namespace {

constexpr const char* kDb = R"({"CI":1,"DI":1,"data":{
 "2000":{"order":1,"fixed":false,"name":"B","item":{"2001":{"o":1,"n":"Same"},"2002":{"o":0,"n":"1001"}}},
 "1000":{"order":0,"fixed":false,"name":"A","item":{"1001":{"o":2,"n":"Same"},"1002":{"o":1,"n":"Other"}}}}})";

TEST(PanelRequests, FindItemByIdThenByNameInDisplayOrder) {
    struct Case {
        const char* db;
        const char* key;
        std::optional<ItemRef> found;
    } cases[] = {
        {kDb, "2001", ItemRef{"2000", "2001"}},
        {kDb, "1001", ItemRef{"1000", "1001"}},  // an id wins over a name
        {kDb, "Same", ItemRef{"1000", "1001"}},  // the first group by "order"
        {kDb, "Other", ItemRef{"1000", "1002"}},
        {kDb, "other", std::nullopt},  // names match exactly
        {kDb, "", std::nullopt},
        {"not json", "1001", std::nullopt},
        {R"({"data":[1,2]})", "1", std::nullopt},
        {R"({"data":{"1":{"item":{"2":"not an item"}}}})", "not an item", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FindItem(c.db, c.key), c.found);
    }
}

TEST(PanelRequests, EachCommandReachesItsHandler) {
    std::vector<std::string> log;
    PanelRequestHandlers h;
    h.toggle = [&](bool showOnly) { log.push_back(showOnly ? "show" : "toggle"); };
    h.hide = [&] { log.push_back("hide"); };
    h.openSettings = [&] { log.push_back("settings"); };
    h.quit = [&] { log.push_back("quit"); };
    h.itemDatabase = [] { return std::string(kDb); };
    h.runPageScript = [&](const std::string& s) { log.push_back(s); };
    h.hotkeyReport = [] { return std::string("panel\tAlt+Space\tregistered\n"); };
    h.importApps = [&] { log.push_back("import apps"); };

    struct Case {
        const char* request;
        const char* answer;
        std::vector<std::string> log;
    } cases[] = {
        {"@Tova-IPC:WinShow", "", {"show"}},
        {"@Tova-IPC:Show", "", {"show"}},
        {"@Tova-IPC:Toggle", "", {"toggle"}},
        {"@Tova-IPC:Hide", "", {"hide"}},
        {"@Tova-IPC:Settings", "", {"settings"}},
        {"@Tova-IPC:Quit", "", {"quit"}},
        {"@Tova-IPC:HotKeys", "panel\tAlt+Space\tregistered\n", {}},
        {"@Tova-IPC:ImportApps", "", {"import apps"}},
        {"@Tova-IPC:Run:Other",
         "",
         {"javascript:Fn.menu.right.run({ cid: 1000, id: 1002, noHide: false });"}},
        {"@Tova-IPC:Run:Missing", "error: no item with the id or name \"Missing\"", {}},
        {"@Tova-IPC:Run:", "error: --run needs an item id or name", {}},
        {"@Tova-IPC:Search:a'b\\c",
         "",
         {"show",
          "javascript:Fn.menu.top.searchShow();$('#searchInput').val('a\\'b\\\\c').trigger('input')"
          ";"}},
        {"@Tova-IPC:Format:C", "error: unknown command \"Format\"", {}},
        {"Toggle", "error: not a request", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        log.clear();
        std::string answer = AnswerPanelRequest(c.request, h);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(IsErrorAnswer(answer), std::string(c.answer).starts_with("error: "));
        EXPECT_EQ(log, c.log);
    }
    EXPECT_EQ(AnswerPanelRequest("@Tova-IPC:Hide", PanelRequestHandlers{}), "error: not available");
}

}  // namespace
}  // namespace tovo::desktop
