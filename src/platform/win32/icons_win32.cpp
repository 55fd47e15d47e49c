#include "platform/win32/icons_win32.h"

#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <commoncontrols.h>
#include <gdiplus.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/icon_resources.h"
#include "platform/files.h"
#include "platform/win32/wide_win32.h"

namespace tovo::platform::win32 {
namespace {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpGraphics;
using Gdiplus::GpImage;

// The image-list interface of the shell's system image lists; MinGW declares it but does not
// define its identifier.
constexpr GUID kIidImageList = {
    0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};
// The PNG file format of GDI+'s encoders.
constexpr GUID kPngFormat = {
    0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// Largest picture decoded (pictures are icons here, not photographs of any size).
constexpr unsigned long long kMaxPictureBytes = 50ull * 1048576ull;
constexpr UINT kMaxPictureSide = 16384;

struct IconDeleter {
    void operator()(HICON icon) const {
        if (icon) ::DestroyIcon(icon);
    }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct ObjectDeleter {
    void operator()(HGDIOBJ object) const {
        if (object) ::DeleteObject(object);
    }
};
using UniqueObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, ObjectDeleter>;

struct ImageDeleter {
    void operator()(GpBitmap* image) const {
        if (image) gp::GdipDisposeImage(image);
    }
};
using UniqueBitmap = std::unique_ptr<GpBitmap, ImageDeleter>;

template <typename T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p) p->Release();
    }
};

bool PngEncoder(CLSID* out) {
    UINT count = 0, size = 0;
    if (gp::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (gp::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (IsEqualGUID(codecs[i].FormatID, kPngFormat)) {
            *out = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

std::string StreamBytes(IStream* stream) {
    HGLOBAL global = nullptr;
    if (FAILED(::GetHGlobalFromStream(stream, &global)) || !global) return {};
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
    const SIZE_T size = static_cast<SIZE_T>(stat.cbSize.QuadPart);
    const void* data = ::GlobalLock(global);
    if (!data) return {};
    std::string bytes(static_cast<const char*>(data), size);
    ::GlobalUnlock(global);
    return bytes;
}

std::string EncodePng(GpBitmap* bitmap) {
    CLSID png;
    if (!bitmap || !PngEncoder(&png)) return {};
    ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream.p))) return {};
    if (gp::GdipSaveImageToStream(bitmap, stream.p, &png, nullptr) != Gdiplus::Ok) return {};
    return StreamBytes(stream.p);
}

// The bitmap fitted into the square (never enlarged: small pictures keep their size).
UniqueBitmap Fit(UniqueBitmap bitmap, int pixels) {
    UINT w = 0, h = 0;
    if (!bitmap || gp::GdipGetImageWidth(bitmap.get(), &w) != Gdiplus::Ok ||
        gp::GdipGetImageHeight(bitmap.get(), &h) != Gdiplus::Ok || w == 0 || h == 0)
        return nullptr;
    if (static_cast<int>(w) <= pixels && static_cast<int>(h) <= pixels) return bitmap;
    const double scale = std::min(static_cast<double>(pixels) / w, static_cast<double>(pixels) / h);
    const int sw = std::max(1, static_cast<int>(w * scale + 0.5));
    const int sh = std::max(1, static_cast<int>(h * scale + 0.5));
    GpBitmap* raw = nullptr;
    if (gp::GdipCreateBitmapFromScan0(sw, sh, 0, PixelFormat32bppARGB, nullptr, &raw) !=
        Gdiplus::Ok)
        return nullptr;
    UniqueBitmap scaled(raw);
    GpGraphics* g = nullptr;
    if (gp::GdipGetImageGraphicsContext(scaled.get(), &g) != Gdiplus::Ok) return nullptr;
    gp::GdipGraphicsClear(g, 0);
    gp::GdipSetInterpolationMode(g, Gdiplus::InterpolationModeHighQualityBicubic);
    gp::GdipSetPixelOffsetMode(g, Gdiplus::PixelOffsetModeHighQuality);
    const bool drawn = gp::GdipDrawImageRectI(g, bitmap.get(), 0, 0, sw, sh) == Gdiplus::Ok;
    gp::GdipDeleteGraphics(g);
    return drawn ? std::move(scaled) : nullptr;
}

// The description of a 32-bit top-down BGRA bitmap.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The rows of a bitmap as 32-bit top-down BGRA; false when the system cannot read it.
bool ReadBits(HBITMAP bitmap, int width, int height, std::vector<DWORD>& out) {
    BITMAPINFO info = TopDown32(width, height);
    out.assign(static_cast<size_t>(width) * height, 0);
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return false;
    const int rows = ::GetDIBits(dc, bitmap, 0, height, out.data(), &info, DIB_RGB_COLORS);
    ::DeleteDC(dc);
    return rows == height;
}

// The icon drawn by the system onto a transparent 32-bit bitmap (icons without a colour bitmap).
bool DrawBits(HICON icon, int width, int height, std::vector<DWORD>& out) {
    BITMAPINFO info = TopDown32(width, height);
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return false;
    UniqueObject section(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bool ok = false;
    if (section && bits) {
        HGDIOBJ old = ::SelectObject(dc, section.get());
        ok = ::DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL) != 0;
        ::GdiFlush();
        ::SelectObject(dc, old);
        if (ok) {
            const auto* p = static_cast<const DWORD*>(bits);
            out.assign(p, p + static_cast<size_t>(width) * height);
        }
    }
    ::DeleteDC(dc);
    return ok;
}

std::wstring FilePath(const std::string& path) {
    std::wstring w = sys::Wide(path);
    std::replace(w.begin(), w.end(), L'/', L'\\');
    return w;
}

std::string IconOfImageList(int index, int pixels) {
    if (index < 0) return {};
    ComPtr<IImageList> list;
    const int which = pixels > 48 ? SHIL_JUMBO : SHIL_EXTRALARGE;
    if (FAILED(::SHGetImageList(which, kIidImageList, reinterpret_cast<void**>(&list.p))) ||
        !list.p) {
        if (which == SHIL_EXTRALARGE ||
            FAILED(::SHGetImageList(SHIL_EXTRALARGE, kIidImageList,
                                    reinterpret_cast<void**>(&list.p))) ||
            !list.p)
            return {};
    }
    HICON raw = nullptr;
    if (FAILED(list.p->GetIcon(index, ILD_NORMAL, &raw)) || !raw) return {};
    UniqueIcon icon(raw);
    return IconHandleToPng(icon.get(), pixels);
}

}  // namespace

bool StartGdiplus() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        // Kept for the life of the process: pictures are made until it ends.
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}

std::string IconHandleToPng(HICON icon, int pixels) {
    if (!icon || !StartGdiplus()) return {};
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return {};
    UniqueObject color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    HBITMAP sizeSource = info.hbmColor ? info.hbmColor : info.hbmMask;
    if (!sizeSource || !::GetObjectW(sizeSource, sizeof(bm), &bm)) return {};
    const int width = bm.bmWidth;
    // A monochrome icon keeps its AND and XOR masks one above the other.
    const int height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) return {};

    std::vector<DWORD> pixelsBgra;
    const bool read = info.hbmColor ? ReadBits(info.hbmColor, width, height, pixelsBgra)
                                    : DrawBits(icon, width, height, pixelsBgra);
    if (!read) return {};
    const bool hasAlpha = std::any_of(pixelsBgra.begin(), pixelsBgra.end(),
                                      [](DWORD p) { return (p & 0xFF000000u) != 0; });
    if (!hasAlpha) {
        // An icon without an alpha channel: its AND mask says which pixels show.
        std::vector<DWORD> maskBits;
        if (mask && ReadBits(info.hbmMask, width, info.hbmColor ? height : height * 2, maskBits)) {
            for (size_t i = 0; i < pixelsBgra.size(); ++i) {
                const bool transparent = (maskBits[i] & 0x00FFFFFFu) != 0;
                pixelsBgra[i] = transparent ? 0 : (pixelsBgra[i] | 0xFF000000u);
            }
        } else {
            for (DWORD& p : pixelsBgra) p |= 0xFF000000u;
        }
    }
    GpBitmap* raw = nullptr;
    if (gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                      reinterpret_cast<BYTE*>(pixelsBgra.data()),
                                      &raw) != Gdiplus::Ok)
        return {};
    UniqueBitmap bitmap = Fit(UniqueBitmap(raw), pixels);
    return EncodePng(bitmap.get());
}

HBITMAP PictureToBitmap(std::string_view bytes, int* width, int* height) {
    if (bytes.empty() || bytes.size() > kMaxPictureBytes || !StartGdiplus()) return nullptr;
    ComPtr<IStream> stream;
    stream.p = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<UINT>(bytes.size()));
    if (!stream.p) return nullptr;
    GpBitmap* raw = nullptr;
    if (gp::GdipCreateBitmapFromStream(stream.p, &raw) != Gdiplus::Ok || !raw) return nullptr;
    UniqueBitmap picture(raw);
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(picture.get(), &w);
    gp::GdipGetImageHeight(picture.get(), &h);
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) return nullptr;

    BITMAPINFO info = TopDown32(static_cast<int>(w), static_cast<int>(h));
    void* bits = nullptr;
    UniqueObject section(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits) return nullptr;
    Gdiplus::GpRect rect(0, 0, static_cast<INT>(w), static_cast<INT>(h));
    Gdiplus::BitmapData data{};
    data.Width = w;
    data.Height = h;
    data.Stride = static_cast<INT>(w * 4);
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = bits;
    // Read straight into the section, converted to premultiplied alpha.
    if (gp::GdipBitmapLockBits(picture.get(), &rect,
                               Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                               PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return nullptr;
    gp::GdipBitmapUnlockBits(picture.get(), &data);
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    return static_cast<HBITMAP>(section.release());
}

HICON IconFromIcoBytes(std::string_view ico, int pixels) {
    // An icon file: a 6-byte header, then 16-byte entries; the first entry's image is used.
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(ico[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(ico[at + 1])) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (ico.size() < 22 || u16(0) != 0 || u16(2) != 1 || u16(4) == 0) return nullptr;
    const size_t size = u32(14), offset = u32(18);
    if (size == 0 || offset > ico.size() || size > ico.size() - offset) return nullptr;
    if (size > 0x7FFFFFFF) return nullptr;
    auto* bits = reinterpret_cast<PBYTE>(const_cast<char*>(ico.data() + offset));
    return ::CreateIconFromResourceEx(bits, static_cast<DWORD>(size), TRUE, 0x00030000, pixels,
                                      pixels, LR_DEFAULTCOLOR);
}

Win32IconRenderer::Win32IconRenderer() : ok_(StartGdiplus()) {}

namespace {

bool IsIcoFile(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\0\0\1\0", 4);
}

}  // namespace

std::string Win32IconRenderer::RenderImage(std::string_view bytes, int pixels) {
    if (!ok_ || bytes.empty() || bytes.size() > kMaxPictureBytes) return {};
    std::string entry;
    if (IsIcoFile(bytes)) {
        // The image of an icon file that shows best at the size.
        std::optional<IconImageEntry> best = BestIconEntry(ReadIcoEntries(bytes), pixels);
        if (!best) return {};
        entry = EntryAsImageFile(*best);
        bytes = entry;
    }
    if (IsIcoFile(bytes)) {
        // Made by the system at the icon size, as the shell extracts icons (a smaller image is
        // enlarged, so every tile's icon has the same size).
        UniqueIcon icon(IconFromIcoBytes(bytes, pixels));
        return icon ? IconHandleToPng(icon.get(), pixels) : std::string();
    }
    // Any other picture, also the PNG image of an icon, through GDI+.
    ComPtr<IStream> stream;
    stream.p = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<UINT>(bytes.size()));
    if (!stream.p) return {};
    GpBitmap* raw = nullptr;
    if (gp::GdipCreateBitmapFromStream(stream.p, &raw) != Gdiplus::Ok || !raw) return {};
    UniqueBitmap bitmap(raw);
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(bitmap.get(), &w);
    gp::GdipGetImageHeight(bitmap.get(), &h);
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) return {};
    return EncodePng(Fit(std::move(bitmap), pixels).get());
}

std::string Win32IconRenderer::RenderImageFile(const std::string& path, int pixels) {
    std::optional<unsigned long long> size = sys::FileSize(path);
    if (!size || *size > kMaxPictureBytes) return {};
    std::optional<std::string> bytes = sys::ReadFile(path);
    return bytes ? RenderImage(*bytes, pixels) : std::string();
}

std::string Win32IconRenderer::ThemeIcon(const std::string& name, int pixels) {
    // The shell's icon of a kind of file, asked by a made-up name of that kind.
    const wchar_t* sample;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (name == "application-x-executable") {
        sample = L"program.exe";
    } else if (name == "folder") {
        sample = L"folder";
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (name == "text-x-generic") {
        sample = L"document.txt";
    } else {
        return {};
    }
    SHFILEINFOW info{};
    if (!ok_ || !::SHGetFileInfoW(sample, attributes, &info, sizeof(info),
                                  SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
        return {};
    return IconOfImageList(info.iIcon, pixels);
}

std::string Win32IconRenderer::FileIcon(const std::string& path, int pixels) {
    if (!ok_ || path.empty()) return {};
    SHFILEINFOW info{};
    const std::wstring wide = FilePath(path);
    if (!::SHGetFileInfoW(wide.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                          SHGFI_SYSICONINDEX))
        return {};
    return IconOfImageList(info.iIcon, pixels);
}

std::string Win32IconRenderer::ContentType(const std::string& path) {
    return sys::DirectoryExists(path) ? "inode/directory" : std::string();
}

}  // namespace tovo::platform::win32
