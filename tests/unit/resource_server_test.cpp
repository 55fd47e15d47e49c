#include "webhost/resource_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/fake_host_services.h"
#include "support/temp_dir.h"
#include "shell/bundle.h"

namespace tovo::webhost {
namespace {

std::string Embedded(std::string_view name) {
    return std::string(bundle::Find(name));
}

class ResourceServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.exeDir = dir.path();
        ctx.cacheDir = Path("cache/");
        icons.cacheDir = Path("cache/icon/");
    }

    std::string Path(std::string_view rel) const {
        std::string p = dir.path() + std::string(rel);
        for (char& c : p)
            if (c == '/') c = sys::PathSeparator();
        return p;
    }
    void Write(std::string_view rel, std::string_view bytes) {
        std::string p = Path(rel);
        sys::MakeDirectories(p.substr(0, p.find_last_of(sys::PathSeparator())));
        ASSERT_TRUE(sys::WriteFileAtomic(p, bytes));
    }
    // An icon URL the way the page builds it: key || id || spec + "/".
    static std::string IconUrl(std::string_view key, std::string_view id, std::string_view spec) {
        return "file:/cache/icon/" + std::string(key) + "||" + std::string(id) + "||" +
               std::string(spec) + "/";
    }
    std::optional<std::string> Body(std::string_view url) const {
        auto answer = ServeResource(url, ctx);
        if (!answer) return std::nullopt;
        return answer->bytes;
    }

    test::TempDir dir;
    test::FakeIcons icons;
    test::FakeIconMemory memory;
    test::FakePaths paths;
    ResourceContext ctx;
};

TEST_F(ResourceServerTest, PageFilesAnswerFromTheBundleUnderEveryUrlForm) {
    struct Case {
        std::string_view url;
        std::string_view file;  // embedded file answered; "" = declined
        std::string_view mime;
    };
    const Case cases[] = {
        {"file:///tova:Index.html", "ui/index.html", "text/html"},
        {"FILE:///tova:Index.html", "ui/index.html", "text/html"},
        {"tova:index.html", "ui/index.html", "text/html"},
        {"tova:INDEX.HTML", "ui/index.html", "text/html"},
        {"file:tova:ui/main.less", "ui/main.less", "text/plain"},
        {"file:tova:ui/main.js", "ui/main.js", "application/javascript"},
        {"file:///tova:ui/js/lib.js", "ui/js/lib.js", "application/javascript"},
        {"file:tova:ui/js/pinyin.txt", "ui/js/pinyin.txt", "text/plain"},
        {"tova:set.html", "ui/set.html", "text/html"},
        {"file:tova:ui/set.less", "ui/set.less", "text/plain"},
        {"file:tova:ui/set.js", "ui/set.js", "application/javascript"},
        {"tova:///tova:ui/main.js", "ui/main.js", "application/javascript"},
        {"file:tova:THIRD-PARTY-NOTICES.txt", "THIRD-PARTY-NOTICES.txt", "text/plain"},
        // Declined: a query string, unknown names, embedded files outside the table.
        {"tova:index.html?x=1", "", ""},
        {"file:tova:ui/main.js?v=2", "", ""},
        {"tova:", "", ""},
        {"file:///tova:", "", ""},
        {"tova:nothing.html", "", ""},
        {"tova:ui/lang/zh-CN.json", "", ""},
        {"tova:ui/images/icons/blank.png", "", ""},
        {"https://example.com/index.html", "", ""},
        {"file:///etc/passwd", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        auto answer = ServeResource(c.url, ctx);
        const bool embedded = !c.file.empty() && !bundle::Find(c.file).empty();
        ASSERT_EQ(answer.has_value(), embedded) << c.url;
        if (embedded) {
            EXPECT_EQ(answer->bytes, Embedded(c.file)) << c.url;
            EXPECT_EQ(answer->mimeType, c.mime) << c.url;
        }
    }
    // The launcher page and the notices of its libraries are always built in.
    ASSERT_FALSE(bundle::Find("ui/index.html").empty());
    ASSERT_FALSE(bundle::Find("THIRD-PARTY-NOTICES.txt").empty());
}

TEST_F(ResourceServerTest, DeveloperOverridesAreReadOnlyInDebugMode) {
    Write("ui/index.html", "override page");
    Write("ui/main.js", "override script");
    EXPECT_EQ(Body("file:///tova:Index.html"), Embedded("ui/index.html"));  // debug off

    ctx.debug = true;
    EXPECT_EQ(Body("file:///tova:Index.html"), "override page");
    EXPECT_EQ(Body("tova:index.html"), Embedded("ui/index.html"));  // the override name is exact
    EXPECT_EQ(Body("file:tova:ui/main.js?v=1"), "override script");
    auto lib = ServeResource("file:tova:ui/js/lib.js", ctx);  // no override for the libraries
    EXPECT_EQ(lib.has_value(), !bundle::Find("ui/js/lib.js").empty());
    if (lib) {
        EXPECT_EQ(lib->bytes, Embedded("ui/js/lib.js"));
    }
    // Names that try to climb out are not served from the disk.
    Write("secret.txt", "secret");
    EXPECT_EQ(Body("file:tova:ui/main.js/../../secret.txt"), std::nullopt);
    EXPECT_EQ(Body("file:tova:ui/main.js\\..\\..\\secret.txt"), std::nullopt);
}

TEST_F(ResourceServerTest, DebugModeServesTheBuiltInCopyOfAPageFileTheOverrideFolderLacks) {
    ctx.debug = true;
    std::vector<std::string> logged;
    ctx.log = [&logged](const std::string& line) { logged.push_back(line); };
    struct Case {
        std::string_view url;
        std::string_view builtIn;
        std::string_view mime;
    };
    const Case cases[] = {
        {"file:///tova:Index.html", "ui/index.html", "text/html"},
        {"tova:set.html", "ui/set.html", "text/html"},
        {"file:tova:ui/main.js?v=3", "ui/main.js", "application/javascript"},
        {"file:tova:ui/set.js", "ui/set.js", "application/javascript"},
    };
    auto expectBuiltIn = [&](const char* folder) {
        for (const Case& c : cases) {
            ASSERT_FALSE(bundle::Find(c.builtIn).empty()) << c.builtIn;
            auto answer = ServeResource(c.url, ctx);
            ASSERT_TRUE(answer.has_value()) << folder << ": " << c.url;
            EXPECT_EQ(answer->bytes, Embedded(c.builtIn)) << folder << ": " << c.url;
            EXPECT_EQ(answer->mimeType, c.mime) << folder << ": " << c.url;
        }
    };
    expectBuiltIn("no ui folder");
    // A folder holding only the file being worked on: the others are the built-in ones.
    Write("ui/set.less", "@x: 1;");
    expectBuiltIn("only set.less");
    EXPECT_EQ(Body("file:tova:ui/set.less?t=1"), "@x: 1;");
    EXPECT_TRUE(logged.empty());
    // An override that cannot be read (a folder in the file's place) is passed over too.
    sys::MakeDirectories(Path("ui/main.js"));
    expectBuiltIn("unreadable main.js");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("main.js"), std::string::npos) << logged[0];
    // An empty override is the developer's own file and is served as it is.
    Write("ui/set.js", "");
    EXPECT_EQ(Body("file:tova:ui/set.js"), "");
}

TEST_F(ResourceServerTest, ThemeRequestsAnswerTheConfiguredSkin) {
    Write("skin/dark.less", "@colorPrimary: #222;");
    Write("skin/default.less", "@colorPrimary: #f00;");
    Write("skin/my..dark.less", "@colorPrimary: #333;");
    Write("cfg.ini", "[cfg]\n");
    struct Case {
        std::string_view theme;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"", "\r\n"},
        {"default.less", "\r\n"},
        {"DEFAULT.LESS", "\r\n"},
        {"default.anything", "\r\n"},
        {"dark.less", "@colorPrimary: #222;"},
        {"missing.less", ""},
        {"my..dark.less", "@colorPrimary: #333;"},
        // Names that would leave the skin folder are declined.
        {"../cfg.ini", std::nullopt},
        {"..", std::nullopt},
        {"...", std::nullopt},
        {". .", std::nullopt},
        {"sub/dark.less", std::nullopt},
        {"..\\cfg.ini", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:cfg.ini", std::nullopt},
        {"dark.less\n", std::nullopt},
    };
    for (const Case& c : cases) {
        ctx.theme = c.theme;
        EXPECT_EQ(Body("file:tova:skin/theme.less?1700000000000"), c.body) << c.theme;
        EXPECT_EQ(Body("tova:SKIN/whatever"), c.body) << c.theme;  // name and query are ignored
    }
}

TEST_F(ResourceServerTest, ImagesComeFromTheImageTable) {
    struct Case {
        std::string_view url;
        std::string_view file;  // "" = declined
    };
    const Case cases[] = {
        {"file:/images/layout/logo.png", "ui/images/layout/logo.png"},
        {"file:///images/layout/loading.png", "ui/images/layout/loading.png"},
        {"file:/IMAGES/Layout/logo.png", "ui/images/layout/logo.png"},
        {"file:/images/search/@bing.png", "ui/images/search/@bing.png"},
        {"file:/images/set/logo.png", "ui/images/set/logo.png"},
        {"tova:/images/search/cmd.png", "ui/images/search/cmd.png"},
        {"file:/images/layout/LOGO.png", ""},  // file names are exact
        {"file:/images/search/logo.png", ""},  // not in that folder
        {"file:/images/icons/blank.png", ""},  // not a page image
        {"file:/images/layout/../../cfg.ini", ""},
        {"file:/images/", ""},
    };
    for (const Case& c : cases) {
        auto answer = ServeResource(c.url, ctx);
        const bool embedded = !c.file.empty() && !bundle::Find(c.file).empty();
        ASSERT_EQ(answer.has_value(), embedded) << c.url;
        if (embedded) {
            EXPECT_EQ(answer->bytes, Embedded(c.file)) << c.url;
        }
    }
}

TEST_F(ResourceServerTest, MalformedIconUrlsAndUnsafeItemIdsAreDeclined) {
    Write("target.bin", "x");
    Write("cache/icon/1001.png", "\x89PNG cached");
    Write("cfg.ini", "[cfg]\n");
    ctx.icons = &icons;
    const std::string target = Path("target.bin");
    const std::string urls[] = {
        "file:/cache/icon/key||1001",
        "file:/cache/icon/key",
        "file:/cache/icon/a||1001||" + target + "||x/",
        IconUrl("k", "", target),
        IconUrl("k", "../1001", target),
        IconUrl("k", "..%2F..%2Fcfg", target),
        IconUrl("k", "%2e%2e", target),
        IconUrl("k", "1001.png", target),
        IconUrl("k", "-1", target),
        IconUrl("k", "10 01", target),
        IconUrl("k", "1001", target + "%00.png"),
    };
    for (const std::string& url : urls) EXPECT_EQ(Body(url), std::nullopt) << url;
    EXPECT_TRUE(icons.calls.empty());
    // The plain form of the same request is answered.
    EXPECT_EQ(Body(IconUrl("k", "1001", target)), "\x89PNG cached");
}

TEST_F(ResourceServerTest, BuiltinAndWebLinkTargetsAnswerTheProgramsOwnIcons) {
    Write("cache/icon/1001.png", "\x89PNG stale");
    ctx.icons = &icons;
    const std::string recycle = std::string(BuiltinTargetIcon("$recycle"));
    ASSERT_FALSE(recycle.empty());
    EXPECT_EQ(Body(IconUrl("k", "1001", "$recycle")), recycle);  // not the cache file
    EXPECT_EQ(Body(IconUrl("", "0", "$$shutdown")), std::string(BuiltinTargetIcon("$$shutdown")));
    EXPECT_EQ(BuiltinTargetIcon("$startup"), BuiltinTargetIcon("$altstartup"));
    EXPECT_EQ(Body(IconUrl("k", "1001", "$$noSuchCommand")), "");  // handled, no bytes

    const std::string webLink = Embedded("ui/images/icons/weblink.png");
    ASSERT_FALSE(webLink.empty());
    EXPECT_EQ(Body(IconUrl("k", "1002", "URL:|")), webLink);
    EXPECT_EQ(Body(IconUrl("k", "1002", "url:")), webLink);
    // A web link with an icon of its own: made into the cache file, or the web-link icon when that
    // fails.
    EXPECT_EQ(Body(IconUrl("k", "1002", "URL:|/icons/site.ico")), icons.image);
    EXPECT_EQ(icons.calls, std::vector<std::string>{"CreateIconCache 1002|URL:|/icons/site.ico"});
    icons.createResult = false;
    EXPECT_EQ(Body(IconUrl("k", "1003", "URL:|/icons/other.ico")), webLink);
    auto answer = ServeResource(IconUrl("k", "1001", "$recycle"), ctx);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->mimeType, "image/png");
}

TEST_F(ResourceServerTest, FileTargetsUseTheIconCache) {
    Write("apps/tool.sh", "#!/bin/sh\n");
    Write("apps/a#b c.sh", "#!/bin/sh\n");
    ctx.icons = &icons;
    ctx.paths = &paths;
    paths.programFolder = Path("apps");
    const std::string blank = Embedded("ui/images/icons/blank.png");
    ASSERT_FALSE(blank.empty());

    // Missing target: the blank icon, nothing extracted.
    EXPECT_EQ(Body(IconUrl("k", "1001", Path("apps/gone.sh"))), blank);
    EXPECT_TRUE(icons.calls.empty());

    // Item "0": extracted on every request, no cache file.
    EXPECT_EQ(Body(IconUrl("", "0", Path("apps/tool.sh"))), icons.image);
    EXPECT_EQ(Body(IconUrl("", "0", Path("apps/tool.sh"))), icons.image);
    EXPECT_EQ(icons.calls.size(), 2u);
    EXPECT_FALSE(sys::FileExists(Path("cache/icon/0.png")));

    // First request makes the cache file; later ones read it.
    icons.calls.clear();
    const std::string withVariable = std::string("%mp%") + sys::PathSeparator() + "tool.sh";
    EXPECT_EQ(Body(IconUrl("k", "1002", withVariable)), icons.image);  // path variables expanded
    EXPECT_EQ(icons.calls,
              std::vector<std::string>{"CreateIconCache 1002|" + Path("apps/tool.sh")});
    Write("cache/icon/1002.png", "GIF89a cached");
    auto again = ServeResource(IconUrl("k", "1002", withVariable), ctx);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytes, "GIF89a cached");
    EXPECT_EQ(again->mimeType, "image/gif");
    EXPECT_EQ(icons.calls.size(), 1u);

    // Lazily loaded URLs write dots as "%46"; the page escapes "#" and " ".
    icons.calls.clear();
    std::string lazy = IconUrl("k", "1003", Path("apps/a%23b%20c.sh"));
    for (size_t p = lazy.find('.'); p != std::string::npos; p = lazy.find('.', p))
        lazy.replace(p, 1, "%46");
    EXPECT_EQ(Body(lazy), icons.image);
    EXPECT_EQ(icons.calls,
              std::vector<std::string>{"CreateIconCache 1003|" + Path("apps/a#b c.sh")});
    // The same request as an engine may normalise it: "file:///" and escaped vertical bars.
    icons.calls.clear();
    EXPECT_EQ(Body("file:///cache/icon/k%7C%7C1007%7C%7C" + Path("apps/tool.sh") + "/"),
              icons.image);
    EXPECT_EQ(icons.calls,
              std::vector<std::string>{"CreateIconCache 1007|" + Path("apps/tool.sh")});

    // Failed extraction declines; so does a missing icon service.
    icons.createResult = false;
    EXPECT_EQ(Body(IconUrl("k", "1004", Path("apps/tool.sh"))), std::nullopt);
    ctx.icons = nullptr;
    EXPECT_EQ(Body(IconUrl("k", "1005", Path("apps/tool.sh"))), std::nullopt);
    EXPECT_EQ(Body(IconUrl("", "0", Path("apps/tool.sh"))), std::nullopt);
    EXPECT_EQ(Body(IconUrl("k", "1006", Path("apps/gone.sh"))), blank);  // needs no service
}

TEST_F(ResourceServerTest, MemoryCacheAnswersAndRemembersIcons) {
    Write("apps/tool.sh", "#!/bin/sh\n");
    Write("cache/icon/1001.png", "\x89PNG from disk");
    ctx.icons = &icons;
    ctx.iconMemory = &memory;
    const std::string tool = Path("apps/tool.sh");
    const std::string blank = Embedded("ui/images/icons/blank.png");

    // Off: the memory cache is neither read nor written.
    memory.entries["k1"] = "\x89PNG remembered";
    EXPECT_EQ(Body(IconUrl("k1", "1001", tool)), "\x89PNG from disk");
    memory.entries.clear();
    EXPECT_EQ(Body(IconUrl("k1", "1001", tool)), "\x89PNG from disk");
    EXPECT_TRUE(memory.entries.empty());

    ctx.memoryCache = true;
    EXPECT_EQ(Body(IconUrl("k1", "1001", tool)), "\x89PNG from disk");
    EXPECT_EQ(memory.entries["k1"], "\x89PNG from disk");
    sys::RemoveFile(Path("cache/icon/1001.png"));
    EXPECT_EQ(Body(IconUrl("k1", "1001", tool)), "\x89PNG from disk");  // from memory
    EXPECT_TRUE(icons.calls.empty());
    // A vanished target answers the blank icon before the memory cache is asked.
    EXPECT_EQ(Body(IconUrl("k1", "1001", Path("apps/gone.sh"))), blank);
    // Built-in targets still come from memory when it holds their key.
    memory.entries["k2"] = "\x89PNG old builtin";
    EXPECT_EQ(Body(IconUrl("k2", "1002", "$recycle")), "\x89PNG old builtin");
}

}  // namespace
}  // namespace tovo::webhost
