// Splitting an item's parameter text into program arguments: no argument ever holds a zero byte,
// and quoting each argument gives a text that splits back into exactly those arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tovo::platform::QuoteArgument;
    using tovo::platform::SplitArguments;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> args = SplitArguments(text);
    std::string joined;
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos) __builtin_trap();
        if (SplitArguments(QuoteArgument(arg)) != std::vector<std::string>{arg}) __builtin_trap();
        joined += QuoteArgument(arg) + " ";
    }
    if (SplitArguments(joined) != args) __builtin_trap();

    // The input as one argument (without its zero bytes, which no argument can hold).
    std::string one(text);
    std::erase(one, '\0');
    if (SplitArguments(QuoteArgument(one)) != std::vector<std::string>{one}) __builtin_trap();
    return 0;
}
