#include "store/json_document.h"

#include "store/stored_text.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace tovo::store {

namespace {

using Json = nlohmann::ordered_json;

// Texts larger than this are refused rather than parsed.
constexpr std::size_t kMaxTextSize = std::size_t{64} << 20;

// One step of a path text: a member name, or an index (-1 for "[]").
struct PathStep {
    std::string name;
    long long index = 0;
    bool isIndex = false;
};

// Splits a path text into steps. False for a malformed path (unclosed or stray bracket, an index
// that is not a number).
bool ParsePath(std::string_view path, std::vector<PathStep>& steps) {
    std::string name;
    auto flush = [&] {
        if (!name.empty()) {
            steps.push_back(PathStep{std::move(name), 0, false});
            name.clear();
        }
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\' && i + 1 < path.size()) {
            const char next = path[i + 1];
            if (next == '.' || next == '[' || next == ']' || next == '\\') {
                name += next;
                ++i;
                continue;
            }
            name += c;
        } else if (c == '.') {
            flush();
        } else if (c == '[') {
            flush();
            const std::size_t close = path.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            const std::string_view digits = path.substr(i + 1, close - i - 1);
            long long index = 0;
            if (digits.empty() || digits == "-1") {
                index = -1;
            } else {
                if (digits.size() > 18) return false;
                for (char d : digits) {
                    if (d < '0' || d > '9') return false;
                    index = index * 10 + (d - '0');
                }
            }
            steps.push_back(PathStep{{}, index, true});
            i = close;
        } else if (c == ']') {
            return false;
        } else {
            name += c;
        }
    }
    flush();
    return true;
}

Json::object_t* AsObject(Json* node) {
    return node->get_ptr<Json::object_t*>();
}
const Json::object_t* AsObject(const Json* node) {
    return node->get_ptr<const Json::object_t*>();
}
Json::array_t* AsArray(Json* node) {
    return node->get_ptr<Json::array_t*>();
}
const Json::array_t* AsArray(const Json* node) {
    return node->get_ptr<const Json::array_t*>();
}

// Builds a tree from parser events, refusing containers nested deeper than `maxNesting`. Works
// with an explicit stack, so no text can make it recurse.
class TreeBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit TreeBuilder(std::size_t maxNesting) : maxNesting_(maxNesting) {}

    bool null() { return Add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return Add(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return Add(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return Add(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t& /*text*/) {
        return Add(Json(value)) != nullptr;
    }
    bool string(string_t& value) { return Add(Json(std::move(value))) != nullptr; }
    bool binary(binary_t& /*value*/) { return false; }  // never produced by JSON text
    bool start_object(std::size_t /*size*/) { return Open(Json::object()); }
    bool start_array(std::size_t /*size*/) { return Open(Json::array()); }
    bool key(string_t& name) {
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t position, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) {
        syntaxError_ = true;
        errorOffset_ = position;
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    bool syntaxError() const { return syntaxError_; }
    std::size_t errorOffset() const { return errorOffset_; }
    Json& result() { return result_; }

private:
    Json* Add(Json&& value) {
        if (stack_.empty()) {
            result_ = std::move(value);
            return &result_;
        }
        Json* top = stack_.back();
        if (Json::array_t* array = AsArray(top)) {
            array->push_back(std::move(value));
            return &array->back();
        }
        // A repeated name keeps its first position and takes the last value.
        auto slot = AsObject(top)->emplace(key_, Json());
        slot.first->second = std::move(value);
        return &slot.first->second;
    }
    bool Open(Json&& container) {
        if (stack_.size() >= maxNesting_) {
            tooDeep_ = true;
            return false;
        }
        stack_.push_back(Add(std::move(container)));
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    std::size_t maxNesting_;
    Json result_;
    std::vector<Json*> stack_;  // open containers; only the innermost one grows
    std::string key_;
    bool tooDeep_ = false;
    bool syntaxError_ = false;
    std::size_t errorOffset_ = 0;
};

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// Parses `text` into `out`, allowing `maxNesting` levels of containers.
JsonParseResult ParseText(std::string_view text, std::size_t maxNesting, Json& out) {
    if (IsBlank(text)) {
        out = Json::object();
        return {};
    }
    if (text.size() > kMaxTextSize) return {JsonParseError::TooLarge, 0};
    TreeBuilder builder(maxNesting);
    const bool ok = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
    if (!ok || builder.tooDeep() || builder.syntaxError()) {
        if (builder.tooDeep()) return {JsonParseError::TooDeep, 0};
        return {JsonParseError::Syntax, builder.errorOffset()};
    }
    out = std::move(builder.result());
    return {};
}

void MergeValue(Json& target, Json&& source) {
    Json::object_t* into = AsObject(&target);
    Json::object_t* from = AsObject(&source);
    if (into == nullptr || from == nullptr) {
        target = std::move(source);
        return;
    }
    for (auto& member : *from) {
        auto found = into->find(member.first);
        if (found == into->end()) {
            into->emplace(member.first, std::move(member.second));
        } else {
            MergeValue(found->second, std::move(member.second));
        }
    }
}

void WriteString(std::string_view s, bool escape, std::string& out) {
    out += '"';
    if (!escape) {
        out += s;
        out += '"';
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '\b': out += "\\b"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\f': out += "\\f"; break;
                case '\r': out += "\\r"; break;
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                default:
                    if (c < 0x20) {
                        // Raw control characters are not allowed inside JSON strings.
                        out += "\\u00";
                        out += kHex[c >> 4];
                        out += kHex[c & 0x0F];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(s.substr(i));
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
            ++i;
        } else {
            out.append(s.substr(i, length));
            i += length;
        }
    }
    out += '"';
}

void NewLine(bool pretty, std::size_t depth, std::string& out) {
    if (!pretty) return;
    out += "\r\n";
    out.append(depth * 2, ' ');
}

void WriteValue(const Json& value, bool pretty, bool escape, std::size_t depth, std::string& out) {
    switch (value.type()) {
        case Json::value_t::null: out += "null"; return;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float: out += value.dump(); return;
        case Json::value_t::string:
            WriteString(*value.get_ptr<const std::string*>(), escape, out);
            return;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : *AsArray(&value)) {
                if (!first) out += ',';
                first = false;
                WriteValue(element, pretty, escape, depth, out);  // arrays add no lines
            }
            out += ']';
            return;
        }
        case Json::value_t::object: {
            const Json::object_t& members = *AsObject(&value);
            out += '{';
            if (members.empty()) {
                out += '}';
                return;
            }
            bool first = true;
            for (const auto& member : members) {
                if (!first) out += ',';
                first = false;
                NewLine(pretty, depth + 1, out);
                WriteString(member.first, escape, out);
                out += pretty ? ": " : ":";
                WriteValue(member.second, pretty, escape, depth + 1, out);
            }
            NewLine(pretty, depth, out);
            out += '}';
            return;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded: out += "null"; return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node lookup. `base_` holds concrete steps: member names for objects, indexes for arrays.

JsonDocument::JsonDocument() : root_(std::make_shared<Json>(Json::object())) {}

JsonDocument::JsonDocument(std::shared_ptr<Json> root, std::vector<Step> base)
    : root_(std::move(root)), base_(std::move(base)) {}

JsonDocument::~JsonDocument() = default;

// A moved-from document has no tree: reads find nothing, and the first write or parse gives it a
// new one.
JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : root_(std::move(other.root_)), base_(std::move(other.base_)) {
    other.base_.clear();
}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    if (this != &other) {
        root_ = std::move(other.root_);
        base_ = std::move(other.base_);
        other.base_.clear();
    }
    return *this;
}

namespace {

// Follows concrete steps; nullptr when one of them no longer exists.
template <typename Node, typename Steps>
Node* FollowConcrete(Node* node, const Steps& steps) {
    for (const auto& step : steps) {
        if (node == nullptr) return nullptr;
        if (step.isIndex) {
            auto* array = AsArray(node);
            if (array == nullptr || step.index >= array->size()) return nullptr;
            node = &(*array)[step.index];
        } else {
            auto* object = AsObject(node);
            if (object == nullptr) return nullptr;
            auto found = object->find(step.name);
            if (found == object->end()) return nullptr;
            node = &found->second;
        }
    }
    return node;
}

}  // namespace

// Finds the node at `path` without creating anything. When `concrete` is given, the concrete
// steps from the shared root to the node are stored there.
const Json* JsonDocument::Find(std::string_view path, std::vector<Step>* concrete) const {
    std::vector<PathStep> steps;
    if (!root_ || !ParsePath(path, steps)) return nullptr;
    const Json* node = FollowConcrete(static_cast<const Json*>(root_.get()), base_);
    if (node == nullptr) return nullptr;
    if (concrete != nullptr) *concrete = base_;
    for (const PathStep& step : steps) {
        Step taken;
        if (step.isIndex) {
            if (step.index < 0) return nullptr;
            const auto index = static_cast<std::size_t>(step.index);
            if (const auto* array = AsArray(node)) {
                if (index >= array->size()) return nullptr;
                node = &(*array)[index];
                taken = Step{{}, index, true};
            } else if (const auto* object = AsObject(node)) {
                if (index >= object->size()) return nullptr;
                taken = Step{object->begin()[index].first, 0, false};
                node = &object->begin()[index].second;
            } else {
                return nullptr;
            }
        } else {
            const auto* object = AsObject(node);
            if (object == nullptr) return nullptr;
            auto found = object->find(step.name);
            if (found == object->end()) return nullptr;
            node = &found->second;
            taken = Step{step.name, 0, false};
        }
        if (concrete != nullptr) concrete->push_back(std::move(taken));
    }
    return node;
}

// Finds or creates the node at `path` (plus one appended element when `append` is set), making
// room for `nesting` more container levels below it. Checks everything before changing anything,
// so a failure (nullptr) leaves the document as it was.
Json* JsonDocument::Make(std::string_view path, bool append, std::size_t nesting,
                         std::vector<Step>* concrete) {
    std::vector<PathStep> steps;
    if (!ParsePath(path, steps)) return nullptr;
    if (append) steps.push_back(PathStep{{}, -1, true});
    if (!root_) {
        if (!base_.empty()) return nullptr;
        root_ = std::make_shared<Json>(Json::object());
    }
    Json* start = FollowConcrete(root_.get(), base_);
    if (start == nullptr) return nullptr;
    if (base_.size() + steps.size() + nesting > kMaxDepth) return nullptr;

    // Dry run: once a step leaves the existing tree, the rest runs on new nodes.
    const Json* probe = start;
    for (const PathStep& step : steps) {
        if (probe == nullptr) {
            if (step.isIndex && step.index != -1 && step.index != 0) return nullptr;
            continue;
        }
        if (!step.isIndex) {
            const auto* object = AsObject(probe);
            const Json* next = nullptr;
            if (object != nullptr) {
                auto found = object->find(step.name);
                if (found != object->end()) next = &found->second;
            }
            probe = next;
            continue;
        }
        const long long index = step.index;
        if (const auto* object = AsObject(probe)) {
            if (index >= 0 && static_cast<std::size_t>(index) < object->size()) {
                probe = &object->begin()[static_cast<std::size_t>(index)].second;
                continue;
            }
            if (!object->empty()) return nullptr;  // never wipe members for an index step
            if (index != -1 && index != 0) return nullptr;
            probe = nullptr;
        } else if (const auto* array = AsArray(probe)) {
            if (index >= 0 && static_cast<std::size_t>(index) < array->size()) {
                probe = &(*array)[static_cast<std::size_t>(index)];
            } else if (index == -1 || static_cast<std::size_t>(index) == array->size()) {
                probe = nullptr;
            } else {
                return nullptr;
            }
        } else {
            if (index != -1 && index != 0) return nullptr;
            probe = nullptr;
        }
    }

    Json* node = start;
    if (concrete != nullptr) *concrete = base_;
    for (const PathStep& step : steps) {
        Step taken;
        if (!step.isIndex) {
            if (!node->is_object()) *node = Json::object();
            auto slot = AsObject(node)->emplace(step.name, Json());
            node = &slot.first->second;
            taken = Step{step.name, 0, false};
        } else if (auto* object = AsObject(node); object != nullptr && !object->empty()) {
            const auto index = static_cast<std::size_t>(step.index);
            taken = Step{object->begin()[index].first, 0, false};
            node = &object->begin()[index].second;
        } else {
            if (!node->is_array()) *node = Json::array();
            Json::array_t& array = *AsArray(node);
            std::size_t index = array.size();
            if (step.index >= 0 && static_cast<std::size_t>(step.index) < array.size()) {
                index = static_cast<std::size_t>(step.index);
            } else {
                array.emplace_back();
            }
            node = &array[index];
            taken = Step{{}, index, true};
        }
        if (concrete != nullptr) concrete->push_back(std::move(taken));
    }
    return node;
}

JsonParseResult JsonDocument::Parse(std::string_view text) {
    if (!root_ && base_.empty()) root_ = std::make_shared<Json>(Json::object());
    Json* node = root_ ? FollowConcrete(root_.get(), base_) : nullptr;
    if (node == nullptr) return {JsonParseError::Detached, 0};
    if (base_.size() > kMaxDepth) return {JsonParseError::TooDeep, 0};
    Json parsed;
    const JsonParseResult result = ParseText(text, kMaxDepth - base_.size(), parsed);
    if (result) *node = std::move(parsed);
    return result;
}

JsonDocument JsonDocument::Copy(std::string_view path) const {
    JsonDocument copy;
    if (const Json* node = Find(path, nullptr)) *copy.root_ = *node;
    return copy;
}

std::string JsonDocument::Serialize(std::string_view path, bool pretty, bool escape) const {
    std::string out;
    if (const Json* node = Find(path, nullptr)) WriteValue(*node, pretty, escape, 0, out);
    return out;
}

JsonType JsonDocument::Type(std::string_view path) const {
    const Json* node = Find(path, nullptr);
    if (node == nullptr) return JsonType::None;
    switch (node->type()) {
        case Json::value_t::null: return JsonType::Null;
        case Json::value_t::number_float: return JsonType::Float;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return JsonType::Integer;
        case Json::value_t::boolean: return JsonType::Boolean;
        case Json::value_t::string: return JsonType::String;
        case Json::value_t::array: return JsonType::Array;
        case Json::value_t::object: return JsonType::Object;
        default: return JsonType::Null;
    }
}

std::string JsonDocument::Text(std::string_view path) const {
    const Json* node = Find(path, nullptr);
    if (node == nullptr) return {};
    if (const auto* text = node->get_ptr<const std::string*>()) return *text;
    if (node->is_number() || node->is_boolean()) {
        std::string out;
        WriteValue(*node, false, true, 0, out);
        return out;
    }
    return {};
}

std::size_t JsonDocument::Count(std::string_view path) const {
    const Json* node = Find(path, nullptr);
    if (node == nullptr) return 0;
    if (const auto* array = AsArray(node)) return array->size();
    if (const auto* object = AsObject(node)) return object->size();
    return 0;
}

std::optional<JsonDocument> JsonDocument::Child(std::string_view path, std::size_t index) const {
    std::vector<Step> steps;
    const Json* node = Find(path, &steps);
    if (node == nullptr) return std::nullopt;
    if (const auto* array = AsArray(node)) {
        if (index >= array->size()) return std::nullopt;
        steps.push_back(Step{{}, index, true});
    } else if (const auto* object = AsObject(node)) {
        if (index >= object->size()) return std::nullopt;
        steps.push_back(Step{object->begin()[index].first, 0, false});
    } else {
        return std::nullopt;
    }
    return JsonDocument(root_, std::move(steps));
}

std::string JsonDocument::MemberName(std::string_view path) const {
    std::vector<Step> steps;
    if (Find(path, &steps) == nullptr || steps.empty() || steps.back().isIndex) return {};
    return steps.back().name;
}

bool JsonDocument::SetText(std::string_view path, std::string_view text) {
    Json* node = Make(path, false, 0, nullptr);
    if (node == nullptr) return false;
    *node = std::string(text);
    return true;
}

bool JsonDocument::SetBool(std::string_view path, bool flag) {
    Json* node = Make(path, false, 0, nullptr);
    if (node == nullptr) return false;
    *node = flag;
    return true;
}

bool JsonDocument::SetInt(std::string_view path, std::int32_t value) {
    Json* node = Make(path, false, 0, nullptr);
    if (node == nullptr) return false;
    *node = static_cast<std::int64_t>(value);
    return true;
}

bool JsonDocument::SetEmptyArray(std::string_view path) {
    Json* node = Make(path, false, 1, nullptr);
    if (node == nullptr) return false;
    *node = Json::array();
    return true;
}

bool JsonDocument::Clear(std::string_view path) {
    Json* node = Make(path, false, 0, nullptr);
    if (node == nullptr) return false;
    *node = nullptr;
    return true;
}

std::optional<JsonDocument> JsonDocument::AppendObject(std::string_view path) {
    std::vector<Step> steps;
    Json* node = Make(path, true, 1, &steps);
    if (node == nullptr) return std::nullopt;
    *node = Json::object();
    return JsonDocument(root_, std::move(steps));
}

bool JsonDocument::RemoveMember(std::string_view path, std::string_view name) {
    const Json* node = Find(path, nullptr);
    if (node == nullptr || !node->is_object()) return false;
    // The tree is owned here; only the lookup is const.
    return AsObject(const_cast<Json*>(node))->erase(std::string(name)) > 0;
}

bool JsonDocument::Merge(std::string_view path, std::string_view text) {
    std::vector<PathStep> steps;
    if (!ParsePath(path, steps)) return false;
    const std::size_t depth = base_.size() + steps.size();
    if (depth > kMaxDepth) return false;
    Json parsed;
    if (!ParseText(text, kMaxDepth - depth, parsed)) return false;
    Json* node = Make(path, false, 0, nullptr);
    if (node == nullptr) return false;
    MergeValue(*node, std::move(parsed));
    return true;
}

}  // namespace tovo::store
