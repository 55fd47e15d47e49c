#include "support/shell_link_writer.h"

namespace tovo::test {
namespace {

void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

}  // namespace

std::string Utf16Bytes(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        std::size_t n;
        if (c < 0x80) {
            cp = c, n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F, n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F, n = 3;
        } else {
            cp = c & 0x07, n = 4;
        }
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            Put16(out, 0xD800 + (cp >> 10));
            Put16(out, 0xDC00 + (cp & 0x3FF));
        } else {
            Put16(out, cp);
        }
    }
    return out;
}

std::string WriteShellLink(const LinkSpec& spec) {
    std::uint32_t flags = 0;
    if (spec.idList) flags |= 0x1;
    if (spec.linkInfo) flags |= 0x2;
    if (spec.name) flags |= 0x4;
    if (spec.relativePath) flags |= 0x8;
    if (spec.workingDir) flags |= 0x10;
    if (spec.arguments) flags |= 0x20;
    if (spec.iconLocation) flags |= 0x40;
    if (spec.unicode) flags |= 0x80;
    if (spec.environmentTarget) flags |= 0x200;

    std::string out;
    Put32(out, 0x4C);
    // LinkCLSID {00021401-0000-0000-C000-000000000046}
    out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    Put32(out, flags);
    Put32(out, 0x20);              // file attributes: archive
    out += std::string(24, '\0');  // creation, access, write times
    Put32(out, 0);                 // file size
    Put32(out, static_cast<std::uint32_t>(spec.iconIndex));
    Put32(out, 1);                 // show normal
    out += std::string(12, '\0');  // hot key, reserved
    if (spec.idList) {
        Put16(out, static_cast<std::uint32_t>(spec.idList->size()));
        out += *spec.idList;
    }
    if (spec.linkInfo) {
        const std::uint32_t header = spec.unicodeLinkInfo ? 0x24 : 0x1C;
        std::string body(header, '\0');
        Set32(body, 4, header);
        Set32(body, 8, spec.linkInfoFlags);
        if (spec.linkInfoFlags & 1) {
            Set32(body, 12, static_cast<std::uint32_t>(body.size()));  // VolumeID
            std::string volume(16, '\0');
            Set32(volume, 0, 16);
            Set32(volume, 4, 3);  // fixed drive
            Set32(volume, 12, 16);
            volume += '\0';
            body += volume;
            Set32(body, 16, static_cast<std::uint32_t>(body.size()));
            body += spec.localBasePath + '\0';
        }
        if (spec.linkInfoFlags & 2) {
            Set32(body, 20, static_cast<std::uint32_t>(body.size()));
            std::string net(0x14, '\0');
            Set32(net, 8, 0x14);
            net += spec.netName + '\0';
            Set32(net, 0, static_cast<std::uint32_t>(net.size()));
            body += net;
        }
        Set32(body, 24, static_cast<std::uint32_t>(body.size()));
        body += spec.commonPathSuffix + '\0';
        if (spec.unicodeLinkInfo) {
            if (spec.linkInfoFlags & 1) {
                Set32(body, 28, static_cast<std::uint32_t>(body.size()));
                body += Utf16Bytes(spec.localBasePathUnicode) + std::string(2, '\0');
            }
            Set32(body, 32, static_cast<std::uint32_t>(body.size()));
            body += Utf16Bytes(spec.commonPathSuffix) + std::string(2, '\0');
        }
        Set32(body, 0, static_cast<std::uint32_t>(body.size()));
        out += body;
    }
    for (const auto* s :
         {&spec.name, &spec.relativePath, &spec.workingDir, &spec.arguments, &spec.iconLocation}) {
        if (!*s) continue;
        std::string bytes = spec.unicode ? Utf16Bytes(**s) : **s;
        Put16(out, static_cast<std::uint32_t>(spec.unicode ? bytes.size() / 2 : bytes.size()));
        out += bytes;
    }
    if (spec.environmentTarget) {
        Put32(out, 0x314);
        Put32(out, 0xA0000001);
        std::string ansi = spec.environmentTarget->substr(0, 259);
        ansi.resize(260, '\0');
        std::string wide = Utf16Bytes(*spec.environmentTarget).substr(0, 518);
        wide.resize(520, '\0');
        out += ansi + wide;
    }
    Put32(out, 0);  // terminal block
    return out;
}

}  // namespace tovo::test
