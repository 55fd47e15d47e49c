#include "shell/language.h"

#include <array>
#include <cctype>

#include "store/stored_text.h"
#include "shell/bundle.h"

namespace tovo::shell {

namespace {

constexpr std::string_view kBasePack = "ui/lang/zh-CN.json";
constexpr std::string_view kTraditionalPack = "ui/lang/zh-TW.json";
constexpr std::string_view kEnglishPack = "ui/lang/en.json";
constexpr std::array<std::string_view, 3> kSectionNames = {"exe", "main", "set"};
constexpr std::size_t kMaxPlaceholderValues = 5;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Parses a pack text; false when it does not parse or is not an object.
bool LoadPack(std::string_view text, store::JsonDocument& pack) {
    return static_cast<bool>(pack.Parse(text)) && pack.Type() == store::JsonType::Object;
}

}  // namespace

std::string LanguageCodeFromLangId(unsigned langId) {
    switch (langId) {
        case 0x0004:
        case 0x0804:
        case 0x1004:
        case 0x7804: return "zh-CN";
        case 0x0404:
        case 0x0C04:
        case 0x1404:
        case 0x7C04: return "zh-TW";
        default: break;
    }
    // A Chinese form missing above still reads Simplified; every other language reads English.
    constexpr unsigned kPrimaryLanguageMask = 0x3FF;
    constexpr unsigned kChinese = 0x04;
    return (langId & kPrimaryLanguageMask) == kChinese ? "zh-CN" : "en";
}

std::string LanguageCodeFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; "-" is accepted in place of "_".
    std::string text = Lower(locale);
    if (const std::size_t cut = text.find_first_of(".@"); cut != std::string::npos)
        text.resize(cut);
    for (char& c : text) {
        if (c == '-') c = '_';
    }
    const std::size_t sep = text.find('_');
    const std::string language = text.substr(0, sep);
    const std::string rest = sep == std::string::npos ? std::string() : text.substr(sep + 1);
    if (language == "zh") {
        // Traditional forms: Taiwan, Hong Kong, Macao, or the Traditional script named outright.
        if (rest == "tw" || rest == "hk" || rest == "mo" || rest.rfind("hant", 0) == 0)
            return "zh-TW";
        return "zh-CN";
    }
    return "en";
}

void LanguageStore::Select(int languageSetting, std::string_view systemCode) {
    std::string_view chosen;
    if (languageSetting == 1 || (languageSetting == 0 && systemCode == "zh-CN")) chosen = kBasePack;
    if (languageSetting == 2 || (languageSetting == 0 && systemCode == "zh-TW"))
        chosen = kTraditionalPack;
    if (languageSetting == 3 || (languageSetting == 0 && systemCode == "en")) chosen = kEnglishPack;

    // The packs are UTF-8; decoding also copes with one saved as GBK.
    const std::string base = store::DecodeUtf8OrGbk(bundle::Find(kBasePack));
    if (chosen.empty() || chosen == kBasePack) {
        Build(base, std::nullopt);
        return;
    }
    const std::string overlay = store::DecodeUtf8OrGbk(bundle::Find(chosen));
    Build(base, std::string_view(overlay));
}

void LanguageStore::Build(std::string_view baseText, std::optional<std::string_view> chosenText) {
    // Built aside and published whole: readers on other threads keep the set they took.
    auto next = std::make_shared<Documents>();
    std::array<store::JsonDocument*, 3> documents = {&next->exe, &next->main, &next->set};
    store::JsonDocument base;
    const bool haveBase = LoadPack(baseText, base);
    for (std::size_t i = 0; i < documents.size(); ++i) {
        *documents[i] = haveBase ? base.Copy(kSectionNames[i]) : store::JsonDocument();
    }
    store::JsonDocument pack;
    if (chosenText && LoadPack(*chosenText, pack)) {
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (pack.Type(kSectionNames[i]) == store::JsonType::None) continue;
            documents[i]->Merge({}, pack.Serialize(kSectionNames[i]));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    docs_ = std::move(next);
}

std::shared_ptr<const LanguageStore::Documents> LanguageStore::Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return docs_;
}

std::string LanguageStore::SectionJson(Section section) const {
    const std::shared_ptr<const Documents> docs = Current();
    if (!docs) return "{}";
    switch (section) {
        case Section::Exe: return docs->exe.Serialize();
        case Section::Main: return docs->main.Serialize();
        case Section::Set: return docs->set.Serialize();
    }
    return "{}";
}

std::string LanguageStore::Caption(
    std::string_view path,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) const {
    const std::shared_ptr<const Documents> docs = Current();
    if (!docs || docs->exe.Type(path) != store::JsonType::String) return {};
    const std::string text = docs->exe.Text(path);
    if (values.size() == 0) return text;

    // One pass over the text, so a value that itself holds "{...}" is not replaced again.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string::npos) break;
        const std::string_view name = std::string_view(text).substr(open + 1, close - open - 1);
        const std::pair<std::string_view, std::string_view>* match = nullptr;
        std::size_t used = 0;
        for (const auto& pair : values) {
            if (used++ == kMaxPlaceholderValues) break;
            if (pair.first == name) {
                match = &pair;
                break;
            }
        }
        if (match == nullptr) {
            out.append(text, pos, open + 1 - pos);  // keep "{" and look again after it
            pos = open + 1;
            continue;
        }
        out.append(text, pos, open - pos);
        out.append(match->second);
        pos = close + 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace tovo::shell
