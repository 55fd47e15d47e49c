// The panel hotkey, the item-hotkey id rules, what a pressed hotkey does, and key capture, against
// a recording hotkey port that can refuse combinations.
#include "desktop/hotkeys.h"

#include "desktop/hotkey_text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tovo::desktop {
namespace {

class FakeHotkeyPort : public platform::HotkeyPort {
public:
    std::map<int, std::pair<unsigned, unsigned>> held;  // id -> (modifiers, key code)
    std::set<std::pair<unsigned, unsigned>> taken;      // held by "other programs"
    std::set<unsigned> missingKeys;
    std::vector<std::string> calls;
    std::function<void(int)> handler, refused;

    platform::HotkeyGrab Register(int id, unsigned mods, unsigned key) override {
        calls.push_back("R" + std::to_string(id));
        held.erase(id);
        if (missingKeys.count(key)) return platform::HotkeyGrab::NoKey;
        if (taken.count({mods, key})) return platform::HotkeyGrab::Taken;
        for (const auto& [other, combo] : held)
            if (combo == std::make_pair(mods, key)) return platform::HotkeyGrab::Taken;
        held[id] = {mods, key};
        return platform::HotkeyGrab::Registered;
    }
    void Unregister(int id) override {
        calls.push_back("U" + std::to_string(id));
        held.erase(id);
    }
    void SetPressHandler(std::function<void(int)> h) override { handler = std::move(h); }
    void SetRefusedHandler(std::function<void(int)> h) override { refused = std::move(h); }
    // The desktop declines `id` after having been asked: it holds nothing any more.
    void Refuse(int id) {
        held.erase(id);
        if (refused) refused(id);
    }
};

class FakeKeyboard : public platform::KeyboardGrabPort {
public:
    int grabs = 0, releases = 0;
    bool Grab() override { return ++grabs > 0; }
    void Release() override { ++releases; }
    bool held() const { return grabs > releases; }
};

struct Fixture {
    FakeHotkeyPort port;
    FakeKeyboard keyboard;
    int toggles = 0;
    bool quiet = false;
    std::vector<std::string> scripts, told, traced, refused;
    Hotkeys hotkeys{
        port, &keyboard,
        HotkeyActions{[this] { ++toggles; }, [this](const std::string& s) { scripts.push_back(s); },
                      [this] { return quiet; }, [this](const std::string& c) { told.push_back(c); },
                      [this](const std::string& line) { traced.push_back(line); },
                      [this](const std::string& c) { refused.push_back(c); }}};
};

std::string States(const Hotkeys& h) {
    std::string out;
    for (const HotkeyStatus& s : h.Report()) {
        if (s.owner == "panel") continue;
        out += s.owner + "=" + std::string(HotkeyStateText(s.state)) + ";";
    }
    return out;
}

std::string Ids(const Hotkeys& h) {
    std::string out;
    for (const auto& [id, item] : h.items()) out += std::to_string(id) + ":" + item.id + ";";
    return out;
}

TEST(HotkeysTest, PanelHotkeyStates) {
    struct Case {
        bool enabled;
        const char* text;
        bool takenElsewhere;
        const char* state;
        bool registered;
    } cases[] = {
        {true, "Alt+Space", false, "registered", true},
        {true, "ctrl+ALT+t", false, "registered", true},
        {false, "Alt+Space", false, "disabled", false},
        {true, "Ctrl+5", false, "invalid text", false},
        {true, "Alt+", false, "invalid text", false},
        {true, "", false, "invalid text", false},
        {true, "Ctrl + A", false, "invalid text", false},
        {true, "Ctrl+Alt+T", true, "taken", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        if (c.takenElsewhere) f.port.taken.insert({unsigned{kModCtrl | kModAlt}, 84u});
        f.hotkeys.RegisterPanelHotKey(c.enabled, c.text);
        EXPECT_EQ(HotkeyStateText(f.hotkeys.PanelStatus().state), c.state);
        EXPECT_EQ(f.port.held.count(kPanelHotkeyId) == 1, c.registered);
        EXPECT_EQ(f.port.calls.front(), "U1");  // always released first
    }
}

TEST(HotkeysTest, LongOrStrangeTextsRegisterNothing) {
    Fixture f;
    f.hotkeys.RegisterPanelHotKey(true, std::string(10240, 'x'));
    f.hotkeys.RegisterPanelHotKey(true, "Ctrl+Alt+Shift+Win+");
    f.hotkeys.RegisterItemHotkeys(R"([{"key":")" + std::string(10240, 'F') +
                                  R"(","cid":"1","id":"2"}])");
    EXPECT_TRUE(f.port.held.empty());
}

TEST(HotkeysTest, TakenCombinationIsToldOncePerCombination) {
    Fixture f;
    f.port.taken.insert({unsigned{kModCtrl | kModAlt}, 84u});
    f.port.taken.insert({0u, 120u});  // F9
    f.hotkeys.RegisterPanelHotKey(true, "Ctrl+Alt+T");
    f.hotkeys.RegisterPanelHotKey(true, "alt+ctrl+t");  // settings applied again
    f.hotkeys.RegisterItemHotkeys(R"([{"key":"F9","cid":"1","id":"2"}])");
    f.hotkeys.RegisterItemHotkeys(R"([{"key":"f9","cid":"1","id":"3"}])");
    // Our own items clashing is no other program's doing: not told.
    f.hotkeys.RegisterItemHotkeys(
        R"([{"key":"F2","cid":"1","id":"4"},{"key":"f2","cid":"1","id":"5"}])");
    EXPECT_EQ(f.told, (std::vector<std::string>{"Ctrl+Alt+T", "F9"}));
}

TEST(HotkeysTest, PanelHotkeyRefusedLater) {
    // A desktop that asks its user answers after Register said Registered.
    Fixture f;
    f.hotkeys.RegisterPanelHotKey(true, "ctrl+alt+t");
    f.hotkeys.SetKeyCapture(true, "HotKey");
    f.port.Refuse(kPanelHotkeyId);
    EXPECT_EQ(f.hotkeys.PanelHotkeyState(), "refused by the desktop");
    EXPECT_EQ(f.refused, (std::vector<std::string>{"Ctrl+Alt+T"}));
    EXPECT_TRUE(f.told.empty());
    // The refused combination no longer toggles the panel while a field captures keys.
    f.hotkeys.OnKeyDown(84, kModCtrl | kModAlt);
    EXPECT_EQ(f.toggles, 0);
    // A refusal of an id that holds nothing (a late answer for a disabled hotkey) changes nothing.
    f.hotkeys.RegisterPanelHotKey(false, "Ctrl+Alt+T");
    f.port.Refuse(kPanelHotkeyId);
    EXPECT_EQ(f.hotkeys.PanelHotkeyState(), "disabled");
    EXPECT_EQ(f.refused.size(), 1u);
}

TEST(HotkeysTest, ItemIdRules) {
    struct Case {
        const char* name;
        const char* list;
        const char* ids;     // registered table: id:item;
        const char* states;  // report lines of the items
    } cases[] = {
        {"three valid",
         R"([{"key":"F1","cid":"1","id":"10"},{"key":"F2","cid":"1","id":"11"},{"key":"F3","cid":"1","id":"12"}])",
         "101:10;102:11;103:12;",
         "item 1/10=registered;item 1/11=registered;item 1/12=registered;"},
        {"empty members are skipped without an id",
         R"([{"key":"","cid":"1","id":"10"},{"key":"F2","cid":"","id":"11"},{"key":"F3","cid":"1"},{"key":"F4","cid":"1","id":"13"}])",
         "101:13;", "item 1/13=registered;"},
        {"invalid texts take no id",
         R"([{"key":"Ctrl+5","cid":"1","id":"10"},{"key":"F2","cid":"1","id":"11"}])", "101:11;",
         "item 1/10=invalid text;item 1/11=registered;"},
        {"the later duplicate wins",
         R"([{"key":"F9","cid":"1","id":"10"},{"key":"F9","cid":"1","id":"11"}])", "101:10;102:11;",
         "item 1/10=replaced by a later item;item 1/11=registered;"},
        {"a refused one keeps its id",
         R"([{"key":"F1","cid":"1","id":"10"},{"key":"F6","cid":"1","id":"11"},{"key":"F3","cid":"1","id":"12"}])",
         "101:10;103:12;", "item 1/10=registered;item 1/11=taken;item 1/12=registered;"},
        {"the panel hotkey keeps its key", R"([{"key":"Alt+Space","cid":"1","id":"10"}])", "",
         "item 1/10=taken by the panel hotkey;"},
        {"the same keys written otherwise stay with the first",
         R"([{"key":"F9","cid":"1","id":"10"},{"key":"f9","cid":"1","id":"11"}])", "101:10;",
         "item 1/10=registered;item 1/11=taken by another item;"},
        {"numbers are read as ids", R"([{"key":"F1","cid":1,"id":10}])", "101:10;",
         "item 1/10=registered;"},
        {"not JSON", "[{", "", ""},
        {"not an array", R"({"key":"F1","cid":"1","id":"10"})", "", ""},
        {"elements that are not objects", R"([1,"F1",null,[]])", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.port.taken.insert({0u, 117u});  // F6
        f.hotkeys.RegisterPanelHotKey(true, "Alt+Space");
        f.hotkeys.RegisterItemHotkeys(c.list);
        EXPECT_EQ(Ids(f.hotkeys), c.ids);
        EXPECT_EQ(States(f.hotkeys), c.states);
    }
}

TEST(HotkeysTest, NewListReleasesTheOldOnesFirst) {
    Fixture f;
    f.hotkeys.RegisterItemHotkeys(
        R"([{"key":"F1","cid":"1","id":"10"},{"key":"F2","cid":"1","id":"11"}])");
    f.port.calls.clear();
    f.hotkeys.RegisterItemHotkeys(R"([{"key":"F2","cid":"1","id":"11"}])");
    EXPECT_EQ(f.port.calls, (std::vector<std::string>{"U101", "U102", "R101"}));
    EXPECT_EQ(Ids(f.hotkeys), "101:11;");
    f.hotkeys.RegisterItemHotkeys("not json");
    EXPECT_TRUE(f.port.held.empty());
    EXPECT_TRUE(f.hotkeys.items().empty());
}

TEST(HotkeysTest, TenThousandEntries) {
    Fixture f;
    std::string list = "[";
    for (int i = 0; i < 10000; ++i) {
        if (i) list += ",";
        list += R"({"key":"F)" + std::to_string(1 + i % 12) + R"(","cid":"1","id":")" +
                std::to_string(i) + "\"}";
    }
    list += "]";
    f.hotkeys.RegisterItemHotkeys(list);
    // Each of the twelve keys ends with the last item that carries it.
    ASSERT_EQ(f.port.held.size(), 12u);
    EXPECT_EQ(f.hotkeys.items().rbegin()->first, 10100);
    EXPECT_EQ(f.hotkeys.items().rbegin()->second.id, "9999");
}

TEST(HotkeysTest, PressedHotkeys) {
    Fixture f;
    f.hotkeys.RegisterPanelHotKey(true, "Alt+Space");
    f.hotkeys.RegisterItemHotkeys(
        R"([{"key":"F9","cid":"1000","id":"1003"},{"key":"F8","cid":"x);alert(1","id":"1"}])");
    f.port.handler(1);
    EXPECT_EQ(f.toggles, 1);
    f.port.handler(101);
    ASSERT_EQ(f.scripts.size(), 1u);
    EXPECT_EQ(f.scripts[0], "javascript:Fn.menu.right.run({ cid: 1000, id: 1003, noHide: true });");
    EXPECT_TRUE(f.hotkeys.OnHotkey(102));  // ids that are not numbers run nothing
    EXPECT_TRUE(f.hotkeys.OnHotkey(150));  // no member: nothing
    EXPECT_FALSE(f.hotkeys.OnHotkey(50));
    EXPECT_EQ(f.scripts.size(), 1u);

    f.quiet = true;  // a full-screen program is in front
    EXPECT_FALSE(f.hotkeys.OnHotkey(1));
    EXPECT_FALSE(f.hotkeys.OnHotkey(101));
    EXPECT_EQ(f.toggles, 1);
    EXPECT_EQ(f.scripts.size(), 1u);
    // Each press says what became of it, the ignored and quiet ones too (the end-to-end tests
    // wait for these lines before they check that nothing happened).
    EXPECT_EQ(f.traced,
              (std::vector<std::string>{"hotkey panel", "hotkey item 1000/1003", "hotkey ignored",
                                        "hotkey ignored", "hotkey quiet", "hotkey quiet"}));
}

TEST(HotkeysTest, KeyCapture) {
    Fixture f;
    f.hotkeys.RegisterPanelHotKey(true, "Alt+Space");
    f.hotkeys.RegisterItemHotkeys(R"([{"key":"F9","cid":"1","id":"2"}])");
    EXPECT_FALSE(f.hotkeys.OnKeyDown(65, kModCtrl));  // not capturing: the page gets the key

    f.hotkeys.SetKeyCapture(true, "hk'x");
    EXPECT_TRUE(f.keyboard.held());
    EXPECT_TRUE(f.hotkeys.OnKeyDown(116, kModCtrl | kModShift));
    EXPECT_TRUE(f.hotkeys.OnKeyDown(27, kModCtrl));  // Escape: clears the field
    EXPECT_TRUE(f.hotkeys.OnKeyDown(222, 0));        // the quote key
    EXPECT_EQ(f.scripts, (std::vector<std::string>{"javascript:$('#hk\\'x').val('Ctrl+Shift+F5');",
                                                   "javascript:$('#hk\\'x').val('');",
                                                   "javascript:$('#hk\\'x').val('\\'');"}));
    // Item hotkeys do nothing during capture; the panel hotkey still toggles.
    EXPECT_FALSE(f.hotkeys.OnHotkey(101));
    EXPECT_TRUE(f.hotkeys.OnKeyDown(32, kModAlt));
    EXPECT_EQ(f.toggles, 1);
    EXPECT_EQ(f.scripts.size(), 3u);

    f.hotkeys.SetKeyCapture(false, "undefined");
    EXPECT_FALSE(f.keyboard.held());
    EXPECT_FALSE(f.hotkeys.OnKeyDown(65, 0));
    f.hotkeys.SetKeyCapture(true, "a");
    f.hotkeys.SetKeyCapture(true, "b");  // focus moving between two fields: one grab
    f.hotkeys.EndCapture();
    f.hotkeys.EndCapture();
    EXPECT_EQ(f.keyboard.grabs, 2);
    EXPECT_EQ(f.keyboard.releases, 2);
}

TEST(HotkeysTest, ReportLines) {
    Fixture f;
    f.hotkeys.RegisterPanelHotKey(true, "Alt+Space");
    f.hotkeys.RegisterItemHotkeys(R"([{"key":"F1\tx","cid":"1","id":"2"}])");
    EXPECT_EQ(FormatHotkeyReport(f.hotkeys.Report()),
              "panel\tAlt+Space\tregistered\nitem 1/2\tF1 x\tinvalid text\n");
}

}  // namespace
}  // namespace tovo::desktop
