#include "store/usage_store.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace tovo::store {
namespace {

using nlohmann::json;

bool IsRecord(const json& r) {
    if (!r.is_object()) return false;
    auto text = [&r](const char* key) {
        auto it = r.find(key);
        return it != r.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
    };
    auto number = [&r](const char* key) {
        auto it = r.find(key);
        return it != r.end() && it->is_number();
    };
    return text("q") && text("id") && number("n") && number("s") && number("t");
}

// The valid records of a document, the most recent kMaxRecords of them; nothing when the text is
// not a usage document of our version.
std::optional<json> Checked(std::string_view text) {
    if (text.size() > UsageStore::kMaxBytes) return std::nullopt;
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto version = doc.find("version");
    auto records = doc.find("records");
    if (version == doc.end() || !version->is_number_integer() ||
        version->get<long long>() != UsageStore::kVersion || records == doc.end() ||
        !records->is_array())
        return std::nullopt;
    std::vector<json> kept;
    for (json& r : *records)
        if (IsRecord(r))
            kept.push_back(
                json{{"q", r["q"]}, {"id", r["id"]}, {"n", r["n"]}, {"s", r["s"]}, {"t", r["t"]}});
    if (kept.size() > UsageStore::kMaxRecords) {
        std::stable_sort(kept.begin(), kept.end(), [](const json& a, const json& b) {
            return a["t"].get<double>() > b["t"].get<double>();
        });
        kept.resize(UsageStore::kMaxRecords);
    }
    return json{{"version", UsageStore::kVersion}, {"records", std::move(kept)}};
}

}  // namespace

UsageStore::UsageStore(std::string cacheDir)
    : folder_(std::move(cacheDir)), path_(folder_ + "usage.json") {}

std::string UsageStore::Load() const {
    std::optional<unsigned long long> size = sys::FileSize(path_);
    if (!size) return {};
    std::optional<std::string> bytes;
    if (*size <= kMaxBytes) bytes = sys::ReadFile(path_);
    std::optional<json> doc = bytes ? Checked(*bytes) : std::nullopt;
    if (!doc) {
        // Kept for the user to look at; the next pick starts a new file.
        sys::RenameFile(path_, path_ + ".bad");
        return {};
    }
    return doc->dump(-1, ' ', false, json::error_handler_t::replace);
}

bool UsageStore::Save(std::string_view text) const {
    std::optional<json> doc = Checked(text);
    if (!doc) return false;
    if (!sys::MakeDirectories(folder_)) return false;
    return sys::WriteFileAtomic(path_, doc->dump(-1, ' ', false, json::error_handler_t::replace));
}

bool UsageStore::Clear() const {
    return sys::RemoveFile(path_);
}

bool UsageStore::CopyFrom(const std::string& otherCacheDir) const {
    if (sys::FileExists(path_)) return false;
    const std::string other = UsageStore(otherCacheDir).path();
    std::optional<unsigned long long> size = sys::FileSize(other);
    if (!size || *size > kMaxBytes) return false;
    std::optional<std::string> bytes = sys::ReadFile(other);
    return bytes && Save(*bytes);
}

}  // namespace tovo::store
