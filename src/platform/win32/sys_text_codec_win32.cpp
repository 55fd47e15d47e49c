#include <windows.h>

#include "platform/text_codec.h"

namespace tovo::sys {
namespace {

constexpr UINT kGbk = 936;

std::optional<std::wstring> Decode(UINT cp, std::string_view in) {
    if (in.empty()) return std::wstring();
    int n = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                                  nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                          out.data(), n);
    return out;
}

std::optional<std::string> Encode(UINT cp, const std::wstring& in) {
    if (in.empty()) return std::string();
    BOOL lossy = FALSE;
    BOOL* lossy_arg = cp == CP_UTF8 ? nullptr : &lossy;
    DWORD flags = cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    int n = ::WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), nullptr, 0,
                                  nullptr, lossy_arg);
    if (n <= 0 || lossy) return std::nullopt;
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr,
                          lossy_arg);
    if (lossy) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    auto wide = Decode(kGbk, gbk);
    if (!wide) return std::nullopt;
    return Encode(CP_UTF8, *wide);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    auto wide = Decode(CP_UTF8, utf8);
    if (!wide) return std::nullopt;
    return Encode(kGbk, *wide);
}

}  // namespace tovo::sys
