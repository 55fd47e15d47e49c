// Fuzzes JsonDocument: parsing, path navigation, writes and serialisation.
// Input: a path, a newline, then the JSON text.
// Build with the "fuzz" preset (clang -fsanitize=fuzzer), then run e.g.
//   build/fuzz/fuzz/json_document_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/json_document.h"

using tovo::store::JsonDocument;
using tovo::store::JsonType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    const std::string_view path =
        cut == std::string_view::npos ? std::string_view() : input.substr(0, cut);
    const std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);

    JsonDocument doc;
    if (!doc.Parse(text)) {
        // A text that does not parse still must not upset merging.
        doc.Merge(path, text);
        return 0;
    }

    // What comes out parses again and comes out the same.
    const std::string compact = doc.Serialize();
    JsonDocument again;
    if (!again.Parse(compact) || again.Serialize() != compact) __builtin_trap();
    JsonDocument pretty;
    if (!pretty.Parse(doc.Serialize({}, true)) || pretty.Serialize() != compact) __builtin_trap();

    // Navigation never creates anything.
    (void)doc.Type(path);
    (void)doc.Text(path);
    (void)doc.MemberName(path);
    const std::size_t count = doc.Count(path);
    for (std::size_t i = 0; i < count && i < 4; ++i) {
        if (std::optional<JsonDocument> child = doc.Child(path, i)) {
            (void)child->Serialize();
            child->SetText("x", "y");
        }
    }
    (void)doc.Serialize(path, false, false);

    // Writes through the path, then the text merged into itself at that path.
    const bool appends =
        path.find("[]") != std::string_view::npos || path.find("[-1]") != std::string_view::npos;
    if (doc.SetText(path, "value") && !appends && doc.Text(path) != "value") __builtin_trap();
    if (std::optional<JsonDocument> added = doc.AppendObject(path)) added->SetInt("n", 1);
    doc.Merge(path, compact);
    doc.RemoveMember(path, "x");
    if (doc.Type() == JsonType::None) __builtin_trap();
    JsonDocument last;
    if (!last.Parse(doc.Serialize())) __builtin_trap();
    return 0;
}
