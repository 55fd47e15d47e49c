#pragma once
// Language selection: the system language code, and the three language documents ("exe" for the
// host's own menus and messages, "main" for the launcher page, "set" for the settings page) built
// from the packs compiled into the program.
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "store/json_document.h"

namespace tovo::shell {

/// System language code from a Windows-style language identifier (0x0804 -> "zh-CN", 0x0C04 ->
/// "zh-TW"); any identifier outside the Chinese family gives "en" (0x0409, 0x0407, 0x0411...).
std::string LanguageCodeFromLangId(unsigned langId);

/// System language code from POSIX locale texts (LC_ALL / LC_MESSAGES / LANG values, first
/// non-empty wins), e.g. "zh_TW.UTF-8" -> "zh-TW", "zh_HK" -> "zh-TW", "zh_CN" -> "zh-CN"; any
/// other language (including "C" and an empty text) -> "en".
std::string LanguageCodeFromLocale(std::string_view locale);

/// The three language documents of the selected pack, merged over the base (zh-CN) pack.
/// Selection runs on the UI thread; the readers (`SectionJson`, `Caption`) may run on any thread:
/// each reads one complete set of documents, the one published before or after a reselection.
class LanguageStore {
public:
    enum class Section { Exe, Main, Set };

    /// Rebuilds the three documents from the embedded packs for the `language` setting (0 auto,
    /// 1 zh-CN, 2 zh-TW, 3 English, any other value -> zh-CN only) and the system code ("zh-CN",
    /// "zh-TW" or "en"). The zh-CN pack is the base every chosen pack merges over. A pack that does
    /// not parse leaves the documents it would have filled empty (base) or unchanged (chosen pack).
    void Select(int languageSetting, std::string_view systemCode);

    /// Rebuilds the three documents from pack texts: each section of `baseText`, with the same
    /// section of `chosenText` (when given) merged over it. A base text that does not parse gives
    /// empty objects to merge into; a chosen text that does not parse leaves the base texts.
    void Build(std::string_view baseText, std::optional<std::string_view> chosenText);

    /// The section as JSON text (what "LANG" "get" answers); "{}" before any Select.
    std::string SectionJson(Section section) const;

    /// Caption at a dotted path of the "exe" section ("menu.exit", "tips.exitBtn"); each "{name}"
    /// replaced by the given values (up to five pairs, later pairs ignored). Missing path or a
    /// value that is not text -> "".
    std::string Caption(
        std::string_view path,
        std::initializer_list<std::pair<std::string_view, std::string_view>> values = {}) const;

private:
    struct Documents {
        store::JsonDocument exe;
        store::JsonDocument main;
        store::JsonDocument set;
    };
    std::shared_ptr<const Documents> Current() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const Documents> docs_;  // replaced whole, never changed in place
};

}  // namespace tovo::shell
