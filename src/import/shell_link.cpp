#include "import/shell_link.h"

#include "import/text_bytes.h"
#include "store/stored_text.h"

namespace tovo::import {
namespace {

// Link flags.
constexpr std::uint32_t kHasIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kHasExpString = 0x200;

// Link-info flags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLink = 0x2;

constexpr std::size_t kHeaderSize = 0x4C;
constexpr std::uint32_t kEnvironmentBlock = 0xA0000001;
constexpr std::size_t kEnvironmentBlockSize = 0x314;

// Bounds-checked little-endian reads over the file's bytes.
class Bytes {
public:
    explicit Bytes(std::string_view b) : b_(b) {}
    std::size_t size() const { return b_.size(); }
    bool Has(std::size_t offset, std::size_t count) const {
        return offset <= b_.size() && count <= b_.size() - offset;
    }
    std::optional<std::uint32_t> U32(std::size_t offset) const {
        if (!Has(offset, 4)) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | Byte(offset + static_cast<std::size_t>(i));
        return v;
    }
    std::optional<std::uint16_t> U16(std::size_t offset) const {
        if (!Has(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(Byte(offset) | (Byte(offset + 1) << 8));
    }
    std::string_view Slice(std::size_t offset, std::size_t count) const {
        return b_.substr(offset, count);
    }

private:
    unsigned Byte(std::size_t i) const { return static_cast<unsigned char>(b_[i]); }
    std::string_view b_;
};

// Text in the writer's code page, up to the first zero byte.
std::string AnsiToUtf8(std::string_view bytes) {
    return store::DecodeUtf8OrGbk(bytes.substr(0, bytes.find('\0')));
}

// A zero-terminated string at `offset` inside [begin, end), the part of a structure after its
// header: ANSI, or UTF-16 when `wide`. Nothing
// when the offset lies outside or no terminator comes before `end`.
std::optional<std::string> TerminatedString(const Bytes& b, std::size_t begin, std::size_t end,
                                            std::size_t offset, bool wide) {
    if (offset < begin || offset >= end) return std::nullopt;
    std::string_view rest = b.Slice(offset, end - offset);
    if (!wide) {
        std::size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) return std::nullopt;
        return AnsiToUtf8(rest.substr(0, zero));
    }
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
        if (rest[i] == '\0' && rest[i + 1] == '\0') return Utf16LeToUtf8(rest.substr(0, i));
    }
    return std::nullopt;
}

std::string JoinPath(std::string base, const std::string& suffix) {
    if (suffix.empty()) return base;
    if (!base.empty() && base.back() != '\\' && suffix.front() != '\\') base += '\\';
    return base + suffix;
}

// The target named by a LinkInfo structure at `start`, whose bounds are already checked.
std::string LinkInfoTarget(const Bytes& b, std::size_t start, std::size_t size) {
    const std::size_t end = start + size;
    auto headerSize = b.U32(start + 4);
    auto flags = b.U32(start + 8);
    if (!headerSize || !flags || *headerSize < 0x1C || *headerSize > size) return {};
    const bool unicode = *headerSize >= 0x24;
    auto field = [&](std::size_t at) -> std::optional<std::string> {
        auto offset = b.U32(start + at);
        if (!offset) return std::nullopt;
        return TerminatedString(b, start + *headerSize, end, start + *offset, false);
    };
    auto wideField = [&](std::size_t at) -> std::optional<std::string> {
        auto offset = b.U32(start + at);
        if (!offset || *offset == 0) return std::nullopt;
        return TerminatedString(b, start + *headerSize, end, start + *offset, true);
    };
    std::optional<std::string> suffix = unicode ? wideField(32) : std::nullopt;
    if (!suffix) suffix = field(24);
    if (*flags & kVolumeIdAndLocalBasePath) {
        std::optional<std::string> base = unicode ? wideField(28) : std::nullopt;
        if (!base) base = field(16);
        if (base && !base->empty()) return JoinPath(*base, suffix.value_or(""));
    }
    if (*flags & kCommonNetworkRelativeLink) {
        auto offset = b.U32(start + 20);
        if (!offset || *offset >= size) return {};
        const std::size_t net = start + *offset;
        auto netSize = b.U32(net);
        auto netNameOffset = b.U32(net + 8);
        if (!netSize || !netNameOffset || *netSize < 0x14 || *netSize > end - net) return {};
        const std::size_t netEnd = net + *netSize;
        std::optional<std::string> name;
        if (*netNameOffset > 0x14) {
            if (auto wide = b.U32(net + 20); wide && *netSize >= 0x1C)
                name = TerminatedString(b, net + 0x1C, netEnd, net + *wide, true);
        }
        if (!name) name = TerminatedString(b, net + 0x14, netEnd, net + *netNameOffset, false);
        if (name && !name->empty()) return JoinPath(*name, suffix.value_or(""));
    }
    return {};
}

}  // namespace

std::optional<ShellLink> ParseShellLink(std::string_view bytes) {
    Bytes b(bytes);
    if (b.U32(0) != kHeaderSize) return std::nullopt;
    ShellLink link;
    auto flags = b.U32(20);
    auto icon = b.U32(56);
    if (!flags || !icon || !b.Has(0, kHeaderSize)) return link;
    link.iconIndex = static_cast<std::int32_t>(*icon);

    std::size_t pos = kHeaderSize;
    if (*flags & kHasIdList) {
        auto listSize = b.U16(pos);
        if (!listSize || !b.Has(pos + 2, *listSize)) return link;
        pos += 2 + *listSize;
    }
    if (*flags & kHasLinkInfo) {
        auto size = b.U32(pos);
        if (!size || *size < 4 || !b.Has(pos, *size)) return link;
        link.target = LinkInfoTarget(b, pos, *size);
        pos += *size;
    }

    const bool unicode = (*flags & kIsUnicode) != 0;
    std::string* strings[] = {&link.description, &link.relativePath, &link.workingDir,
                              &link.arguments, &link.iconLocation};
    const std::uint32_t stringFlags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments,
                                         kHasIconLocation};
    for (std::size_t k = 0; k < 5; ++k) {
        if (!(*flags & stringFlags[k])) continue;
        auto count = b.U16(pos);
        const std::size_t length = count ? std::size_t{*count} * (unicode ? 2 : 1) : 0;
        if (!count || !b.Has(pos + 2, length)) return link;
        std::string_view text = b.Slice(pos + 2, length);
        *strings[k] = unicode ? Utf16LeToUtf8(text) : AnsiToUtf8(text);
        pos += 2 + length;
    }

    // Extra data: a target written with environment variables stands in for a missing LinkInfo.
    while (b.Has(pos, 8)) {
        std::uint32_t size = *b.U32(pos);
        if (size < 8 || !b.Has(pos, size)) break;
        if (*b.U32(pos + 4) == kEnvironmentBlock && size >= kEnvironmentBlockSize &&
            link.target.empty() && (*flags & kHasExpString)) {
            std::string target = Utf16LeToUtf8(b.Slice(pos + 268, 520));
            if (target.empty()) target = AnsiToUtf8(b.Slice(pos + 8, 260));
            link.target = target;
        }
        pos += size;
    }
    return link;
}

std::optional<ShellLink> ReadShellLink(const std::string& path) {
    auto bytes = ReadLimitedFile(path, kMaxShellLinkBytes);
    if (!bytes) return std::nullopt;
    return ParseShellLink(*bytes);
}

}  // namespace tovo::import
