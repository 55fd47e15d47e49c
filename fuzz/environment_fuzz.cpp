// Expansion of "%NAME%" references and of the program-folder variables in item paths: results
// stay within their limit, self-referring values do not loop, and a path without "%" survives
// being made portable and expanded again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launch/path_vars.h"
#include "platform/system_facts.h"

namespace {

std::optional<std::string> Lookup(std::string_view name) {
    if (name == "HOME") return "/home/user";
    if (name == "SELF") return "%SELF%";
    if (name == "EMPTY") return "";
    if (name == "BIG") return std::string(100, 'x');
    if (name == "OPEN") return "%";
    return std::nullopt;
}

class Facts final : public tovo::platform::SystemFacts {
public:
    std::optional<std::string> EnvironmentValue(std::string_view name) const override {
        return Lookup(name);
    }
    std::string MountPointOf(std::string_view) const override { return "/media/usb"; }
    char PathSeparator() const override { return '/'; }
    bool PathsCaseSensitive() const override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tovo::launch::ExpandEnvironmentReferences;
    if (size == 0) return 0;
    const std::size_t limit = data[0] * 16u;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto expanded = ExpandEnvironmentReferences(text, Lookup, limit);
    if (expanded && expanded->size() > limit) __builtin_trap();
    // Without known names nothing changes.
    const auto none = [](std::string_view) { return std::optional<std::string>(); };
    const auto same = ExpandEnvironmentReferences(text, none, text.size());
    if (!same || *same != text) __builtin_trap();

    static const Facts facts;
    static const tovo::launch::PathVariables vars(facts, "/media/usb/tovo/");
    const std::string path = vars.Expand(text);
    if (path.size() > tovo::launch::PathVariables::kMaxResultBytes) __builtin_trap();
    const std::string portable = vars.Encode(text);
    if (text.find('%') == std::string_view::npos && !text.starts_with('.') &&
        vars.Expand(portable) != text)
        __builtin_trap();
    return 0;
}
