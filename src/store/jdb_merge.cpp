#include "store/jdb_merge.h"

#include <map>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovo::store {
namespace {

using Json = nlohmann::ordered_json;

// Item databases are five levels deep; records may carry members of their own, but nothing
// reasonable comes near this. Deeper texts are refused before parsing, so no comparison or
// serialisation below can recurse without bound.
constexpr int kMaxNesting = 64;

bool NestedWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// The parsed database, or a discarded value when the text is none.
Json ParseDatabase(std::string_view text) {
    if (!NestedWithin(text, kMaxNesting)) return Json(Json::value_t::discarded);
    Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_object() || !doc.contains("data") || !doc["data"].is_object())
        return Json(Json::value_t::discarded);
    return doc;
}

const Json* Member(const Json* object, const std::string& name) {
    if (object == nullptr || !object->is_object()) return nullptr;
    auto it = object->find(name);
    return it == object->end() ? nullptr : &*it;
}

bool Same(const Json* a, const Json* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return *a == *b;
}

// Three-way choice of one value (null pointers are absent values): the side that changed it wins,
// ours when both did.
const Json* Pick(const Json* base, const Json* ours, const Json* theirs) {
    if (Same(ours, theirs) || !Same(ours, base)) return ours;
    return theirs;
}

// A group's own members, without its items.
Json GroupMembers(const Json* group) {
    Json out = Json::object();
    if (group == nullptr || !group->is_object()) return out;
    for (auto it = group->begin(); it != group->end(); ++it)
        if (it.key() != "item") out[it.key()] = it.value();
    return out;
}

// Every item of a database by id: its group's id and the record.
struct Placed {
    std::string group;
    const Json* record = nullptr;
};
using ItemMap = std::map<std::string, Placed>;

// `order` receives the ids in document order.
ItemMap Items(const Json& doc, std::vector<std::string>* order) {
    ItemMap out;
    if (!doc.is_object()) return out;
    const Json* data = Member(&doc, "data");
    if (data == nullptr || !data->is_object()) return out;
    for (auto g = data->begin(); g != data->end(); ++g) {
        const Json* items = Member(&g.value(), "item");
        if (items == nullptr || !items->is_object()) continue;
        for (auto i = items->begin(); i != items->end(); ++i) {
            if (out.emplace(i.key(), Placed{g.key(), &i.value()}).second && order != nullptr)
                order->push_back(i.key());
        }
    }
    return out;
}

const Placed* Find(const ItemMap& items, const std::string& id) {
    auto it = items.find(id);
    return it == items.end() ? nullptr : &it->second;
}

bool SamePlaced(const Placed* a, const Placed* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->group == b->group && Same(a->record, b->record);
}

// Keys of two objects: ours in their order, then those only theirs has.
std::vector<std::string> Keys(const Json* ours, const Json* theirs) {
    std::vector<std::string> keys;
    if (ours != nullptr && ours->is_object())
        for (auto it = ours->begin(); it != ours->end(); ++it) keys.push_back(it.key());
    if (theirs != nullptr && theirs->is_object())
        for (auto it = theirs->begin(); it != theirs->end(); ++it)
            if (Member(ours, it.key()) == nullptr) keys.push_back(it.key());
    return keys;
}

// Three-way merge of two objects member by member (`skip` excepted).
Json MergeMembers(const Json* base, const Json* ours, const Json* theirs, std::string_view skip) {
    Json out = Json::object();
    for (const std::string& key : Keys(ours, theirs)) {
        if (key == skip) continue;
        if (const Json* v = Pick(Member(base, key), Member(ours, key), Member(theirs, key)))
            out[key] = *v;
    }
    return out;
}

Json Counter(const Json* ours, const Json* theirs) {
    const bool o = ours != nullptr && ours->is_number();
    const bool t = theirs != nullptr && theirs->is_number();
    if (o && t) return ours->get<double>() >= theirs->get<double>() ? *ours : *theirs;
    if (o) return *ours;
    if (t) return *theirs;
    return ours != nullptr ? *ours : Json();
}

}  // namespace

std::optional<JdbMerge> MergeJdb(std::string_view base, std::string_view ours,
                                 std::string_view theirs) {
    const Json o = ParseDatabase(ours);
    const Json t = ParseDatabase(theirs);
    if (o.is_discarded() || t.is_discarded()) return std::nullopt;
    Json b = ParseDatabase(base);
    if (b.is_discarded()) b = Json::object();

    const Json* bData = Member(&b, "data");
    const Json* oData = Member(&o, "data");
    const Json* tData = Member(&t, "data");

    // Groups: kept when both sides have them, or when the side that still has one changed it
    // (or added it); the side that removed an unchanged group wins.
    Json data = Json::object();
    for (const std::string& id : Keys(oData, tData)) {
        const Json* bg = Member(bData, id);
        const Json* og = Member(oData, id);
        const Json* tg = Member(tData, id);
        if (og == nullptr || tg == nullptr) {
            const Json* kept = og != nullptr ? og : tg;
            if (bg != nullptr && GroupMembers(kept) == GroupMembers(bg)) continue;
        }
        if ((og != nullptr && !og->is_object()) || (tg != nullptr && !tg->is_object())) {
            data[id] = *Pick(bg, og, tg);  // not a group record: taken as a plain value
            continue;
        }
        Json group = MergeMembers(bg, og, tg, "item");
        group["item"] = Json::object();
        data[id] = std::move(group);
    }

    // Items by id, wherever they sit.
    std::vector<std::string> order, theirOrder;
    const ItemMap bi = Items(b, nullptr);
    const ItemMap oi = Items(o, &order);
    const ItemMap ti = Items(t, &theirOrder);
    for (std::string& id : theirOrder)
        if (!oi.contains(id)) order.push_back(std::move(id));
    JdbMerge result;
    for (const std::string& id : order) {
        const Placed* bp = Find(bi, id);
        const Placed* op = Find(oi, id);
        const Placed* tp = Find(ti, id);
        const Placed* kept = nullptr;
        if (op != nullptr && tp != nullptr) {
            if (SamePlaced(op, tp) || SamePlaced(tp, bp)) {
                kept = op;
            } else if (SamePlaced(op, bp)) {
                kept = tp;
            } else {
                kept = op;
                ++result.conflicts;
            }
        } else {
            kept = op != nullptr ? op : tp;
            if (SamePlaced(kept, bp)) continue;  // removed on the other side, unchanged here
        }
        // An item kept in a group that the other side removed brings its group back.
        if (!data.contains(kept->group) || !data[kept->group].is_object()) {
            const Json* og = Member(oData, kept->group);
            Json group = GroupMembers(og != nullptr ? og : Member(tData, kept->group));
            group["item"] = Json::object();
            data[kept->group] = std::move(group);
        }
        Json& items = data[kept->group]["item"];
        if (!items.contains(id)) items[id] = *kept->record;
    }

    Json merged = Json::object();
    for (const std::string& key : Keys(&o, &t)) {
        if (key == "data")
            merged[key] = std::move(data);
        else if (key == "CI" || key == "DI")
            merged[key] = Counter(Member(&o, key), Member(&t, key));
        else if (const Json* v = Pick(Member(&b, key), Member(&o, key), Member(&t, key)))
            merged[key] = *v;
    }
    result.text = merged.dump(-1, ' ', false, Json::error_handler_t::replace);
    return result;
}

std::optional<JdbCounts> CountJdb(std::string_view text) {
    const Json doc = ParseDatabase(text);
    if (doc.is_discarded()) return std::nullopt;
    JdbCounts counts;
    for (const auto& group : Member(&doc, "data")->items()) {
        ++counts.groups;
        const Json* items = Member(&group.value(), "item");
        if (items != nullptr && items->is_object()) counts.items += items->size();
    }
    return counts;
}

}  // namespace tovo::store
