#include "desktop/hotkey_text.h"

#include <array>
#include <utility>

namespace tovo::desktop {
namespace {

constexpr std::array<HotKeyName, 82> kKeys{{
    {8, "Backspace"}, {9, "Tab"},    {13, "Enter"}, {32, "Space"}, {37, "Left"},  {38, "Up"},
    {39, "Right"},    {40, "Down"},  {48, "D0"},    {49, "D1"},    {50, "D2"},    {51, "D3"},
    {52, "D4"},       {53, "D5"},    {54, "D6"},    {55, "D7"},    {56, "D8"},    {57, "D9"},
    {65, "A"},        {66, "B"},     {67, "C"},     {68, "D"},     {69, "E"},     {70, "F"},
    {71, "G"},        {72, "H"},     {73, "I"},     {74, "J"},     {75, "K"},     {76, "L"},
    {77, "M"},        {78, "N"},     {79, "O"},     {80, "P"},     {81, "Q"},     {82, "R"},
    {83, "S"},        {84, "T"},     {85, "U"},     {86, "V"},     {87, "W"},     {88, "X"},
    {89, "Y"},        {90, "Z"},     {96, "Num0"},  {97, "Num1"},  {98, "Num2"},  {99, "Num3"},
    {100, "Num4"},    {101, "Num5"}, {102, "Num6"}, {103, "Num7"}, {104, "Num8"}, {105, "Num9"},
    {106, "Num*"},    {107, "Num+"}, {109, "Num-"}, {110, "Num."}, {111, "Num/"}, {112, "F1"},
    {113, "F2"},      {114, "F3"},   {115, "F4"},   {116, "F5"},   {117, "F6"},   {118, "F7"},
    {119, "F8"},      {120, "F9"},   {121, "F10"},  {122, "F11"},  {123, "F12"},  {186, ";"},
    {187, "="},       {188, ","},    {189, "-"},    {190, "."},    {191, "/"},    {192, "~"},
    {219, "["},       {220, "\\"},   {221, "]"},    {222, "'"},
}};

struct Prefix {
    std::string_view lower;  // as matched, after the text is lower-cased
    std::string_view written;
    unsigned flag;
};

// Parse order and format order are the same.
constexpr std::array<Prefix, 4> kPrefixes{{
    {"win+", "Win+", kModWin},
    {"ctrl+", "Ctrl+", kModCtrl},
    {"shift+", "Shift+", kModShift},
    {"alt+", "Alt+", kModAlt},
}};

// ASCII only: key names are ASCII, and other bytes (parts of UTF-8 sequences) must stay as they are
// so that they never match a name.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view lowered, std::string_view name) {
    if (lowered.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (lowered[i] != LowerAscii(name[i])) return false;
    }
    return true;
}

// Removes every non-overlapping occurrence of `what`, scanning left to right. Returns whether any
// was found.
bool RemoveAll(std::string& text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    bool found = false;
    size_t from = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        from = at + what.size();
        found = true;
    }
    if (!found) return false;
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return true;
}

}  // namespace

std::span<const HotKeyName> HotKeyNames() {
    return kKeys;
}

std::string_view HotKeyNameOf(unsigned keyCode) {
    for (const auto& key : kKeys) {
        if (key.keyCode == keyCode) return key.name;
    }
    return {};
}

HotKey ParseHotKey(std::string_view text) {
    std::string rest;
    rest.reserve(text.size());
    for (char c : text) rest.push_back(LowerAscii(c));

    HotKey result;
    for (const auto& prefix : kPrefixes) {
        if (RemoveAll(rest, prefix.lower)) result.modifiers |= prefix.flag;
    }
    if (rest.empty()) return result;
    for (const auto& key : kKeys) {
        if (EqualsIgnoringCase(rest, key.name)) {
            result.keyCode = key.keyCode;
            break;
        }
    }
    return result;
}

std::string FormatHotKey(unsigned keyCode, unsigned modifiers) {
    const std::string_view name = HotKeyNameOf(keyCode);
    if (name.empty()) return {};
    std::string text;
    for (const auto& prefix : kPrefixes) {
        if (modifiers & prefix.flag) text += prefix.written;
    }
    text += name;
    return text;
}

}  // namespace tovo::desktop
