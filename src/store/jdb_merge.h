#pragma once
// Merging two versions of the item database: the page's edit and the file that another program
// (a sync tool, a second machine) wrote meanwhile. Groups and items are matched by their ids, so
// additions, removals and changes on either side all survive; an item changed on both sides keeps
// our version and counts as a conflict.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovo::store {

/// The outcome of a merge.
struct JdbMerge {
    std::string text;           ///< the merged document (compact JSON)
    std::size_t conflicts = 0;  ///< items changed differently on both sides (ours kept)
};

/// Three-way merge of the database texts `ours` and `theirs` that both started from `base`. An
/// empty or unusable `base` means no common version is known: then nothing counts as removed and
/// every item present on both sides with different content is a conflict. An item moved to
/// another group counts as changed. A group's own members (name, order, pinning) merge one by one,
/// ours winning where both changed one; the counters `CI` and `DI` take the larger value. Returns
/// nothing when `ours` or `theirs` is not an item database (a JSON object with a "data" object) or
/// is nested unreasonably deep.
std::optional<JdbMerge> MergeJdb(std::string_view base, std::string_view ours,
                                 std::string_view theirs);

/// Numbers of groups and items of a database text; nothing when it is not an item database.
struct JdbCounts {
    std::size_t groups = 0;
    std::size_t items = 0;
};
std::optional<JdbCounts> CountJdb(std::string_view text);

}  // namespace tovo::store
