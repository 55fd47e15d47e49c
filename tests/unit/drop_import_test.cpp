#include "import/drop_import.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/fake_host_services.h"
#include "support/shell_link_writer.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

namespace tovo::import {
namespace {

using webhost::DroppedItem;

// Folders named in the set; nothing is read for plain files.
ImportContext Context(std::set<std::string> folders = {}) {
    ImportContext ctx;
    ctx.separator = sys::PathSeparator();
    ctx.isDirectory = [folders](const std::string& p) { return folders.count(p) > 0; };
    return ctx;
}

std::vector<DroppedEntry> Files(std::initializer_list<std::string> paths) {
    std::vector<DroppedEntry> out;
    for (const auto& p : paths) out.push_back(DroppedEntry::File(p));
    return out;
}

void ExpectItem(const std::optional<DroppedItem>& got, const DroppedItem& want,
                const std::string& label) {
    ASSERT_TRUE(got) << label;
    EXPECT_EQ(got->n, want.n) << label;
    EXPECT_EQ(got->u, want.u) << label;
    EXPECT_EQ(got->p, want.p) << label;
    EXPECT_EQ(got->d, want.d) << label;
    EXPECT_EQ(got->t, want.t) << label;
    EXPECT_EQ(got->ico, want.ico) << label;
}

TEST(DropImport, ScriptsInDropOrderThenOneSave) {
    std::vector<std::string> run;
    std::size_t added = ImportDroppedFiles(
        Files({"/tools/app.exe", "/data/Photos 2020.01", "/t/it's.exe"}),
        Context({"/data/Photos 2020.01"}), [&](const std::string& s) { run.push_back(s); });
    EXPECT_EQ(added, 3u);
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(run[0],
              "javascript:Fn.h.addIconItem({n: 'app',u: '/tools/app.exe',p: '',d: '',t: '',ico: "
              "''},true);");
    EXPECT_EQ(run[1],
              "javascript:Fn.h.addIconItem({n: 'Photos 2020.01',u: '/data/Photos 2020.01',p: "
              "'',d: '',t: '',ico: ''},true);");
    EXPECT_EQ(run[2],
              "javascript:Fn.h.addIconItem({n: 'it\\'s',u: '/t/it\\'s.exe',p: '',d: '',t: '',ico: "
              "''},true);");
    EXPECT_EQ(run[3], "javascript:saveCfg();");
}

TEST(DropImport, ItemsJoinedIntoFewerScriptsKeepTheirOrder) {
    ImportContext ctx = Context();
    ctx.itemsPerScript = 3;
    std::vector<DroppedEntry> drop;
    for (int k = 0; k < 7; ++k) drop.push_back(DroppedEntry::File("/d/f" + std::to_string(k)));
    std::vector<std::string> run;
    EXPECT_EQ(ImportDroppedFiles(drop, ctx, [&](const std::string& s) { run.push_back(s); }), 7u);
    ASSERT_EQ(run.size(), 4u);
    const std::string one =
        "Fn.h.addIconItem({n: 'f0',u: '/d/f0',p: '',d: '',t: '',ico: ''},true);";
    EXPECT_EQ(run[0], "javascript:" + one +
                          "Fn.h.addIconItem({n: 'f1',u: '/d/f1',p: '',d: '',t: '',ico: ''},true);" +
                          "Fn.h.addIconItem({n: 'f2',u: '/d/f2',p: '',d: '',t: '',ico: ''},true);");
    EXPECT_NE(run[1].find("'f3'"), std::string::npos);
    EXPECT_NE(run[1].find("'f5'"), std::string::npos);
    EXPECT_EQ(run[2],
              "javascript:Fn.h.addIconItem({n: 'f6',u: '/d/f6',p: '',d: '',t: '',ico: ''},true);");
    EXPECT_EQ(run[3], "javascript:saveCfg();");
}

TEST(DropImport, NamesOfPlainFilesAndFolders) {
    struct Case {
        std::string path;
        bool folder;
        std::string name;
    } cases[] = {
        {"/a/archive.tar.gz", false, "archive.tar"},
        {"/a/README", false, "README"},
        {"/a/v1.0 notes", false, "v1.0 notes"},  // a blank after the dot: no extension
        {"/a/.profile", false, ".profile"},
        {"/a/Photos 2020.01", true, "Photos 2020.01"},
        {"/a/Photos/", true, "Photos"},
        {"/", true, "/"},
        {"/a/100% \"sure\"\nline", false, "100% \"sure\"\nline"},
        {"/long/" + std::string(3990, 'x') + ".bin", false, std::string(3990, 'x')},  // taken whole
    };
    for (const auto& c : cases) {
        auto item = ImportEntry(DroppedEntry::File(c.path),
                                Context(c.folder ? std::set{c.path} : std::set<std::string>{}));
        ExpectItem(item, {c.name, c.path, "", "", "", ""}, c.path);
    }
    EXPECT_EQ(FileNameOf("C:\\Tools/x\\app.exe", '\\'), "app.exe");
    EXPECT_EQ(FileNameOf("C:\\Tools/x\\app.exe", '/'), "x\\app.exe");
}

TEST(DropImport, ShortcutFiles) {
    test::TempDir dir;
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::string path = dir.path() + name;
        EXPECT_TRUE(sys::WriteFileAtomic(path, bytes));
        return path;
    };
    test::LinkSpec own;
    own.linkInfo = true;
    own.localBasePath = "C:\\Program Files\\App\\app.exe";
    own.workingDir = "C:\\Program Files\\App";
    own.arguments = "-q";
    own.name = "Quick start";
    test::LinkSpec other = own;
    other.workingDir = "D:\\work\\";
    other.iconLocation = "C:\\Program Files\\App\\app.exe";
    test::LinkSpec icon = own;
    icon.iconLocation = "%SystemRoot%\\system32\\shell32.dll";
    icon.iconIndex = -3;
    icon.workingDir = "C:\\Program Files\\App\\";

    struct Case {
        std::string label, file, bytes;
        DroppedItem want;
    } cases[] = {
        {"link in its target's folder",
         "Quick.lnk",
         test::WriteShellLink(own),
         {"Quick", "C:\\Program Files\\App\\app.exe", "-q", "", "Quick start", ""}},
        {"link with another working folder, its target's own icon",
         "Other.LNK",
         test::WriteShellLink(other),
         {"Other", "C:\\Program Files\\App\\app.exe", "-q", "D:\\work\\", "Quick start", ""}},
        {"link with an icon of its own",
         "Icon.lnk",
         test::WriteShellLink(icon),
         {"Icon", "C:\\Program Files\\App\\app.exe", "-q", "", "Quick start",
          "%SystemRoot%\\system32\\shell32.dll,-3"}},
        {"Internet shortcut",
         "Site.url",
         "[InternetShortcut]\nURL=https://example.org/\nIconFile=C:\\icons\\w.ico\nIconIndex=0\n",
         {"Site", "URL:https://example.org/", "", "", "", "C:\\icons\\w.ico,0"}},
        {"application entry",
         "editor.desktop",
         "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nComment=Edits\n"
         "Exec=\"/opt/My Editor/bin/ed\" --new %F \"it's\"\nPath=/opt/My "
         "Editor/bin/\nIcon=accessories-text-editor\n"
         "NoDisplay=true\n",
         {"Bearbeiter", "/opt/My Editor/bin/ed", "--new 'it'\\''s'", "", "Edits",
          "/icons/accessories-text-editor.png,0"}},
        {"application entry with another folder and an icon file",
         "x.desktop",
         "[Desktop Entry]\nName=X\nExec=x\nPath=/srv\nIcon=/usr/share/pixmaps/x.png\n",
         {"X", "x", "", "/srv", "", "/usr/share/pixmaps/x.png,0"}},
        {"link entry",
         "docs.desktop",
         "[Desktop Entry]\nType=Link\nName=Docs\nURL=https://example.org/docs\n",
         {"Docs", "URL:https://example.org/docs", "", "", "", ""}},
        {"link entry to a file",
         "f.desktop",
         std::string("[Desktop Entry]\nType=Link\nName=F\nURL=file:///") +
             (sys::PathSeparator() == '/' ? "" : "C:/") + "srv/a%20b.pdf\n",
         {"F", sys::PathSeparator() == '/' ? "/srv/a b.pdf" : "C:\\srv\\a b.pdf", "", "", "", ""}},
        {"unknown theme icon",
         "u.desktop",
         "[Desktop Entry]\nName=U\nExec=u\nIcon=no-such-icon\n",
         {"U", "u", "", "", "", ""}},
    };
    ImportContext ctx = Context();
    ctx.locale = "de_DE.UTF-8";
    ctx.iconFile = [](const std::string& name) {
        return name == "accessories-text-editor" ? "/icons/" + name + ".png" : std::string();
    };
    for (const auto& c : cases) {
        ExpectItem(ImportEntry(DroppedEntry::File(write(c.file, c.bytes)), ctx), c.want, c.label);
    }

    // What the readers cannot use: the link itself as target, the entry itself when it has no
    // command, nothing for an Internet shortcut without an address.
    for (std::string bytes : {std::string(), std::string(76, '\0'), std::string("L\0\0\0", 4),
                              std::string(10u << 20, '\x5A')}) {
        std::string path = write("broken.lnk", bytes);
        ExpectItem(ImportEntry(DroppedEntry::File(path), ctx), {"broken", path, "", "", "", ""},
                   "broken link of " + std::to_string(bytes.size()) + " bytes");
    }
    std::string noExec =
        write("noexec.desktop", "[Desktop Entry]\nType=Application\nName=No command\n");
    ExpectItem(ImportEntry(DroppedEntry::File(noExec), ctx), {"No command", noExec, "", "", "", ""},
               "entry without Exec");
    EXPECT_FALSE(ImportEntry(DroppedEntry::File(write("empty.url", "URL=https://x/\n")), ctx));
    EXPECT_FALSE(ImportEntry(DroppedEntry::File(dir.path() + "missing.url"), ctx));
}

TEST(DropImport, PortablePathsForFilesAndLinksOnly) {
    test::TempDir dir;
    test::LinkSpec link;
    link.linkInfo = true;
    link.localBasePath = "/opt/tovo/tools/t.exe";
    link.arguments = "--cfg /opt/tovo/t.ini";
    link.workingDir = "/opt/tovo/work";
    link.name = "/opt/tovo described";
    link.iconLocation = "/opt/tovo/i.ico";
    const std::string lnk = dir.path() + "t.lnk";
    ASSERT_TRUE(sys::WriteFileAtomic(lnk, test::WriteShellLink(link)));
    const std::string url = dir.path() + "s.url";
    ASSERT_TRUE(sys::WriteFileAtomic(
        url, "[InternetShortcut]\nURL=file:///opt/tovo/x\nIconFile=/opt/tovo/i.ico\n"));

    test::FakePaths paths;
    ImportContext ctx = Context();
    ctx.paths = &paths;
    ctx.encodePaths = true;
    ExpectItem(ImportEntry(DroppedEntry::File("/opt/tovo/tools/t.exe"), ctx),
               {"t", "%mp%/tools/t.exe", "", "", "", ""}, "plain file");
    ExpectItem(ImportEntry(DroppedEntry::File(lnk), ctx),
               {"t", "%mp%/tools/t.exe", "--cfg /opt/tovo/t.ini", "%mp%/work",
                "/opt/tovo described", "/opt/tovo/i.ico,0"},
               "link: the parameters are encoded where they start with the folder");
    if (sys::PathSeparator() == '/')
        ExpectItem(ImportEntry(DroppedEntry::File(url), ctx),
                   {"s", "%mp%/x", "", "", "", "/opt/tovo/i.ico,0"},
                   "Internet shortcut to a file: a path like any other");
    else
        EXPECT_FALSE(ImportEntry(DroppedEntry::File(url), ctx)) << "a file address without drive";
    ctx.encodePaths = false;
    ExpectItem(ImportEntry(DroppedEntry::File("/opt/tovo/a"), ctx),
               {"a", "/opt/tovo/a", "", "", "", ""}, "setting off");
}

TEST(DropImport, ShortcutsKeepOnlyWebAddressesAndFilesBecomePaths) {
    test::TempDir dir;
    const std::string file = sys::PathSeparator() == '/' ? "/srv/a b.sh" : "C:\\srv\\a b.sh";
    const std::string fileUri =
        sys::PathSeparator() == '/' ? "file:///srv/a%20b.sh" : "file:///C:/srv/a%20b.sh";
    struct Case {
        std::string address;
        std::string want;  // the item's target; "" = refused
    } cases[] = {
        {"https://example.org/a?b", "URL:https://example.org/a?b"},
        {"HTTP://EXAMPLE.ORG/", "URL:HTTP://EXAMPLE.ORG/"},
        {"ftp://example.org/pub", "URL:ftp://example.org/pub"},
        {"mailto:a@b.c", "URL:mailto:a@b.c"},
        {fileUri, file},
        {"file://server/share/x.exe", ""},
        {"/srv/evil.sh", ""},
        {"C:\\evil.exe", ""},
        {"evil.sh", ""},
        {"javascript:alert(1)", ""},
        {"data:text/html,<script>x</script>", ""},
        {"steam://run/1", ""},
    };
    ImportContext ctx = Context();
    for (const Case& c : cases) {
        const std::string url = dir.path() + "s.url";
        ASSERT_TRUE(sys::WriteFileAtomic(url, "[InternetShortcut]\nURL=" + c.address + "\n"));
        const std::string entry = dir.path() + "s.desktop";
        ASSERT_TRUE(sys::WriteFileAtomic(
            entry, "[Desktop Entry]\nType=Link\nName=s\nURL=" + c.address + "\n"));
        for (const DroppedEntry& dropped : {DroppedEntry::File(url), DroppedEntry::File(entry),
                                            DroppedEntry::Address(c.address, "s")}) {
            auto item = ImportEntry(dropped, ctx);
            if (c.want.empty()) {
                EXPECT_FALSE(item) << c.address << " from " << dropped.path;
            } else {
                ExpectItem(item, {"s", c.want, "", "", "", ""},
                           c.address + " from " + dropped.path);
            }
        }
    }
    EXPECT_EQ(ClassifyShortcutAddress("file:///C:/a/b.exe", '\\').text, "C:\\a\\b.exe");
    EXPECT_EQ(ClassifyShortcutAddress("file:///srv/x", '\\').kind, ShortcutAddress::Kind::Refused);
    EXPECT_EQ(ClassifyShortcutAddress("file:///srv/x", '/').text, "/srv/x");
}

TEST(DropImport, AddressesAndBadInput) {
    ImportContext ctx = Context();
    ExpectItem(
        ImportEntry(DroppedEntry::Address("https://www.example.org/a?b", "Example page"), ctx),
        {"Example page", "URL:https://www.example.org/a?b", "", "", "", ""}, "titled");
    ExpectItem(ImportEntry(DroppedEntry::Address("https://www.example.org/a"), ctx),
               {"www.example.org", "URL:https://www.example.org/a", "", "", "", ""}, "host name");
    ExpectItem(ImportEntry(DroppedEntry::Address("mailto:a@b.c"), ctx),
               {"mailto:a@b.c", "URL:mailto:a@b.c", "", "", "", ""}, "no host");

    std::vector<std::string> run;
    auto sink = [&](const std::string& s) { run.push_back(s); };
    EXPECT_EQ(ImportDroppedFiles({}, ctx, sink), 0u);
    EXPECT_EQ(ImportDroppedFiles({DroppedEntry::File("/t/bad\xFF\xFE.txt"), DroppedEntry::File(""),
                                  DroppedEntry::Address("")},
                                 ctx, sink),
              0u);
    EXPECT_TRUE(run.empty()) << "nothing to add, nothing to save";

    std::vector<DroppedEntry> many;
    for (int k = 0; k < 10000; ++k)
        many.push_back(DroppedEntry::File("/many/f" + std::to_string(k)));
    EXPECT_EQ(ImportDroppedFiles(many, ctx, sink), 10000u);
    ASSERT_EQ(run.size(), 10001u);
    EXPECT_NE(run[9999].find("n: 'f9999'"), std::string::npos);
    EXPECT_EQ(run.back(), "javascript:saveCfg();");
}

#ifdef _WIN32
// A link that holds only an item ID list names its target through the shell's namespace, which
// our reader does not follow: the system's shell-link object reads it instead.
TEST(DropImport, TheSystemReadsLinksOurReaderCannot) {
    wchar_t exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(exe);
    ASSERT_NE(pidl, nullptr);
    test::LinkSpec spec;
    spec.idList = std::string(reinterpret_cast<const char*>(pidl), ILGetSize(pidl));
    spec.arguments = "--from-list";
    ILFree(pidl);
    test::TempDir dir;
    const std::string path = dir.path() + "listed.lnk";
    ASSERT_TRUE(sys::WriteFileAtomic(path, test::WriteShellLink(spec)));
    ASSERT_EQ(ReadShellLink(path)->target, "");

    ImportContext ctx = Context();
    auto item = ImportEntry(DroppedEntry::File(path), ctx);
    ASSERT_TRUE(item);
    int n = WideCharToMultiByte(CP_UTF8, 0, exe, -1, nullptr, 0, nullptr, nullptr);
    std::string want(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, exe, -1, want.data(), n, nullptr, nullptr);
    EXPECT_EQ(item->n, "listed");
    EXPECT_EQ(item->u, want);
    EXPECT_EQ(item->p, "--from-list");

    ctx.shellLinkFallback = nullptr;
    EXPECT_EQ(ImportEntry(DroppedEntry::File(path), ctx)->u, path) << "without it: the link itself";
}
#endif

}  // namespace
}  // namespace tovo::import
