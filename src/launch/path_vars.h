#pragma once
// Path variables: the stored (portable) form of item paths and its expansion. "%mp%" stands for
// the program folder, "%mr%" for the root of the file system that holds it, "%md%" for the data
// folder, and "%NAME%" for an environment variable; paths beginning with "." are relative to the
// program folder.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_facts.h"
#include "webhost/bridge_services.h"

namespace tovo::launch {

class PathVariables final : public webhost::PathService {
public:
    /// Longest text Expand and Encode produce. A text whose conversion would grow past it is
    /// returned unchanged.
    static constexpr std::size_t kMaxResultBytes = std::size_t{4} << 20;

    /// `programFolder` is the folder of the executable, `dataFolder` the data folder (empty when
    /// unknown), each with or without its trailing separator. The mount point of the program
    /// folder is asked from `facts` once, here; `facts` must outlive this object (environment
    /// variables are looked up at each expansion).
    PathVariables(const platform::SystemFacts& facts, std::string_view programFolder,
                  std::string_view dataFolder = {});

    /// Environment references first ("%HOME%"; unknown names stay, and "%md%" is never taken for
    /// one), then a leading "." (on Windows also a leading "\") is resolved against the program
    /// folder, then "%mp%", "%mr%" and "%md%" (any letter case) are replaced. "%md%" must be
    /// followed by a separator (or end the path) and the path after it must not climb out with a
    /// ".." segment: the data folder may come from another machine, and a path written relative
    /// to it stays inside it. Returns the text unchanged when such a path would leave the data
    /// folder, when "%md%" is used with no data folder known, or when the result would exceed
    /// kMaxResultBytes.
    std::string Expand(std::string_view path) const override;

    /// Replaces the program folder by "%mp%", then the file-system root by "%mr%" (plain text
    /// matching; letter case folded only where the platform's paths ignore case). Produces no
    /// "%mr%" when that root is "/" or unknown. Returns the text unchanged when the result would
    /// exceed kMaxResultBytes.
    std::string Encode(std::string_view path) const override;

    /// "%md%" + the rest for a path inside the data folder ("%mp%" + the rest when the data folder
    /// is the program folder); nothing for a path elsewhere, or one holding a ".." segment.
    std::optional<std::string> InDataFolder(std::string_view path) const override;

    /// Value of "%mp%": the program folder without its trailing separator.
    const std::string& ProgramFolder() const { return programFolder_; }

    /// Value of "%mr%": the root of the program's file system without its trailing separator
    /// ("" for "/", "D:" for "D:\"); nothing when the root could not be found.
    const std::optional<std::string>& MountRoot() const { return mountRoot_; }

private:
    std::optional<std::string> CombineWithProgramFolder(const std::string& text) const;
    std::optional<std::string> ReplaceDataFolder(const std::string& text) const;
    bool IsSeparator(char c) const { return c == separator_ || (separator_ == '\\' && c == '/'); }

    const platform::SystemFacts& facts_;
    char separator_;
    bool caseSensitive_;
    std::string programFolder_;
    std::string dataFolder_;  ///< without its trailing separator; empty when unknown
    std::optional<std::string> mountRoot_;
};

/// Expands "%NAME%" references with `lookup`, the way the Windows environment expansion does:
/// a reference whose name is unknown (or empty) stays as written and its closing "%" may open the
/// next one. Returns nothing when the result would be longer than `limit` bytes.
template <typename Lookup>
std::optional<std::string> ExpandEnvironmentReferences(std::string_view text, const Lookup& lookup,
                                                       std::size_t limit) {
    std::string out;
    std::size_t i = 0;
    auto append = [&](std::string_view part) {
        if (out.size() + part.size() > limit) return false;
        out.append(part);
        return true;
    };
    while (i < text.size()) {
        std::size_t open = text.find('%', i);
        if (open == std::string_view::npos) {
            if (!append(text.substr(i))) return std::nullopt;
            break;
        }
        if (!append(text.substr(i, open - i))) return std::nullopt;
        std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            if (!append(text.substr(open))) return std::nullopt;
            break;
        }
        std::string_view name = text.substr(open + 1, close - open - 1);
        std::optional<std::string> value;
        if (!name.empty()) value = lookup(name);
        if (value) {
            if (!append(*value)) return std::nullopt;
            i = close + 1;
        } else {
            if (!append(text.substr(open, close - open))) return std::nullopt;
            i = close;
        }
    }
    return out;
}

}  // namespace tovo::launch
