#pragma once
// A scripted SystemFacts: a fixed environment, a table of mount points and a chosen path style,
// so the path rules of both platforms can be tested on either.
#include <map>
#include <string>

#include "platform/system_facts.h"

namespace tovo::test {

class FakeSystemFacts : public platform::SystemFacts {
public:
    /// Linux style: '/' and case-sensitive names. Windows style: '\\' and letter case ignored.
    static FakeSystemFacts Linux() { return FakeSystemFacts('/', true); }
    static FakeSystemFacts Windows() { return FakeSystemFacts('\\', false); }

    std::map<std::string, std::string> env;
    /// Mount points by path prefix; the longest prefix of the asked path wins.
    std::map<std::string, std::string> mounts;
    mutable int mountQueries = 0;

    std::optional<std::string> EnvironmentValue(std::string_view name) const override {
        for (const auto& [key, value] : env) {
            if (caseSensitive_ ? key == name : Fold(key) == Fold(std::string(name))) return value;
        }
        return std::nullopt;
    }
    std::string MountPointOf(std::string_view path) const override {
        ++mountQueries;
        std::string best;
        std::string found;
        for (const auto& [prefix, mount] : mounts) {
            if (path.substr(0, prefix.size()) == prefix && prefix.size() >= best.size()) {
                best = prefix;
                found = mount;
            }
        }
        return found;
    }
    char PathSeparator() const override { return separator_; }
    bool PathsCaseSensitive() const override { return caseSensitive_; }

private:
    FakeSystemFacts(char separator, bool caseSensitive)
        : separator_(separator), caseSensitive_(caseSensitive) {}
    static std::string Fold(std::string s) {
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    }
    char separator_;
    bool caseSensitive_;
};

}  // namespace tovo::test
