// Icons on Windows under Wine: the "createCacheIcon" mode of tovo.exe for each kind of source,
// the extraction processes with their time limit, the picture renderer, the file dialog's filter
// text and the drop target of the panel window.
#include <windows.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "platform/win32/drop_win32.h"
#include "platform/win32/icon_dialogs_win32.h"
#include "platform/win32/icon_jobs_win32.h"
#include "platform/win32/icons_win32.h"
#include "support/temp_dir.h"
#include "win32/program_fixture.h"

namespace {

using namespace tovo;
namespace win32 = tovo::platform::win32;
using wintest::W;

// What a test needs of a decoded picture: its size and the colour at its centre.
struct Picture {
    int width = 0;
    int height = 0;
    DWORD centre = 0;  // ARGB
    int Red() const { return (centre >> 16) & 0xFF; }
    int Green() const { return (centre >> 8) & 0xFF; }
    int Blue() const { return centre & 0xFF; }
    int Alpha() const { return (centre >> 24) & 0xFF; }
};

std::optional<Picture> Decode(const std::string& bytes) {
    namespace gp = Gdiplus::DllExports;
    if (bytes.empty() || !win32::StartGdiplus()) return std::nullopt;
    IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                          static_cast<UINT>(bytes.size()));
    if (!stream) return std::nullopt;
    Gdiplus::GpBitmap* bitmap = nullptr;
    std::optional<Picture> out;
    if (gp::GdipCreateBitmapFromStream(stream, &bitmap) == Gdiplus::Ok) {
        UINT w = 0, h = 0;
        gp::GdipGetImageWidth(bitmap, &w);
        gp::GdipGetImageHeight(bitmap, &h);
        Gdiplus::ARGB c = 0;
        gp::GdipBitmapGetPixel(bitmap, static_cast<INT>(w / 2), static_cast<INT>(h / 2), &c);
        out = Picture{static_cast<int>(w), static_cast<int>(h), c};
        gp::GdipDisposeImage(bitmap);
    }
    stream->Release();
    return out;
}

bool IsPng(const std::string& bytes) {
    return bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

// A 24-bit BMP file of one colour (BGR), `w` × `h`.
std::string SolidBmp(int w, int h, unsigned char b, unsigned char g, unsigned char r) {
    const int stride = (w * 3 + 3) & ~3;
    std::string pixels(static_cast<size_t>(stride) * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            pixels[y * stride + x * 3] = static_cast<char>(b);
            pixels[y * stride + x * 3 + 1] = static_cast<char>(g);
            pixels[y * stride + x * 3 + 2] = static_cast<char>(r);
        }
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    info.biSize = sizeof(info);
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string out(reinterpret_cast<const char*>(&file), sizeof(file));
    out.append(reinterpret_cast<const char*>(&info), sizeof(info));
    return out + pixels;
}

int RunningCopies(const wchar_t* exeName) {
    int n = 0;
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof(e);
    for (BOOL ok = ::Process32FirstW(snap, &e); ok; ok = ::Process32NextW(snap, &e))
        if (::lstrcmpiW(e.szExeFile, exeName) == 0) ++n;
    ::CloseHandle(snap);
    return n;
}

std::string Fixture(const char* name) {
    return std::string(TOVO_ICON_FIXTURES) + "/" + name;
}

class CreateCacheIconTest : public ::testing::Test {
protected:
    // Runs "tovo.exe createCacheIcon SPEC OUT" and returns its exit code.
    std::optional<DWORD> Extract(const std::string& spec, const std::string& out) {
        auto p =
            wintest::Program::Start(TOVO_EXE, "createCacheIcon \"" + spec + "\" \"" + out + "\"",
                                    dir_.path() + "engine.log");
        if (!p) return std::nullopt;
        return p->WaitExit(30000);
    }
    // The test folder without its closing separator (which would quote the next argument).
    std::string Folder() const { return dir_.path().substr(0, dir_.path().size() - 1); }
    test::TempDir dir_;
};

TEST_F(CreateCacheIconTest, WritesThePngOfEachKindOfSource) {
    const std::string exe = TOVO_TWO_ICONS_EXE;
    const std::string text = dir_.path() + "notes.txt";
    ASSERT_TRUE(wintest::Spit(text, "hello"));
    struct Case {
        std::string spec;
        int size;
        char colour;  // 'r', 'b', or 0 for any visible picture
    } cases[] = {
        {exe, 48, 'r'},                              // a program: its first icon group
        {exe + ",1", 48, 'b'},                       // the target's own second group
        {"C:\\app\\a.exe|" + exe + ",1", 48, 'b'},   // a custom library icon by index
        {"C:\\app\\a.exe|" + exe + ",-2", 48, 'b'},  // by resource id
        {"URL:|" + Fixture("red.ico"), 48, 'r'},     // a custom icon file: its best image
        {"C:\\app\\a.exe|" + Fixture("blue.ico") + ",0", 48, 'b'},
        {"C:\\windows\\notepad.exe", 48, 0},  // a system program
        {"C:/windows/notepad.exe", 48, 0},    // the same with forward slashes
        {Folder(), 48, 0},                    // a folder: the shell's icon
        {text, 48, 0},                        // a document: its type's icon
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const std::string out = dir_.path() + "out" + std::to_string(n++) + ".png";
        ASSERT_EQ(Extract(c.spec, out), 0u);
        const std::string bytes = wintest::Slurp(out);
        ASSERT_TRUE(IsPng(bytes));
        std::optional<Picture> p = Decode(bytes);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, c.size);
        EXPECT_EQ(p->height, c.size);
        if (c.colour == 'r') {
            EXPECT_TRUE(p->Red() > 200 && p->Blue() < 60) << std::hex << p->centre;
        }
        if (c.colour == 'b') {
            EXPECT_TRUE(p->Blue() > 200 && p->Red() < 60) << std::hex << p->centre;
        }
    }
}

TEST_F(CreateCacheIconTest, CopiesCustomPicturesAndWritesNothingWithoutAnIcon) {
    const std::string bmp = dir_.path() + "logo.bmp";
    ASSERT_TRUE(wintest::Spit(bmp, SolidBmp(70, 20, 0, 200, 0)));
    const std::string copied = dir_.path() + "copied.png";
    ASSERT_EQ(Extract("C:\\app\\a.exe|" + bmp + ",0", copied), 0u);
    EXPECT_EQ(wintest::Slurp(copied), wintest::Slurp(bmp));  // used as it is, at its own size

    for (const std::string& spec :
         {std::string("C:\\nowhere\\missing.exe"), std::string("C:\\app\\a.exe|C:\\nowhere\\x.ico"),
          std::string(TOVO_TWO_ICONS_EXE) + ",7", std::string("URL:|")}) {
        SCOPED_TRACE(spec);
        const std::string out = dir_.path() + "none.png";
        EXPECT_EQ(Extract(spec, out), 1u);
        EXPECT_EQ(::GetFileAttributesW(W(out).c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(Win32IconHelperPoolTest, EndsAHelperThatDoesNotAnswerInTime) {
    test::TempDir dir;
    win32::Win32IconHelperPool pool(TOVO_ICON_HELPER_STUB, {"TOVO_STUB_MODE=hang"}, 1500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.Run("C:\\x.exe", dir.path() + "x.png", 48), platform::IconJobResult::TimedOut);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ms, 1400);
    EXPECT_LT(ms, 6000);
    // The helper is gone, and the next job gets a new one.
    EXPECT_TRUE(wintest::WaitFor([] { return RunningCopies(L"icon_helper_stub.exe") == 0; }, 5000));
    EXPECT_EQ(pool.Run("C:\\x.exe", dir.path() + "x.png", 48), platform::IconJobResult::TimedOut)
        << pool.lastSpawnFailure();
    EXPECT_EQ(pool.started(), 2) << pool.lastSpawnFailure();
}

TEST(Win32IconHelperPoolTest, AHelperThatLeavesFailsTheJobAndAnsweringHelpersAreReused) {
    test::TempDir dir;
    {
        win32::Win32IconHelperPool leaving(TOVO_ICON_HELPER_STUB, {"TOVO_STUB_MODE=leave"}, 5000);
        EXPECT_EQ(leaving.Run("C:\\x.exe", dir.path() + "x.png", 48),
                  platform::IconJobResult::Failed);
    }
    win32::Win32IconHelperPool answering(TOVO_ICON_HELPER_STUB, {"TOVO_STUB_MODE=answer"}, 5000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(answering.Run("C:\\x.exe", dir.path() + "x.png", 48),
                  platform::IconJobResult::Written);
    EXPECT_EQ(answering.started(), 1);
    // Jobs that cannot be sent as three fields are refused before any process starts.
    EXPECT_EQ(answering.Run(std::string("a\0b", 3), dir.path() + "x.png", 48),
              platform::IconJobResult::Failed);
    answering.EndIdleHelpers();
    EXPECT_TRUE(wintest::WaitFor([] { return RunningCopies(L"icon_helper_stub.exe") == 0; }, 5000));
}

TEST(Win32IconHelperPoolTest, TheProgramsOwnHelpersMakeIconsSideBySide) {
    test::TempDir dir;
    win32::Win32IconHelperPool pool(TOVO_EXE, {}, 30000);  // a cold Wine start may be slow
    platform::IconJobResult results[2];
    std::thread other([&] {
        results[1] = pool.Run(std::string(TOVO_TWO_ICONS_EXE) + ",1", dir.path() + "b.png", 48);
    });
    results[0] = pool.Run(TOVO_TWO_ICONS_EXE, dir.path() + "a.png", 48);
    other.join();
    EXPECT_EQ(results[0], platform::IconJobResult::Written);
    EXPECT_EQ(results[1], platform::IconJobResult::Written);
    std::optional<Picture> a = Decode(wintest::Slurp(dir.path() + "a.png"));
    std::optional<Picture> b = Decode(wintest::Slurp(dir.path() + "b.png"));
    ASSERT_TRUE(a && b);
    EXPECT_GT(a->Red(), 200);
    EXPECT_GT(b->Blue(), 200);
    // No icon: the helper says so and stays for the next job.
    EXPECT_EQ(pool.Run("C:\\nowhere\\x.exe", dir.path() + "c.png", 48),
              platform::IconJobResult::Failed);
    EXPECT_LE(pool.started(), 2);
}

TEST(Win32IconRendererTest, FitsPicturesAndMakesIconsAtTheIconSize) {
    win32::Win32IconRenderer r;
    ASSERT_TRUE(r.ok());
    struct Case {
        std::string bytes;
        int pixels, width, height;
        bool blue = false;
    } cases[] = {
        {SolidBmp(96, 48, 0, 0, 255), 48, 48, 24},  // scaled down, shape kept
        {SolidBmp(20, 10, 0, 0, 255), 48, 20, 10},  // small pictures keep their size
        {wintest::Slurp(Fixture("red.ico")), 48, 48, 48},
        {wintest::Slurp(Fixture("red.ico")), 24, 24, 24},         // an icon made at the size
        {wintest::Slurp(Fixture("blue.ico")), 48, 48, 48, true},  // also a smaller one
    };
    for (const Case& c : cases) {
        std::optional<Picture> p = Decode(r.RenderImage(c.bytes, c.pixels));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        EXPECT_GT(c.blue ? p->Blue() : p->Red(), 200);
        EXPECT_EQ(p->Alpha(), 255);
    }
    EXPECT_EQ(r.RenderImage("not a picture", 48), "");
    EXPECT_EQ(r.RenderImage(std::string("\0\0\1\0\1\0", 6), 48), "");  // a cut-off icon file
    EXPECT_EQ(r.ContentType(TOVO_TWO_ICONS_EXE), "");
    EXPECT_EQ(r.ContentType("C:\\windows"), "inode/directory");
    EXPECT_TRUE(IsPng(r.ThemeIcon("application-x-executable", 48)));
    EXPECT_EQ(r.ThemeIcon("no-such-icon", 48), "");
}

TEST(Win32IconDialogsTest, FilterTextListsEachFilterWithItsPatterns) {
    const std::wstring text = win32::FilterText(
        {{"Pictures", {"*.png", "*.ico"}}, {"Programs", {}}, {"All files", {"*"}}});
    EXPECT_EQ(text, std::wstring(L"Pictures\0*.png;*.ico\0All files\0*.*\0\0", 36));
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A drop handle as the Explorer makes it: DROPFILES, then the wide paths, each ending in a zero,
// and one more zero.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
    size_t chars = 1;
    for (const auto& p : paths) chars += p.size() + 1;
    HGLOBAL g = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* df = static_cast<DROPFILES*>(::GlobalLock(g));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(df + 1);
    for (const auto& p : paths) {
        std::memcpy(out, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        out += p.size() + 1;
    }
    ::GlobalUnlock(g);
    return static_cast<HDROP>(g);
}

// A drag's data as a test gives it: bytes per clipboard format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class TestData final : public IDataObject {
public:
    std::map<CLIPFORMAT, std::string> formats;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
        const std::string& bytes = formats[f->cfFormat];
        HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(::GlobalLock(g), bytes.data(), bytes.size());
        ::GlobalUnlock(g);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = g;
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
        return f && (f->tymed & TYMED_HGLOBAL) && formats.count(f->cfFormat) ? S_OK
                                                                             : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};
#pragma GCC diagnostic pop

std::string DropBytes(const std::vector<std::wstring>& paths) {
    HDROP drop = MakeDrop(paths);
    std::string bytes(static_cast<const char*>(::GlobalLock(drop)), ::GlobalSize(drop));
    ::GlobalUnlock(drop);
    ::GlobalFree(drop);
    return bytes;
}

class Win32DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TovoDropTest";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, L"TovoDropTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(window_);
        target_ = win32::Win32DropTarget::Attach(
            window_, [this](const std::vector<platform::DroppedEntry>& e) { drops_.push_back(e); });
        ASSERT_TRUE(target_);
    }
    void TearDown() override {
        target_.reset();
        if (window_) ::DestroyWindow(window_);
    }
    HWND window_ = nullptr;
    std::unique_ptr<win32::Win32DropTarget> target_;
    std::vector<std::vector<platform::DroppedEntry>> drops_;
};

std::vector<std::string> PathsOf(const std::vector<platform::DroppedEntry>& entries) {
    std::vector<std::string> paths;
    for (const auto& e : entries) paths.push_back(e.path);
    return paths;
}

TEST_F(Win32DropTargetTest, HandsEveryDroppedPathOnInOrder) {
    EXPECT_TRUE(::GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_FALSE(win32::Win32DropTarget::Attach(window_, nullptr));  // one target per window

    const std::wstring longPath = L"C:\\" + std::wstring(300, L'd') + L"\\file.txt";
    ::SendMessageW(window_, WM_DROPFILES,
                   reinterpret_cast<WPARAM>(MakeDrop(
                       {L"C:\\Tools\\app.exe", L"D:\\Фото 2020.01", longPath, L"C:\\it's.lnk"})),
                   0);
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(PathsOf(drops_[0]),
              (std::vector<std::string>{"C:\\Tools\\app.exe", "D:\\Фото 2020.01",
                                        wintest::U(longPath), "C:\\it's.lnk"}));
    // Lists from other programs are read within their size: narrow names, an empty list (as
    // Wine's drops can give), a list starting past its end, a name cut off.
    auto raw = [](DWORD pFiles, BOOL wide, const std::string& names, size_t extra = 0) {
        DROPFILES df{};
        df.pFiles = pFiles;
        df.fWide = wide;
        std::string bytes(reinterpret_cast<const char*>(&df), sizeof(df));
        bytes += names;
        HGLOBAL g = ::GlobalAlloc(GHND, bytes.size() + extra);
        std::memcpy(::GlobalLock(g), bytes.data(), bytes.size());
        ::GlobalUnlock(g);
        return reinterpret_cast<WPARAM>(g);
    };
    drops_.clear();
    ::SendMessageW(window_, WM_DROPFILES,
                   raw(sizeof(DROPFILES), FALSE, std::string("C:\\x.txt\0C:\\y\0\0", 14)), 0);
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(PathsOf(drops_[0]), (std::vector<std::string>{"C:\\x.txt", "C:\\y"}));
    for (WPARAM bad :
         {raw(sizeof(DROPFILES), TRUE, std::string(2, '\0')),
          raw(4096, TRUE, std::string("C\0:\0\0\0", 6)), raw(sizeof(DROPFILES), FALSE, "C:\\cut")})
        ::SendMessageW(window_, WM_DROPFILES, bad, 0);
    EXPECT_EQ(drops_.size(), 1u);
    ::EnableWindow(window_, FALSE);  // a modal dialog is open
    ::SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({L"C:\\z.txt"})), 0);
    EXPECT_EQ(drops_.size(), 1u);
    ::EnableWindow(window_, TRUE);

    // Other messages still reach the window's own procedure.
    EXPECT_EQ(::SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"still here")),
              TRUE);

    target_.reset();
    EXPECT_FALSE(::GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(::GetWindowLongPtrW(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PlainProc));
}

TEST_F(Win32DropTargetTest, TakesFilesAndBrowserLinksDraggedNeverAsAMove) {
    IDropTarget* ole = target_->ole();
    ASSERT_TRUE(ole);
    const CLIPFORMAT urlW =
        static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"UniformResourceLocatorW"));
    const CLIPFORMAT group =
        static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW));

    TestData link;
    const std::wstring address = L"https://example.org/ü?q=1";
    link.formats[urlW] = std::string(reinterpret_cast<const char*>(address.c_str()),
                                     (address.size() + 1) * sizeof(wchar_t));
    FILEGROUPDESCRIPTORW descriptor{};
    descriptor.cItems = 1;
    wcscpy(descriptor.fgd[0].cFileName, L"Example Domain.url");
    link.formats[group] =
        std::string(reinterpret_cast<const char*>(&descriptor), sizeof(descriptor));
    TestData files;
    files.formats[CF_HDROP] = DropBytes({L"C:\\a.txt", L"C:\\b folder"});
    TestData text;
    text.formats[CF_TEXT] = "plain text";

    struct Case {
        TestData* data;
        DWORD allowed, expected;
    } cases[] = {
        {&link, DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_MOVE, DROPEFFECT_LINK},
        {&files, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {&files, DROPEFFECT_MOVE, DROPEFFECT_NONE},
        {&text, DROPEFFECT_COPY, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        DWORD effect = c.allowed;
        EXPECT_EQ(ole->DragEnter(c.data, 0, POINTL{1, 1}, &effect), S_OK);
        EXPECT_EQ(effect, c.expected);
        effect = c.allowed;
        EXPECT_EQ(ole->DragOver(0, POINTL{2, 2}, &effect), S_OK);
        EXPECT_EQ(effect, c.expected);
        ole->DragLeave();
    }

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(ole->Drop(&link, 0, POINTL{1, 1}, &effect), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(ole->Drop(&files, 0, POINTL{1, 1}, &effect), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(ole->Drop(&text, 0, POINTL{1, 1}, &effect), S_OK);  // nothing to take
    ASSERT_EQ(drops_.size(), 2u);
    ASSERT_EQ(drops_[0].size(), 1u);
    EXPECT_EQ(drops_[0][0].url, "https://example.org/ü?q=1");
    EXPECT_EQ(drops_[0][0].title, "Example Domain");
    EXPECT_EQ(PathsOf(drops_[1]), (std::vector<std::string>{"C:\\a.txt", "C:\\b folder"}));

    // While a modal dialog has disabled the panel, nothing is taken.
    ::EnableWindow(window_, FALSE);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(ole->DragEnter(&files, 0, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    ole->Drop(&files, 0, POINTL{1, 1}, &effect);
    EXPECT_EQ(drops_.size(), 2u);
}

}  // namespace
