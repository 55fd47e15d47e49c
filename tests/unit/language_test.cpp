#include "shell/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "store/json_document.h"
#include "shell/bundle.h"

namespace tovo::shell {
namespace {

using store::JsonDocument;
using store::JsonType;

TEST(Language, SystemCodeFromLanguageIdentifier) {
    struct Case {
        unsigned id;
        const char* code;
    } cases[] = {
        {0x0004, "zh-CN"},
        {0x0804, "zh-CN"},
        {0x1004, "zh-CN"},
        {0x7804, "zh-CN"},
        {0x0404, "zh-TW"},
        {0x0C04, "zh-TW"},
        {0x1404, "zh-TW"},
        {0x7C04, "zh-TW"},
        // Every language outside the Chinese family reads English.
        {0x0409, "en"},
        {0x0809, "en"},
        {0x0407, "en"},
        {0x0411, "en"},
        {0x0000, "en"},
        {0x0412, "en"},
        {0x2C04, "zh-CN"},  // a Chinese form the table does not name
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageCodeFromLangId(c.id), c.code) << std::hex << c.id;
}

TEST(Language, SystemCodeFromLocale) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"zh_CN.UTF-8", "zh-CN"},
        {"zh_SG", "zh-CN"},
        {"zh", "zh-CN"},
        {"zh_Hans_CN", "zh-CN"},
        {"zh_TW.UTF-8", "zh-TW"},
        {"zh_HK", "zh-TW"},
        {"zh_MO.UTF-8@x", "zh-TW"},
        {"zh-TW", "zh-TW"},
        {"zh_Hant_HK", "zh-TW"},
        {"ZH_tw", "zh-TW"},
        {"en_US.UTF-8", "en"},
        {"en", "en"},
        {"en_GB.UTF-8", "en"},
        {"de_DE.UTF-8", "en"},
        {"ja_JP.UTF-8", "en"},
        {"ko_KR.UTF-8", "en"},
        {"C", "en"},
        {"C.UTF-8", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"zht", "en"},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageCodeFromLocale(c.locale), c.code) << c.locale;
}

// What a translation must keep of a text: its placeholders, its markup, its line breaks and its
// menu accelerator letter, sorted.
std::vector<std::string> Marks(const std::string& text) {
    static const std::regex kMark(R"(\{[A-Za-z]+\}|<[^>]*>|&nbsp;|&[A-Za-z]|\r\n)");
    std::vector<std::string> marks;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kMark);
         it != std::sregex_iterator(); ++it) {
        std::string mark = it->str();
        if (mark.size() == 2 && mark[0] == '&') mark[1] = static_cast<char>(std::toupper(mark[1]));
        marks.push_back(mark);
    }
    std::sort(marks.begin(), marks.end());
    return marks;
}

// Checks that `b` has exactly the members of `a`, in the same order, with the same shape; arrays
// must have the same length. Returns the number of single texts (rows of helpAry not counted).
int CompareShape(const JsonDocument& a, const JsonDocument& b, const std::string& path) {
    EXPECT_EQ(a.Type(path), b.Type(path)) << path;
    if (a.Type(path) == JsonType::String) {
        EXPECT_EQ(a.Text(path).empty(), b.Text(path).empty()) << path;
        EXPECT_EQ(Marks(a.Text(path)), Marks(b.Text(path))) << path;
        return 1;
    }
    EXPECT_EQ(a.Count(path), b.Count(path)) << path;
    int texts = 0;
    for (std::size_t i = 0; i < a.Count(path); ++i) {
        const std::string child = path + "[" + std::to_string(i) + "]";
        EXPECT_EQ(a.MemberName(child), b.MemberName(child)) << child;
        const int inner = CompareShape(a, b, child);
        if (a.MemberName(child) != "helpAry") texts += inner;
    }
    return texts;
}

// True when the UTF-8 text holds a CJK ideograph, CJK punctuation or a full-width form.
bool HasCjk(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if ((lead & 0xF0) != 0xE0 || i + 2 >= text.size()) continue;  // all of them take 3 bytes
        const unsigned cp = ((lead & 0x0Fu) << 12) |
                            ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
            (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF))
            return true;
    }
    return false;
}

TEST(Language, PacksHaveTheSameKeysInTheSameOrder) {
    JsonDocument cn;
    ASSERT_TRUE(cn.Parse(bundle::Find("ui/lang/zh-CN.json")));
    EXPECT_EQ(cn.Count(), 3u);
    EXPECT_EQ(cn.Count("set.helpAry"), 22u);
    EXPECT_EQ(cn.Count("exe"), 3u);
    EXPECT_EQ(cn.Count("main"), 9u);  // lang menu modal btn tips tipTool builtItems appGroups a11y
    for (const char* section : {"exe", "main", "set"}) {
        EXPECT_EQ(cn.MemberName(std::string(section)), section);
    }
    for (const char* name : {"ui/lang/zh-TW.json", "ui/lang/en.json"}) {
        SCOPED_TRACE(name);
        JsonDocument other;
        ASSERT_TRUE(other.Parse(bundle::Find(name)));
        // Every key of the base in the other pack, in its place, and nothing more.
        EXPECT_GT(CompareShape(cn, other, ""), 250);
    }
    EXPECT_FALSE(HasCjk(bundle::Find("ui/lang/en.json"))) << "the English pack holds Chinese text";
    EXPECT_TRUE(HasCjk("\xE8\xAE\xA1") && HasCjk("\xEF\xBC\x9A"));
    EXPECT_FALSE(HasCjk("Caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D"));
}

TEST(Language, SelectsThePackFromSettingAndSystem) {
    struct Case {
        int setting;
        const char* system;
        const char* exit;  // exe menu.exit
        const char* calc;  // main builtItems.calc
    } cases[] = {
        {0, "zh-CN", "退出", "计算器"},
        {0, "zh-TW", "結束", "小算盤"},   // e.g. a Hong Kong system, 0x0C04
        {0, "en", "Exit", "Calculator"},  // every system outside Chinese
        {1, "zh-TW", "退出", "计算器"},
        {1, "en", "退出", "计算器"},
        {2, "zh-CN", "結束", "小算盤"},
        {2, "en", "結束", "小算盤"},
        {3, "zh-CN", "Exit", "Calculator"},
        {3, "zh-TW", "Exit", "Calculator"},
        {7, "zh-TW", "退出", "计算器"},  // an unknown setting: the base texts alone
        {-1, "zh-TW", "退出", "计算器"},
    };
    for (const Case& c : cases) {
        LanguageStore store;
        store.Select(c.setting, c.system);
        EXPECT_EQ(store.Caption("menu.exit"), c.exit) << c.setting << " " << c.system;
        JsonDocument main;
        ASSERT_TRUE(main.Parse(store.SectionJson(LanguageStore::Section::Main)));
        EXPECT_EQ(main.Text("builtItems.calc"), c.calc) << c.setting << " " << c.system;
    }

    LanguageStore store;
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Exe), "{}");
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Set), "{}");
    EXPECT_EQ(store.Caption("menu.exit"), "");
    // Switching from Traditional to Simplified takes effect on the next selection.
    store.Select(2, "zh-CN");
    EXPECT_EQ(store.Caption("menu.set"), "設定");
    store.Select(1, "zh-CN");
    EXPECT_EQ(store.Caption("menu.set"), "设置");
    EXPECT_EQ(store.Caption("menu.revoke"), "撤销(&U)");

    JsonDocument set;
    ASSERT_TRUE(set.Parse(store.SectionJson(LanguageStore::Section::Set)));
    EXPECT_EQ(set.Text("Setting"), "设置");
    EXPECT_EQ(set.Text("helpAry[5].a"), "必应搜索");
    EXPECT_EQ(set.Type("builtItems"), JsonType::None) << "sections stay apart";
}

TEST(Language, ChosenPackMergesOverTheBase) {
    LanguageStore store;
    store.Build(
        R"({"exe":{"menu":{"a":"A","b":"B"},"tips":{"t":"T"}},"main":{"x":[1,2]},"set":{"s":"S"}})",
        R"({"exe":{"menu":{"b":"b2","c":"c2"}},"main":{"x":[3]}})");
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Exe),
              R"({"menu":{"a":"A","b":"b2","c":"c2"},"tips":{"t":"T"}})");
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Main), R"({"x":[3]})");
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Set), R"({"s":"S"})");

    // A chosen pack that does not parse leaves the base texts; a base that does not parse leaves
    // only the chosen texts.
    store.Build(R"({"exe":{"menu":{"a":"A"}}})", std::string_view("{broken"));
    EXPECT_EQ(store.Caption("menu.a"), "A");
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Main), "{}");
    store.Build("{broken", std::string_view(R"({"exe":{"menu":{"a":"A"}}})"));
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Exe), R"({"menu":{"a":"A"}})");
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Set), "{}");
    store.Build("{broken", std::nullopt);
    EXPECT_EQ(store.Caption("menu.a"), "");
    EXPECT_EQ(store.SectionJson(LanguageStore::Section::Exe), "{}");
}

TEST(Language, CaptionsReplacePlaceholders) {
    LanguageStore store;
    store.Select(1, "zh-CN");
    EXPECT_EQ(store.Caption("tips.lnkRemarks", {{"name", "Tovo"}}), "此快捷方式由 Tovo 创建");
    EXPECT_EQ(store.Caption("tips.lnkRemarks"), "此快捷方式由 {name} 创建");
    EXPECT_EQ(store.Caption("tips.lnkRemarks", {{"id", "1"}}), "此快捷方式由 {name} 创建");
    EXPECT_EQ(store.Caption("tips.exitBtn", {{"name", "Tovo"}}),
              "是否完全退出 Tovo ？\r\n\r\nps：如需关闭按钮隐藏，请自行开启「点击关闭按钮时隐藏」");
    EXPECT_EQ(store.Caption("filter.all"), "所有文件(*.*)|*.*");
    EXPECT_EQ(store.Caption("tips.nothing"), "");
    EXPECT_EQ(store.Caption("menu"), "") << "an object is no caption";

    store.Build(R"({"exe":{"t":"{a}{b}-{a}-{c}{d}{e}{f} {x"}})", std::nullopt);
    EXPECT_EQ(store.Caption(
                  "t", {{"a", "1"}, {"b", "{a}"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}}),
              "1{a}-1-345{f} {x")
        << "every occurrence, no second pass, at most five values";
}

}  // namespace
}  // namespace tovo::shell
