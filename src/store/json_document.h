#pragma once
// A JSON tree addressed by path expressions, used for every JSON text the host builds or reads
// (page configuration, theme list, language sections, item-hotkey lists, small numbered tables).
//
// Path syntax (empty path = the node itself):
//   menu.refresh       member "refresh" of member "menu"; digits in a dotted segment are a name
//   [0].key  soList[2] element n of an array, or the n-th member of an object (0-based)
//   []                 index -1: on writing, appends a new element; on reading, no node
//   a\.b               a backslash before ".", "[", "]" or "\" makes it part of the name; other
//                      backslashes are kept; empty segments ("a..b", ".a") are ignored
// Reading never creates anything. Writing creates what is missing: a name step on a node that is
// not an object turns it into an empty object (its old value is lost) and appends a null member; an
// index step on a node that is not an array (and not an object holding that member) turns it into
// an empty array; index -1, or the array's size, appends. Writing past the end of an array, or
// through a non-empty object by an index it does not have, changes nothing and fails.
//
// Nesting is limited to kMaxDepth levels: deeper texts do not parse, and writes that would nest
// deeper fail, so no text or path can exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tovo::store {

/// Node type codes, as the type query returns them.
enum class JsonType : int {
    None = -1,  ///< no node at the path
    Null = 0,
    Float = 1,    ///< a number that is not an integer
    Integer = 2,  ///< an integer number
    Boolean = 3,
    String = 4,
    Array = 5,
    Object = 6,
};

/// Why a parse failed.
enum class JsonParseError {
    None,
    Syntax,    ///< not a JSON text (or bytes that are not UTF-8 inside a string)
    TooDeep,   ///< nested deeper than JsonDocument::kMaxDepth
    TooLarge,  ///< longer than 64 MiB
    Detached,  ///< the handle's node no longer exists in its document
};

/// Result of a parse: converts to true on success.
struct JsonParseResult {
    JsonParseError error = JsonParseError::None;
    std::size_t offset = 0;  ///< byte offset where a syntax error was found
    explicit operator bool() const { return error == JsonParseError::None; }
};

/// One JSON document, or a handle on a node inside another document (from Child / AppendObject):
/// changes made through a handle change the document it belongs to, and the handle keeps that
/// tree alive. Move-only; use Copy for an independent document.
class JsonDocument {
public:
    static constexpr std::size_t kMaxDepth = 512;

    /// A new document whose root is an empty object.
    JsonDocument();
    ~JsonDocument();
    JsonDocument(JsonDocument&& other) noexcept;
    JsonDocument& operator=(JsonDocument&& other) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    /// Replaces this node by the parsed text (standard JSON; a UTF-8 byte-order mark is skipped).
    /// An empty text (or one of blanks only) gives an empty object. On failure (syntax error, text
    /// too large or nested too deep, handle whose node is gone) the node is left unchanged and the
    /// result says why.
    JsonParseResult Parse(std::string_view text);

    /// An independent deep copy of the node at `path`; an empty object when there is no node.
    JsonDocument Copy(std::string_view path = {}) const;

    /// The node at `path` as JSON text: compact, members in insertion order. `pretty` puts a CR LF
    /// after "{" and after each member and indents members by depth (arrays stay on one line).
    /// `escape` (the default) writes \b \t \n \f \r \" \\ as such, other control characters as
    /// \u00XX and every other character as itself, with bytes that are not UTF-8 replaced by
    /// U+FFFD; without it strings are written exactly as held (not valid JSON when they hold quotes
    /// or control characters). Returns "" when there is no node.
    std::string Serialize(std::string_view path = {}, bool pretty = false,
                          bool escape = true) const;

    /// Type code of the node at `path`; JsonType::None when there is none.
    JsonType Type(std::string_view path = {}) const;

    /// Strings: the string; numbers and booleans: their text form; anything else or no node: "".
    std::string Text(std::string_view path = {}) const;

    /// Number of members of an object or elements of an array; 0 for anything else or no node.
    std::size_t Count(std::string_view path = {}) const;

    /// A handle on the index-th element or member of the node at `path`; empty when there is none.
    std::optional<JsonDocument> Child(std::string_view path, std::size_t index) const;

    /// The name under which the node at `path` is stored in its parent object ("[3]" on an object
    /// gives its fourth member's name); "" when the node is missing or its parent is no object.
    std::string MemberName(std::string_view path) const;

    /// The node at `path`, created as needed, becomes the string `text`. False when the path could
    /// not be written (malformed path, index past the end, too deep, detached handle).
    bool SetText(std::string_view path, std::string_view text);
    /// As SetText, the node becoming a boolean.
    bool SetBool(std::string_view path, bool flag);
    /// As SetText, the node becoming an integer.
    bool SetInt(std::string_view path, std::int32_t value);
    /// As SetText, the node becoming an empty array.
    bool SetEmptyArray(std::string_view path);
    /// As SetText, the node being reset to null.
    bool Clear(std::string_view path);

    /// Appends a new empty object to the array at `path` (created as needed; a node that is not an
    /// array becomes one) and returns a handle on it; empty when the path could not be written.
    std::optional<JsonDocument> AppendObject(std::string_view path);

    /// Removes member `name` from the object at `path`; true when one was removed.
    bool RemoveMember(std::string_view path, std::string_view name);

    /// Parses `text` and merges it into the node at `path` (created as needed): when both are
    /// objects, each member of the text is merged into the member of the same name, recursively,
    /// and members the node lacks are added at the end; otherwise the node's value is replaced (so
    /// arrays are replaced, not merged). False, with nothing changed, when the text does not parse,
    /// the path could not be written, or the result would nest deeper than kMaxDepth.
    bool Merge(std::string_view path, std::string_view text);

private:
    // One resolved step from the shared root to this node: a member name or an array index.
    struct Step {
        std::string name;
        std::size_t index = 0;
        bool isIndex = false;
    };

    JsonDocument(std::shared_ptr<nlohmann::ordered_json> root, std::vector<Step> base);
    const nlohmann::ordered_json* Find(std::string_view path, std::vector<Step>* concrete) const;
    nlohmann::ordered_json* Make(std::string_view path, bool append, std::size_t nesting,
                                 std::vector<Step>* concrete);

    std::shared_ptr<nlohmann::ordered_json> root_;
    std::vector<Step> base_;
};

}  // namespace tovo::store
