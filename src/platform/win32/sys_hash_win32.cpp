#include "platform/hash.h"

#include <windows.h>
#include <wincrypt.h>

namespace tovo::sys {
namespace {

class CryptProvider {
public:
    CryptProvider() {
        if (!CryptAcquireContextW(&handle_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
            !CryptAcquireContextW(&handle_, nullptr, nullptr, PROV_RSA_FULL, 0))
            handle_ = 0;
    }
    ~CryptProvider() {
        if (handle_ != 0) CryptReleaseContext(handle_, 0);
    }
    CryptProvider(const CryptProvider&) = delete;
    CryptProvider& operator=(const CryptProvider&) = delete;
    HCRYPTPROV get() const { return handle_; }

private:
    HCRYPTPROV handle_ = 0;
};

class CryptHash {
public:
    explicit CryptHash(HCRYPTPROV provider) {
        if (provider == 0 || !CryptCreateHash(provider, CALG_MD5, 0, 0, &handle_)) handle_ = 0;
    }
    ~CryptHash() {
        if (handle_ != 0) CryptDestroyHash(handle_);
    }
    CryptHash(const CryptHash&) = delete;
    CryptHash& operator=(const CryptHash&) = delete;
    HCRYPTHASH get() const { return handle_; }

private:
    HCRYPTHASH handle_ = 0;
};

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    CryptProvider provider;
    CryptHash hash(provider.get());
    if (hash.get() == 0) return {};
    constexpr std::size_t kPiece = 1u << 30;
    while (!bytes.empty()) {
        const std::size_t n = bytes.size() < kPiece ? bytes.size() : kPiece;
        if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(n), 0))
            return {};
        bytes.remove_prefix(n);
    }
    BYTE digest[16];
    DWORD size = sizeof digest;
    if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &size, 0) || size != sizeof digest)
        return {};
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (BYTE b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

}  // namespace tovo::sys
