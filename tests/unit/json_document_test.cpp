#include "store/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovo::store {
namespace {

JsonDocument Parsed(std::string_view text) {
    JsonDocument doc;
    EXPECT_TRUE(doc.Parse(text)) << text;
    return doc;
}

// Root members in order: menu, data, a.b, list, soList, back\slash, x[1], c\d.
constexpr std::string_view kFixture = R"({
  "menu": {"refresh": "刷新", "n": 12, "f": 1.5, "b": true, "z": null, "neg": -7},
  "data": {"1000": {"item": "x"}},
  "a.b": "dot",
  "list": [{"key": "k0"}, {"key": "k1"}],
  "soList": ["s0", "s1", "s2"],
  "back\\slash": "bs",
  "x[1]": "br",
  "c\\d": "kept"
})";

TEST(JsonDocument, ReadsPaths) {
    const JsonDocument doc = Parsed(kFixture);
    const std::string before = doc.Serialize();
    struct Case {
        const char* path;
        JsonType type;
        const char* text;
    } cases[] = {
        {"", JsonType::Object, ""},
        {"menu.refresh", JsonType::String, "刷新"},
        {"menu.n", JsonType::Integer, "12"},
        {"menu.neg", JsonType::Integer, "-7"},
        {"menu.f", JsonType::Float, "1.5"},
        {"menu.b", JsonType::Boolean, "true"},
        {"menu.z", JsonType::Null, ""},
        {"menu", JsonType::Object, ""},
        {"list", JsonType::Array, ""},
        {"data.1000.item", JsonType::String, "x"},  // digits in a dotted segment are a name
        {"a\\.b", JsonType::String, "dot"},
        {"list[1].key", JsonType::String, "k1"},
        {"[3][0].key", JsonType::String, "k0"},  // index on an object: its n-th member
        {"soList[2]", JsonType::String, "s2"},
        {"[4][1]", JsonType::String, "s1"},
        {"..menu..refresh.", JsonType::String, "刷新"},  // empty segments ignored
        {"back\\\\slash", JsonType::String, "bs"},
        {"x\\[1\\]", JsonType::String, "br"},
        {"c\\d", JsonType::String, "kept"},    // other backslashes stay in the name
        {"Menu.refresh", JsonType::None, ""},  // names are case-sensitive
        {"menu.missing", JsonType::None, ""},
        {"menu.refresh.deeper", JsonType::None, ""},
        {"soList[3]", JsonType::None, ""},
        {"soList[]", JsonType::None, ""},
        {"soList[x]", JsonType::None, ""},
        {"soList[1", JsonType::None, ""},
        {"soList]", JsonType::None, ""},
        {"menu[99]", JsonType::None, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.Type(c.path), c.type) << c.path;
        EXPECT_EQ(doc.Text(c.path), c.text) << c.path;
    }
    EXPECT_EQ(doc.Count(), 8u);
    EXPECT_EQ(doc.Count("soList"), 3u);
    EXPECT_EQ(doc.Count("menu"), 6u);
    EXPECT_EQ(doc.Count("menu.refresh"), 0u);
    EXPECT_EQ(doc.Count("nothing"), 0u);
    EXPECT_EQ(doc.MemberName("[3]"), "list");
    EXPECT_EQ(doc.MemberName("menu.f"), "f");
    EXPECT_EQ(doc.MemberName("soList[0]"), "");  // an array element has no name
    EXPECT_EQ(doc.MemberName(""), "");
    EXPECT_EQ(doc.MemberName("nothing"), "");
    EXPECT_EQ(doc.Serialize(), before) << "reading must never create anything";
}

TEST(JsonDocument, WritesCreateWhatIsMissing) {
    struct Case {
        const char* start;
        const char* path;
        bool ok;
        const char* after;
    } cases[] = {
        {R"({"a":"x"})", "a.b", true, R"({"a":{"b":"v"}})"},  // a string turns into an object
        {R"({"a":[1]})", "a.b", true, R"({"a":{"b":"v"}})"},
        {R"({})", "x.y[]", true, R"({"x":{"y":["v"]}})"},
        {R"({})", "1000.cid", true, R"({"1000":{"cid":"v"}})"},
        {R"({"a":[1]})", "a[1]", true, R"({"a":[1,"v"]})"},
        {R"({"a":[1]})", "a[0]", true, R"({"a":["v"]})"},
        {R"({"a":[1]})", "a[]", true, R"({"a":[1,"v"]})"},
        {R"({"k":1,"m":2})", "[1]", true, R"({"k":1,"m":"v"})"},
        {R"({"a":1})", "a\\.b", true, R"({"a":1,"a.b":"v"})"},
        {R"({"a":1})", "", true, R"("v")"},
        {R"(5)", "[0]", true, R"(["v"])"},
        {R"({"a":[1,2]})", "a[5]", false, R"({"a":[1,2]})"},  // past the end
        {R"({"k":1})", "[1]", false, R"({"k":1})"},           // members are never wiped by an index
        {R"({"k":1})", "[]", false, R"({"k":1})"},
        {R"({"a":"x"})", "a.b[3]", false, R"({"a":"x"})"},  // fails before changing anything
        {R"({})", "a[", false, R"({})"},
    };
    for (const Case& c : cases) {
        JsonDocument doc = Parsed(c.start);
        EXPECT_EQ(doc.SetText(c.path, "v"), c.ok) << c.start << " " << c.path;
        EXPECT_EQ(doc.Serialize(), c.after) << c.start << " " << c.path;
    }
}

TEST(JsonDocument, BuildsTheHostsTexts) {
    JsonDocument cfg;
    EXPECT_TRUE(cfg.SetText("version", "1.2.2"));
    EXPECT_TRUE(cfg.SetBool("autoStart", true));
    EXPECT_EQ(cfg.Serialize(), R"({"version":"1.2.2","autoStart":true})");

    EXPECT_TRUE(cfg.SetInt("min", INT32_MIN));
    EXPECT_TRUE(cfg.SetInt("max", INT32_MAX));
    EXPECT_EQ(cfg.Type("min"), JsonType::Integer);
    EXPECT_EQ(cfg.Text("min"), "-2147483648");
    EXPECT_EQ(cfg.Text("max"), "2147483647");
    EXPECT_TRUE(cfg.SetText("version", "2"));  // replacing keeps the member's place
    EXPECT_TRUE(cfg.Clear("autoStart"));
    EXPECT_EQ(cfg.Type("autoStart"), JsonType::Null);
    EXPECT_TRUE(cfg.SetEmptyArray("list"));
    EXPECT_EQ(cfg.Serialize(),
              R"({"version":"2","autoStart":null,"min":-2147483648,"max":2147483647,"list":[]})");
    EXPECT_TRUE(cfg.RemoveMember("", "min"));
    EXPECT_FALSE(cfg.RemoveMember("", "min"));
    EXPECT_FALSE(cfg.RemoveMember("version", "x"));
    EXPECT_EQ(cfg.Count(), 4u);

    // The theme list: text at "[]" on a fresh document, three times.
    JsonDocument themes;
    for (const char* name : {"a.less", "b.less", "c.less"}) EXPECT_TRUE(themes.SetText("[]", name));
    EXPECT_EQ(themes.Serialize(), R"(["a.less","b.less","c.less"])");

    // The user search engines: an array of objects filled through handles.
    JsonDocument engines;
    EXPECT_TRUE(engines.SetEmptyArray("soList"));
    for (const char* name : {"b", "g"}) {
        std::optional<JsonDocument> engine = engines.AppendObject("soList");
        ASSERT_TRUE(engine);
        EXPECT_TRUE(engine->SetText("name", name));
        EXPECT_TRUE(engine->SetBool("on", true));
    }
    EXPECT_EQ(engines.Serialize(), R"({"soList":[{"name":"b","on":true},{"name":"g","on":true}]})");
}

TEST(JsonDocument, SerialisesStringsAsValidJson) {
    struct Case {
        std::string text;
        std::string json;
    } cases[] = {
        {"\t中", "\"\\t中\""},
        {"\b\f\n\r\"\\", R"("\b\f\n\r\"\\")"},
        {"/'", R"("/'")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},  // raw control characters would be invalid JSON
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"a\xFF"
         "b\xE4\xB8",
         "\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD\""},  // bytes that are not UTF-8
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        ASSERT_TRUE(doc.SetText("", c.text));
        const std::string json = doc.Serialize();
        EXPECT_EQ(json, c.json);
        JsonDocument back;
        EXPECT_TRUE(back.Parse(json)) << json;
    }

    // Member names are escaped the same way; without the escape flag strings go out as held.
    JsonDocument doc;
    ASSERT_TRUE(doc.SetText("k\x02\"", "v\n"));
    EXPECT_EQ(doc.Serialize(), R"({"k\u0002\"":"v\n"})");
    EXPECT_EQ(doc.Serialize("", false, false), "{\"k\x02\"\":\"v\n\"}");
}

TEST(JsonDocument, SerialisesPrettyAndByPath) {
    const JsonDocument doc = Parsed(R"({"a":1,"b":{"c":[1,{"d":true}],"e":{}},"f":-0.25})");
    EXPECT_EQ(doc.Serialize("", true),
              "{\r\n  \"a\": 1,\r\n  \"b\": {\r\n    \"c\": [1,{\r\n      \"d\": true\r\n    }],"
              "\r\n    \"e\": {}\r\n  },\r\n  \"f\": -0.25\r\n}");
    EXPECT_EQ(doc.Serialize("b.c"), R"([1,{"d":true}])");
    EXPECT_EQ(doc.Serialize("f"), "-0.25");
    EXPECT_EQ(doc.Serialize("missing"), "");
    EXPECT_EQ(JsonDocument().Serialize(), "{}");
}

TEST(JsonDocument, ParsesStandardTextAndFailsCleanly) {
    const JsonDocument doc = Parsed(
        "\xEF\xBB\xBF {\"s\":\"\\u4e2d\\t\\ud83d\\ude00\",\"n\":[1e2,-0,18446744073709551615],"
        "\"d\":1,\"d\":2,\"t\":false} ");
    EXPECT_EQ(doc.Text("s"), "中\t\xF0\x9F\x98\x80");
    EXPECT_EQ(doc.Text("n[0]"), "100.0");
    EXPECT_EQ(doc.Type("n[0]"), JsonType::Float);
    EXPECT_EQ(doc.Type("n[2]"), JsonType::Integer);
    EXPECT_EQ(doc.Text("n[2]"), "18446744073709551615");
    EXPECT_EQ(doc.Text("d"), "2");  // a repeated name: the last value, the first place
    EXPECT_EQ(doc.MemberName("[2]"), "d");
    EXPECT_EQ(doc.Text("t"), "false");

    EXPECT_EQ(Parsed("").Serialize(), "{}");
    EXPECT_EQ(Parsed(" \r\n").Serialize(), "{}");
    EXPECT_EQ(Parsed("\"x\"").Type(), JsonType::String);

    struct Case {
        std::string text;
        JsonParseError error;
    } bad[] = {
        {"{", JsonParseError::Syntax},
        {"{\"a\":1,}", JsonParseError::Syntax},
        {"[1] x", JsonParseError::Syntax},
        {"{'a':1}", JsonParseError::Syntax},
        {"\"a\x01\"", JsonParseError::Syntax},
        {"\"\xFF\"", JsonParseError::Syntax},
        {"// c\n{}", JsonParseError::Syntax},
        {"nul", JsonParseError::Syntax},
        {std::string(JsonDocument::kMaxDepth + 1, '['), JsonParseError::TooDeep},
        {std::string(1'000'000, '['), JsonParseError::TooDeep},
        {std::string(400'000, '{'), JsonParseError::Syntax},  // "{{": a name must follow
    };
    for (const Case& c : bad) {
        JsonDocument kept = Parsed(R"({"keep":1})");
        const JsonParseResult result = kept.Parse(c.text);
        EXPECT_FALSE(result) << c.text.substr(0, 40);
        EXPECT_EQ(result.error, c.error) << c.text.substr(0, 40);
        EXPECT_EQ(kept.Serialize(), R"({"keep":1})")
            << "a failed parse leaves the document as it was";
    }
    EXPECT_EQ(JsonDocument().Parse("{\n\"a\":}").offset, 7u);
}

TEST(JsonDocument, LimitsNestingEverywhere) {
    const std::size_t max = JsonDocument::kMaxDepth;
    std::string deepest = std::string(max, '[') + std::string(max, ']');
    JsonDocument doc;
    ASSERT_TRUE(doc.Parse(deepest));
    EXPECT_EQ(doc.Serialize(), deepest);

    // Paths cannot nest deeper either, nor can merges or parses through a handle.
    std::string path;
    for (std::size_t i = 0; i < max; ++i) path += "a.";
    JsonDocument paths;
    EXPECT_TRUE(paths.SetText(path, "leaf"));
    EXPECT_FALSE(paths.SetText(path + "b", "leaf"));
    EXPECT_FALSE(paths.SetEmptyArray(path));
    EXPECT_FALSE(paths.Merge(path, "{}"));
    EXPECT_TRUE(paths.Merge(path, "1"));
    EXPECT_EQ(paths.Text(path), "1");

    std::optional<JsonDocument> inner = doc.Child("", 0);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Parse(deepest).error, JsonParseError::TooDeep);
    EXPECT_TRUE(inner->Parse(std::string(max - 1, '[') + std::string(max - 1, ']')));
}

TEST(JsonDocument, MergesObjectsMemberByMember) {
    struct Case {
        const char* start;
        const char* path;
        const char* text;
        bool ok;
        const char* after;
    } cases[] = {
        {R"({"a":{"x":0,"y":0},"b":0})", "", R"({"a":{"x":1},"c":2})", true,
         R"({"a":{"x":1,"y":0},"b":0,"c":2})"},
        {R"({"a":[1,2,3]})", "", R"({"a":[9]})", true, R"({"a":[9]})"},  // arrays are replaced
        {R"({"a":{"x":0}})", "", R"({"a":"s"})", true, R"({"a":"s"})"},
        {R"({"a":"s"})", "", R"({"a":{"x":1}})", true, R"({"a":{"x":1}})"},
        {R"({"a":1})", "", R"([1])", true, R"([1])"},
        {R"({"a":1})", "n.m", R"({"k":true})", true, R"({"a":1,"n":{"m":{"k":true}}})"},
        {R"({"a":1})", "", R"({"a":)", false, R"({"a":1})"},
        {R"({"a":1})", "x[", R"({})", false, R"({"a":1})"},
    };
    for (const Case& c : cases) {
        JsonDocument doc = Parsed(c.start);
        EXPECT_EQ(doc.Merge(c.path, c.text), c.ok) << c.start << " + " << c.text;
        EXPECT_EQ(doc.Serialize(), c.after) << c.start << " + " << c.text;
    }
}

TEST(JsonDocument, HandlesChangeTheDocumentTheyBelongTo) {
    JsonDocument doc = Parsed(R"({"list":[{"key":"k0"},{"key":"k1"}],"obj":{"p":1,"q":2}})");
    std::optional<JsonDocument> second = doc.Child("list", 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Text("key"), "k1");
    EXPECT_TRUE(second->SetText("cid", "7"));
    EXPECT_EQ(doc.Serialize("list[1]"), R"({"key":"k1","cid":"7"})");

    std::optional<JsonDocument> q = doc.Child("obj", 1);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->MemberName(""), "q");
    EXPECT_TRUE(q->SetBool("", false));
    EXPECT_EQ(doc.Serialize("obj"), R"({"p":1,"q":false})");
    EXPECT_FALSE(doc.Child("list", 2));
    EXPECT_FALSE(doc.Child("obj.p", 0));
    EXPECT_FALSE(doc.Child("nothing", 0));

    // A handle stays on its node while the array around it grows and moves in memory.
    JsonDocument engines;
    std::optional<JsonDocument> first = engines.AppendObject("soList");
    ASSERT_TRUE(first);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(engines.AppendObject("soList"));
    EXPECT_TRUE(first->SetText("name", "first"));
    EXPECT_EQ(engines.Text("soList[0].name"), "first");
    EXPECT_EQ(engines.Count("soList"), 101u);

    // A handle keeps the tree alive; it no longer writes once its node is gone.
    std::optional<JsonDocument> keep;
    {
        JsonDocument owner = Parsed(R"({"a":{"b":1}})");
        keep = owner.Child("", 0);
    }
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->Text("b"), "1");
    JsonDocument parent = Parsed(R"({"a":{"b":1}})");
    std::optional<JsonDocument> a = parent.Child("", 0);
    ASSERT_TRUE(a);
    EXPECT_TRUE(parent.SetText("a", "gone"));
    EXPECT_EQ(a->Type(), JsonType::String);  // same place, new value
    EXPECT_TRUE(parent.RemoveMember("", "a"));
    EXPECT_EQ(a->Type(), JsonType::None);
    EXPECT_FALSE(a->SetText("b", "x"));
    EXPECT_FALSE(a->AppendObject("c"));
    EXPECT_EQ(a->Parse("{}").error, JsonParseError::Detached);
    EXPECT_EQ(parent.Serialize(), "{}");

    // Parsing through a handle replaces just that node; a copy is independent.
    std::optional<JsonDocument> list = doc.Child("", 0);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->Parse(R"(["new"])"));
    EXPECT_EQ(doc.Serialize("list"), R"(["new"])");
    JsonDocument copy = doc.Copy("obj");
    EXPECT_TRUE(copy.SetText("p", "changed"));
    EXPECT_EQ(doc.Text("obj.p"), "1");
    EXPECT_EQ(doc.Copy("missing").Serialize(), "{}");

    // A moved-from document reads as empty and starts afresh on the next write.
    JsonDocument moved = std::move(copy);
    EXPECT_EQ(moved.Text("p"), "changed");
    EXPECT_EQ(copy.Type(), JsonType::None);  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(copy.SetText("z", "1"));     // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(copy.Serialize(), R"({"z":"1"})");
}

}  // namespace
}  // namespace tovo::store
