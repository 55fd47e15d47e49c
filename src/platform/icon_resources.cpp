#include "platform/icon_resources.h"

#include <cstdint>

namespace tovo::platform {
namespace {

constexpr std::uint32_t kIconType = 3;        // RT_ICON
constexpr std::uint32_t kGroupIconType = 14;  // RT_GROUP_ICON
// More entries than any real file holds: a bound on the work a hostile file can ask for.
constexpr std::uint32_t kMaxEntries = 4096;

// Bounds-checked little-endian reads; every failure sets `ok` to false and reads 0.
class Reader {
public:
    explicit Reader(std::string_view bytes) : b_(bytes) {}
    bool ok = true;

    std::uint32_t U8(std::size_t at) { return Fits(at, 1) ? Byte(at) : 0; }
    std::uint32_t U16(std::size_t at) { return Fits(at, 2) ? Byte(at) | Byte(at + 1) << 8 : 0; }
    std::uint32_t U32(std::size_t at) {
        if (!Fits(at, 4)) return 0;
        return Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 | Byte(at + 3) << 24;
    }
    std::string_view Slice(std::size_t at, std::size_t size) {
        return Fits(at, size) ? b_.substr(at, size) : std::string_view();
    }
    bool Fits(std::size_t at, std::size_t size) {
        if (at > b_.size() || size > b_.size() - at) ok = false;
        return ok;
    }

private:
    std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(b_[at]); }
    std::string_view b_;
};

int Dimension(std::uint32_t stored) {
    return stored == 0 ? 256 : static_cast<int>(stored);
}

// Width, height and depth as the image bytes tell them (PNG header, or the DIB header whose
// height counts the colour and mask rows together); the directory's values when unreadable.
IconImageEntry Measured(IconImageEntry e) {
    Reader r(e.data);
    if (e.data.starts_with("\x89PNG\r\n\x1a\n") && e.data.size() >= 24) {
        auto be32 = [&](std::size_t at) {
            return r.U8(at) << 24 | r.U8(at + 1) << 16 | r.U8(at + 2) << 8 | r.U8(at + 3);
        };
        std::uint32_t w = be32(16), h = be32(20);
        if (w > 0 && h > 0 && w <= 4096 && h <= 4096) {
            e.width = static_cast<int>(w);
            e.height = static_cast<int>(h);
        }
        return e;
    }
    if (r.U32(0) >= 40) {
        std::uint32_t w = r.U32(4), h = r.U32(8), bits = r.U16(14);
        if (r.ok && w > 0 && w <= 1024 && h > 0 && h <= 2048) {
            e.width = static_cast<int>(w);
            e.height = static_cast<int>(h / 2);
            if (bits > 0) e.bitCount = static_cast<int>(bits);
        }
    }
    return e;
}

// A resource directory inside the resource section `rsrc`.
struct DirEntry {
    std::uint32_t id = 0;  // numeric id; named entries carry none
    bool named = false;
    std::uint32_t offset = 0;  // of a subdirectory or a data entry, from the section start
    bool subdirectory = false;
};

std::vector<DirEntry> ReadDirectory(std::string_view rsrc, std::uint32_t at) {
    Reader r(rsrc);
    std::uint32_t named = r.U16(at + 12), ids = r.U16(at + 14);
    std::vector<DirEntry> out;
    if (!r.ok || named + ids > kMaxEntries) return out;
    for (std::uint32_t i = 0; i < named + ids; ++i) {
        std::size_t e = at + 16 + static_cast<std::size_t>(i) * 8;
        std::uint32_t name = r.U32(e), data = r.U32(e + 4);
        if (!r.ok) return {};
        DirEntry d;
        d.named = (name & 0x80000000u) != 0;
        d.id = d.named ? 0 : name;
        d.subdirectory = (data & 0x80000000u) != 0;
        d.offset = data & 0x7fffffffu;
        out.push_back(d);
    }
    return out;
}

struct PeImage {
    std::string_view bytes;
    std::string_view rsrc;  // the resource section's raw data
    std::uint32_t rsrcRva = 0;
    struct Section {
        std::uint32_t va, size, raw, rawSize;
    };
    std::vector<Section> sections;

    // File bytes of `size` bytes at `rva`; empty when they are not all in the file.
    std::string_view At(std::uint32_t rva, std::uint32_t size) const {
        for (const Section& s : sections) {
            if (rva < s.va || rva - s.va >= s.size) continue;
            std::uint64_t off = rva - s.va;
            if (off + size > s.rawSize) return {};
            Reader r(bytes);
            return r.Slice(s.raw + off, size);
        }
        return {};
    }
};

std::optional<PeImage> OpenPe(std::string_view bytes) {
    Reader r(bytes);
    if (!bytes.starts_with("MZ")) return std::nullopt;
    std::uint32_t pe = r.U32(0x3c);
    if (!r.ok || r.Slice(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
    std::uint32_t sectionCount = r.U16(pe + 6), optionalSize = r.U16(pe + 20);
    std::size_t opt = pe + 24;
    std::uint32_t magic = r.U16(opt);
    std::size_t dirs;
    std::uint32_t dirCount;
    if (magic == 0x10b) {
        dirCount = r.U32(opt + 92);
        dirs = opt + 96;
    } else if (magic == 0x20b) {
        dirCount = r.U32(opt + 108);
        dirs = opt + 112;
    } else {
        return std::nullopt;
    }
    if (!r.ok || dirCount < 3 || sectionCount > 96) return std::nullopt;
    PeImage img;
    img.bytes = bytes;
    img.rsrcRva = r.U32(dirs + 2 * 8);
    std::uint32_t rsrcSize = r.U32(dirs + 2 * 8 + 4);
    std::size_t table = opt + optionalSize;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        std::size_t s = table + static_cast<std::size_t>(i) * 40;
        PeImage::Section sec{r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)};
        if (!r.ok) return std::nullopt;
        if (sec.size < sec.rawSize) sec.size = sec.rawSize;
        if (sec.raw > bytes.size()) continue;
        if (sec.rawSize > bytes.size() - sec.raw)
            sec.rawSize = static_cast<std::uint32_t>(bytes.size() - sec.raw);
        img.sections.push_back(sec);
    }
    if (img.rsrcRva == 0 || rsrcSize == 0) return std::nullopt;
    // The resource section as far as it is in the file.
    for (const auto& s : img.sections) {
        if (img.rsrcRva < s.va || img.rsrcRva - s.va >= s.size) continue;
        std::uint32_t off = img.rsrcRva - s.va;
        if (off >= s.rawSize) return std::nullopt;
        img.rsrc = bytes.substr(s.raw + off, s.rawSize - off);
        return img;
    }
    return std::nullopt;
}

// The data of a leaf reached from `entry`: the first language below a name (or the entry itself
// when it is already a leaf).
std::string_view LeafData(const PeImage& img, DirEntry entry) {
    if (entry.subdirectory) {
        std::vector<DirEntry> langs = ReadDirectory(img.rsrc, entry.offset);
        if (langs.empty() || langs[0].subdirectory) return {};
        entry = langs[0];
    }
    Reader r(img.rsrc);
    std::uint32_t rva = r.U32(entry.offset), size = r.U32(entry.offset + 4);
    if (!r.ok) return {};
    return img.At(rva, size);
}

// The name entries below a resource type; empty when the type is absent.
std::vector<DirEntry> TypeEntries(const PeImage& img, std::uint32_t type) {
    for (const DirEntry& t : ReadDirectory(img.rsrc, 0)) {
        if (!t.named && t.id == type && t.subdirectory) return ReadDirectory(img.rsrc, t.offset);
    }
    return {};
}

}  // namespace

std::vector<IconImageEntry> ReadIcoEntries(std::string_view ico) {
    Reader r(ico);
    std::vector<IconImageEntry> out;
    if (r.U16(0) != 0 || r.U16(2) != 1) return out;
    std::uint32_t count = r.U16(4);
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        std::size_t e = 6 + static_cast<std::size_t>(i) * 16;
        IconImageEntry entry;
        entry.width = Dimension(r.U8(e));
        entry.height = Dimension(r.U8(e + 1));
        entry.bitCount = static_cast<int>(r.U16(e + 6));
        std::uint32_t size = r.U32(e + 8), offset = r.U32(e + 12);
        entry.data = r.Slice(offset, size);
        if (!r.ok) return {};
        if (!entry.data.empty()) out.push_back(Measured(entry));
    }
    return out;
}

std::optional<IconImageEntry> BestIconEntry(const std::vector<IconImageEntry>& entries,
                                            int pixels) {
    const IconImageEntry* best = nullptr;
    auto better = [pixels](const IconImageEntry& a, const IconImageEntry& b) {
        const bool aFits = a.width >= pixels, bFits = b.width >= pixels;
        if (aFits != bFits) return aFits;
        if (a.width != b.width) return aFits ? a.width < b.width : a.width > b.width;
        return a.bitCount > b.bitCount;
    };
    for (const IconImageEntry& e : entries) {
        if (!best || better(e, *best)) best = &e;
    }
    if (!best) return std::nullopt;
    return *best;
}

std::string EntryAsImageFile(const IconImageEntry& entry) {
    if (entry.data.starts_with("\x89PNG")) return std::string(entry.data);
    std::string out;
    auto put16 = [&](std::uint32_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put16(0);
    put16(1);
    put16(1);
    out += static_cast<char>(entry.width >= 256 ? 0 : entry.width);
    out += static_cast<char>(entry.height >= 256 ? 0 : entry.height);
    out += '\0';  // colour count
    out += '\0';
    put16(1);  // planes
    put16(static_cast<std::uint32_t>(entry.bitCount));
    put32(static_cast<std::uint32_t>(entry.data.size()));
    put32(22);  // the image follows the one directory entry
    out.append(entry.data);
    return out;
}

int CountIconGroups(std::string_view pe) {
    std::optional<PeImage> img = OpenPe(pe);
    if (!img) return 0;
    return static_cast<int>(TypeEntries(*img, kGroupIconType).size());
}

std::optional<std::string> IconGroupImage(std::string_view pe, int index, int pixels) {
    std::optional<PeImage> img = OpenPe(pe);
    if (!img) return std::nullopt;
    std::vector<DirEntry> groups = TypeEntries(*img, kGroupIconType);
    const DirEntry* group = nullptr;
    if (index >= 0) {
        if (static_cast<std::size_t>(index) < groups.size())
            group = &groups[static_cast<std::size_t>(index)];
    } else {
        for (const DirEntry& g : groups) {
            if (!g.named && static_cast<long long>(g.id) == -static_cast<long long>(index))
                group = &g;
        }
    }
    if (!group) return std::nullopt;
    std::string_view dir = LeafData(*img, *group);
    Reader r(dir);
    if (r.U16(0) != 0 || r.U16(2) != 1) return std::nullopt;
    std::uint32_t count = r.U16(4);
    std::vector<DirEntry> icons = TypeEntries(*img, kIconType);
    std::vector<IconImageEntry> entries;
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        std::size_t e = 6 + static_cast<std::size_t>(i) * 14;
        IconImageEntry entry;
        entry.width = Dimension(r.U8(e));
        entry.height = Dimension(r.U8(e + 1));
        entry.bitCount = static_cast<int>(r.U16(e + 6));
        std::uint32_t id = r.U16(e + 12);
        if (!r.ok) break;
        for (const DirEntry& icon : icons) {
            if (!icon.named && icon.id == id) {
                entry.data = LeafData(*img, icon);
                break;
            }
        }
        if (!entry.data.empty()) entries.push_back(Measured(entry));
    }
    std::optional<IconImageEntry> best = BestIconEntry(entries, pixels);
    if (!best) return std::nullopt;
    return EntryAsImageFile(*best);
}

}  // namespace tovo::platform
