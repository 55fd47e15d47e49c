#include <iconv.h>

#include <cerrno>

#include "platform/text_codec.h"

namespace tovo::sys {
namespace {

// Owns an iconv conversion descriptor.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> Convert(std::string_view in) {
        if (!ok()) return std::nullopt;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        std::string out;
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        size_t src_left = in.size();
        size_t done = 0;
        for (;;) {
            char* dst = out.data() + done;
            size_t dst_left = out.size() - done;
            size_t r = ::iconv(cd_, &src, &src_left, &dst, &dst_left);
            done = out.size() - dst_left;
            if (r != static_cast<size_t>(-1)) {
                // Flush any shift state; then the whole input is converted.
                char* fdst = out.data() + done;
                size_t fleft = out.size() - done;
                ::iconv(cd_, nullptr, nullptr, &fdst, &fleft);
                done = out.size() - fleft;
                break;
            }
            if (errno != E2BIG) return std::nullopt;  // invalid or unrepresentable input
            out.resize(out.size() * 2);
        }
        out.resize(done);
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

// Opening a conversion is far dearer than a short conversion, so each thread keeps its own.
std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    thread_local Converter c("UTF-8", "CP936");
    return c.Convert(gbk);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    thread_local Converter c("CP936", "UTF-8");
    return c.Convert(utf8);
}

}  // namespace tovo::sys
