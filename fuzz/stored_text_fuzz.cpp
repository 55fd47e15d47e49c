// The encoding of the program's stored files: any text survives a save (Decode(Encode(s)) == s),
// any stored bytes read as valid UTF-8, and what was read is saved and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/stored_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovo::store;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The input as stored bytes.
    const std::string text = DecodeStoredText(bytes);
    if (!IsValidUtf8(text)) __builtin_trap();
    if (DecodeStoredText(EncodeStoredText(text)) != text) __builtin_trap();
    if (auto exact = DecodeStoredTextExactly(bytes); exact && *exact != text) __builtin_trap();

    // The input as text to store, when it is text.
    if (IsValidUtf8(bytes) && DecodeStoredText(EncodeStoredText(bytes)) != bytes) __builtin_trap();
    return 0;
}
