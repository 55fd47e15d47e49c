#include "platform/hash.h"

#include <glib.h>

#include <memory>

namespace tovo::sys {

std::string Md5Hex(std::string_view bytes) {
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_MD5),
                                                               &g_checksum_free);
    if (!sum) return {};
    // g_checksum_update takes a signed length: feed large inputs in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    while (!bytes.empty()) {
        const std::size_t n = bytes.size() < kPiece ? bytes.size() : kPiece;
        g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(bytes.data()),
                          static_cast<gssize>(n));
        bytes.remove_prefix(n);
    }
    const gchar* hex = g_checksum_get_string(sum.get());
    return hex != nullptr ? std::string(hex) : std::string();
}

}  // namespace tovo::sys
