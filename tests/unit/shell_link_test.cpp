#include "import/shell_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/shell_link_writer.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tovo::import {
namespace {

using test::LinkSpec;
using test::WriteShellLink;

LinkSpec Local(std::string path) {
    LinkSpec s;
    s.linkInfo = true;
    s.localBasePath = std::move(path);
    return s;
}

// An ID list of one opaque item and its terminator: the reader skips it by its size.
const std::string kIdList = std::string("\x06\x00\x1F\x50\x00\x00", 6) + std::string(2, '\0');

void ExpectLink(const ShellLink& got, const ShellLink& want, const std::string& label) {
    EXPECT_EQ(got.target, want.target) << label;
    EXPECT_EQ(got.workingDir, want.workingDir) << label;
    EXPECT_EQ(got.description, want.description) << label;
    EXPECT_EQ(got.arguments, want.arguments) << label;
    EXPECT_EQ(got.iconLocation, want.iconLocation) << label;
    EXPECT_EQ(got.relativePath, want.relativePath) << label;
    EXPECT_EQ(got.iconIndex, want.iconIndex) << label;
}

TEST(ShellLink, ReadsEachStructure) {
    struct Case {
        std::string label;
        LinkSpec spec;
        ShellLink want;
    };
    std::vector<Case> cases;
    {
        LinkSpec s = Local("C:\\Program Files\\App\\app.exe");
        s.workingDir = "C:\\Program Files\\App";
        s.arguments = "-q";
        s.name = "Quick start";
        cases.push_back({"local path, strings",
                         s,
                         {"C:\\Program Files\\App\\app.exe", "C:\\Program Files\\App",
                          "Quick start", "-q", "", "", 0}});
    }
    {
        LinkSpec s = Local("C:\\Windows\\notepad.exe");
        s.idList = kIdList;
        s.iconLocation = "%SystemRoot%\\system32\\shell32.dll";
        s.iconIndex = -3;
        cases.push_back({"ID list skipped, negative icon index",
                         s,
                         {"C:\\Windows\\notepad.exe", "", "", "",
                          "%SystemRoot%\\system32\\shell32.dll", "", -3}});
    }
    {
        LinkSpec s = Local("C:\\Tools");
        s.commonPathSuffix = "bin\\t.exe";
        cases.push_back(
            {"base path and common suffix", s, {"C:\\Tools\\bin\\t.exe", "", "", "", "", "", 0}});
        s.localBasePath = "C:\\Tools\\";
        cases.push_back({"base path ending in a separator",
                         s,
                         {"C:\\Tools\\bin\\t.exe", "", "", "", "", "", 0}});
    }
    {
        LinkSpec s = Local("C:\\??\\a.exe");
        s.unicodeLinkInfo = true;
        s.localBasePathUnicode = "C:\\\xE6\x95\xB0\xE6\x8D\xAE\\a.exe";  // 数据
        cases.push_back({"UTF-16 copy of the base path preferred",
                         s,
                         {"C:\\\xE6\x95\xB0\xE6\x8D\xAE\\a.exe", "", "", "", "", "", 0}});
    }
    {
        // "中文" in the writer's code page (GBK)
        LinkSpec s = Local("C:\\\xD6\xD0\xCE\xC4\\a.exe");
        s.unicode = false;
        s.name = "\xD6\xD0\xCE\xC4";
        cases.push_back({"code-page texts",
                         s,
                         {"C:\\\xE4\xB8\xAD\xE6\x96\x87\\a.exe", "", "\xE4\xB8\xAD\xE6\x96\x87", "",
                          "", "", 0}});
    }
    {
        LinkSpec s;
        s.linkInfo = true;
        s.linkInfoFlags = 2;
        s.netName = "\\\\server\\share";
        s.commonPathSuffix = "dir\\f.txt";
        s.arguments = "/x";
        cases.push_back({"network share, strings still read",
                         s,
                         {"\\\\server\\share\\dir\\f.txt", "", "", "/x", "", "", 0}});
        s.linkInfoFlags = 3;
        s.localBasePath = "Z:\\dir\\f.txt";
        s.commonPathSuffix = "";
        cases.push_back(
            {"local and network: the local path", s, {"Z:\\dir\\f.txt", "", "", "/x", "", "", 0}});
    }
    {
        LinkSpec s;
        s.idList = kIdList;
        s.name = "Opens C:\\data";
        s.workingDir = "work";
        s.iconLocation = "i.ico";
        cases.push_back({"no LinkInfo: strings by their flags",
                         s,
                         {"", "work", "Opens C:\\data", "", "i.ico", "", 0}});
        s.environmentTarget = "%windir%\\system32\\calc.exe";
        cases.push_back(
            {"no LinkInfo: the environment target",
             s,
             {"%windir%\\system32\\calc.exe", "work", "Opens C:\\data", "", "i.ico", "", 0}});
    }
    {
        LinkSpec s = Local("C:\\a.exe");
        s.name =
            "\xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
            "\xE6\x97\xA5\xE6\x9C\xAC";
        s.relativePath = "..\\a.exe";
        s.arguments = std::string(30000, 'x');
        cases.push_back({"Unicode names, 30,000-character arguments",
                         s,
                         {"C:\\a.exe", "", *s.name, std::string(30000, 'x'), "", "..\\a.exe", 0}});
    }
    {
        LinkSpec s = Local(std::string("C:\\") + std::string(4000, 'd') + "\\a.exe");
        cases.push_back(
            {"a 4,000-byte path",
             s,
             {std::string("C:\\") + std::string(4000, 'd') + "\\a.exe", "", "", "", "", "", 0}});
    }
    for (const auto& c : cases) {
        auto got = ParseShellLink(WriteShellLink(c.spec));
        ASSERT_TRUE(got) << c.label;
        ExpectLink(*got, c.want, c.label);
    }
}

TEST(ShellLink, EachStringPresentOrAbsent) {
    const std::string values[] = {"desc", "rel", "C:\\work", "-a b", "C:\\i.ico"};
    for (unsigned mask = 0; mask < 32; ++mask) {
        LinkSpec s = Local("C:\\t.exe");
        std::optional<std::string>* fields[] = {&s.name, &s.relativePath, &s.workingDir,
                                                &s.arguments, &s.iconLocation};
        for (unsigned k = 0; k < 5; ++k)
            if (mask & (1u << k)) *fields[k] = values[k];
        auto got = ParseShellLink(WriteShellLink(s));
        ASSERT_TRUE(got);
        const std::string* read[] = {&got->description, &got->relativePath, &got->workingDir,
                                     &got->arguments, &got->iconLocation};
        for (unsigned k = 0; k < 5; ++k)
            EXPECT_EQ(*read[k], (mask & (1u << k)) ? values[k] : "")
                << "mask " << mask << " field " << k;
    }
}

TEST(ShellLink, NotALinkGivesNothing) {
    EXPECT_FALSE(ParseShellLink(""));
    EXPECT_FALSE(ParseShellLink("L\0\0"));
    EXPECT_FALSE(ParseShellLink(std::string("M\0\0\0", 4) + std::string(200, '\0')));
    EXPECT_FALSE(ParseShellLink("[InternetShortcut]\nURL=http://example.org/\n"));
    // 76 bytes of header and nothing else: a link without fields.
    std::string header = WriteShellLink(LinkSpec{}).substr(0, 76);
    auto bare = ParseShellLink(header);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->target, "");
}

// Every prefix of a complete link reads without going past its end, and each field is either
// the complete value or empty.
TEST(ShellLink, CutOffFilesGiveTheFieldsReadSoFar) {
    LinkSpec s = Local("C:\\Program Files\\App\\app.exe");
    s.idList = kIdList;
    s.unicodeLinkInfo = true;
    s.localBasePathUnicode = "C:\\Program Files\\App\\app.exe";
    s.name = "Quick start";
    s.workingDir = "C:\\work";
    s.arguments = "-q";
    s.iconLocation = "C:\\i.ico";
    s.iconIndex = 2;
    const std::string full = WriteShellLink(s);
    auto whole = ParseShellLink(full);
    ASSERT_TRUE(whole);
    for (std::size_t n = 0; n <= full.size(); ++n) {
        // A copy of exactly n bytes, so the sanitizer sees any read past it.
        std::string cut = full.substr(0, n);
        cut.shrink_to_fit();
        auto got = ParseShellLink(cut);
        if (n < 4) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got) << n;
        for (auto [part, all] : {std::pair{&got->target, &whole->target},
                                 {&got->description, &whole->description},
                                 {&got->workingDir, &whole->workingDir},
                                 {&got->arguments, &whole->arguments},
                                 {&got->iconLocation, &whole->iconLocation}}) {
            EXPECT_TRUE(part->empty() || *part == *all) << n << ": " << *part;
        }
    }
}

TEST(ShellLink, SizesAndOffsetsPastTheEndAreRefused) {
    LinkSpec s = Local("C:\\t.exe");
    s.idList = kIdList;
    s.name = "d";
    const std::string good = WriteShellLink(s);
    auto patch32 = [](std::string b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
        return b;
    };
    const std::size_t info = 78 + kIdList.size();
    struct Case {
        std::string label;
        std::string bytes;
        std::string target, description;
    } cases[] = {
        {"ID list size past the end", patch32(good, 76, 0xFFFF), "", ""},
        {"LinkInfo size past the end", patch32(good, info, 0x7FFFFFF0), "", ""},
        {"LinkInfo size 0", patch32(good, info, 0), "", ""},
        {"header size larger than LinkInfo", patch32(good, info + 4, 0x1000), "", "d"},
        {"base path offset past LinkInfo", patch32(good, info + 16, 0xFFFFFFF0), "", "d"},
        {"base path offset inside the header", patch32(good, info + 16, 0), "", "d"},
        {"string count past the end",
         good.substr(0, good.size() - 8) + "\xFF\x7F" + good.substr(good.size() - 6), "C:\\t.exe",
         ""},
    };
    for (const auto& c : cases) {
        auto got = ParseShellLink(c.bytes);
        ASSERT_TRUE(got) << c.label;
        EXPECT_EQ(got->target, c.target) << c.label;
        EXPECT_EQ(got->description, c.description) << c.label;
    }
}

// Bytes placed directly before (or after) a page that may not be read: a read past the end (or
// before the start) faults at once, in any build, sanitizers or not.
class GuardedBytes {
public:
    GuardedBytes() {
#ifdef _WIN32
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<char*>(
            ::VirtualAlloc(nullptr, 3 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        ok_ = base_ && ::VirtualProtect(base_, page_, PAGE_NOACCESS, &old) &&
              ::VirtualProtect(base_ + 2 * page_, page_, PAGE_NOACCESS, &old);
#else
        page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* p =
            ::mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        ok_ = base_ && ::mprotect(base_, page_, PROT_NONE) == 0 &&
              ::mprotect(base_ + 2 * page_, page_, PROT_NONE) == 0;
#endif
    }
    ~GuardedBytes() {
#ifdef _WIN32
        if (base_) ::VirtualFree(base_, 0, MEM_RELEASE);
#else
        if (base_) ::munmap(base_, 3 * page_);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    bool ok() const {
        return ok_;
    }
    size_t capacity() const {
        return page_;
    }
    /// `bytes` (at most one page) ending at the guard page after them, or starting right after
    /// the guard page before them.
    std::string_view Place(const std::string& bytes, bool atEnd) {
        char* first = base_ + page_ + (atEnd ? page_ - bytes.size() : 0);
        std::copy(bytes.begin(), bytes.end(), first);
        return {first, bytes.size()};
    }

private:
    size_t page_ = 0;
    char* base_ = nullptr;
    bool ok_ = false;
};

TEST(ShellLink, RandomDamageNeverReadsOutside) {
    LinkSpec s = Local("C:\\t.exe");
    s.idList = kIdList;
    s.linkInfoFlags = 3;
    s.netName = "\\\\srv\\s";
    s.unicodeLinkInfo = true;
    s.name = "n";
    s.arguments = "a";
    s.environmentTarget = "%x%";
    const std::string good = WriteShellLink(s);
    GuardedBytes memory;
    ASSERT_TRUE(memory.ok());
    ASSERT_LT(good.size(), memory.capacity());
    // The undamaged link, read from the guarded memory, gives its fields.
    auto whole = ParseShellLink(memory.Place(good, true));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->target, "\\\\srv\\s");
    EXPECT_EQ(whole->arguments, "a");
    std::mt19937 rng(11);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string b = good;
        for (int k = 0; k < 4; ++k) b[rng() % b.size()] = static_cast<char>(rng());
        b.resize(4 + rng() % (b.size() - 3));
        // A read outside the bytes faults on a guard page and ends the test run.
        auto got = ParseShellLink(memory.Place(b, round % 2 == 0));
        if (!got) continue;
        ++parsed;
        // What is read comes out of the bytes: no field is longer than the link's bytes turned
        // into UTF-8 (at most three bytes for each byte read).
        for (const std::string* field : {&got->target, &got->workingDir, &got->description,
                                         &got->arguments, &got->iconLocation, &got->relativePath})
            EXPECT_LE(field->size(), b.size() * 3) << "round " << round;
    }
    // Damage of four bytes leaves most headers intact: the reader got past them.
    EXPECT_GT(parsed, 1000);
}

// Links written by Wine's shell-link object (see fixtures/import/README.md), with what that object
// reads back from each: our reader must agree on every field.
TEST(ShellLink, AgreesWithTheSystemWriterOnItsLinks) {
    const std::string dir = std::string(TOVO_SOURCE_DIR) + "/tests/unit/fixtures/import/wine/";
    auto expected = sys::ReadFile(dir + "expected.txt");
    ASSERT_TRUE(expected);
    std::istringstream lines(*expected);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::size_t pos = 0;
        for (std::size_t tab; (tab = line.find('\t', pos)) != std::string::npos; pos = tab + 1)
            f.push_back(line.substr(pos, tab - pos));
        f.push_back(line.substr(pos));
        ASSERT_EQ(f.size(), 7u) << line.substr(0, 80);
        auto link = ReadShellLink(dir + f[0] + ".lnk");
        ASSERT_TRUE(link) << f[0];
        ExpectLink(*link, {f[1], f[3], f[4], f[2], f[5], link->relativePath, std::stoi(f[6])},
                   f[0]);
        ++count;
    }
    EXPECT_EQ(count, 6);
}

#ifdef _WIN32
std::wstring Wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
    return w;
}

std::string Narrow(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

// The other way round: the system's shell-link object reads the links of our test writer as our
// reader does, so the writer behind the tables above writes what the format means.
TEST(ShellLink, TheSystemReadsOurWritersLinksAlike) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    test::TempDir dir;
    std::vector<LinkSpec> specs;
    {
        LinkSpec s = Local("C:\\Program Files\\App\\app.exe");
        s.idList = kIdList;
        s.workingDir = "C:\\work";
        s.arguments = "-q \xE6\x97\xA5\xE6\x9C\xAC";
        s.name = "Quick \xF0\x9F\x98\x80";
        s.iconLocation = "C:\\i.ico";
        s.iconIndex = -3;
        specs.push_back(s);
        // (Wine's reader leaves a common path suffix out of the target, so none is written here.)
        s.idList.reset();
        s.relativePath = "..\\app.exe";
        s.localBasePath = "C:\\Tools\\t.exe";
        specs.push_back(s);
    }
    int k = 0;
    for (const LinkSpec& spec : specs) {
        const std::string path = dir.path() + "l" + std::to_string(k++) + ".lnk";
        ASSERT_TRUE(sys::WriteFileAtomic(path, WriteShellLink(spec)));
        auto ours = ReadShellLink(path);
        ASSERT_TRUE(ours);
        IShellLinkW* link = nullptr;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IShellLinkW, reinterpret_cast<void**>(&link))));
        IPersistFile* persist = nullptr;
        ASSERT_TRUE(
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
        ASSERT_TRUE(SUCCEEDED(persist->Load(Wide(path).c_str(), STGM_READ))) << path;
        static wchar_t buf[40000];
        int index = 0;
        buf[0] = 0;
        link->GetPath(buf, 40000, nullptr, SLGP_RAWPATH);
        EXPECT_EQ(Narrow(buf), ours->target) << k;
        buf[0] = 0;
        link->GetArguments(buf, 40000);
        EXPECT_EQ(Narrow(buf), ours->arguments) << k;
        buf[0] = 0;
        link->GetWorkingDirectory(buf, 40000);
        EXPECT_EQ(Narrow(buf), ours->workingDir) << k;
        buf[0] = 0;
        link->GetDescription(buf, 40000);
        EXPECT_EQ(Narrow(buf), ours->description) << k;
        buf[0] = 0;
        link->GetIconLocation(buf, 40000, &index);
        EXPECT_EQ(Narrow(buf), ours->iconLocation) << k;
        EXPECT_EQ(index, ours->iconIndex) << k;
        persist->Release();
        link->Release();
    }
    CoUninitialize();
}
#endif

}  // namespace
}  // namespace tovo::import
