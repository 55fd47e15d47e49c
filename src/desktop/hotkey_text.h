#pragma once
// Hotkey texts such as "Alt+Space" or "Ctrl+Shift+F5": the form in which every keyboard shortcut is
// stored (the panel hotkey, item hotkeys) and shown in the pages. Zero or more modifier prefixes
// ("Win+", "Ctrl+", "Shift+", "Alt+") followed by exactly one key name, with no spaces. Key codes
// are Windows virtual-key codes on every platform; the desktop adapter maps them to its own keys.
#include <span>
#include <string>
#include <string_view>

#include "platform/hotkey_port.h"

namespace tovo::desktop {

/// Modifier flags (platform/hotkey_port.h).
using platform::HotKeyModifier;
using platform::kModAlt;
using platform::kModCtrl;
using platform::kModShift;
using platform::kModWin;

/// A parsed hotkey text.
struct HotKey {
    unsigned modifiers = 0;  ///< sum of HotKeyModifier flags
    unsigned keyCode = 0;    ///< virtual-key code; 0 when the key name is missing or unknown
};

/// One named key.
struct HotKeyName {
    unsigned keyCode;
    std::string_view name;  ///< spelling written by FormatHotKey
};

/// Every key that has a name, in ascending key-code order.
std::span<const HotKeyName> HotKeyNames();

/// The name of a key code ("Space", "D5", "Num+", "'"), or an empty view when the key has none.
std::string_view HotKeyNameOf(unsigned keyCode);

/// Parses a hotkey text. Prefixes may come in any order and any letter case; every occurrence of a
/// prefix anywhere in the text is taken out, and the rest must be exactly one key name (compared
/// without regard to case). Returns keyCode 0 when the rest is empty or names no key; the
/// modifiers found are reported even then. Callers register nothing for keyCode 0.
HotKey ParseHotKey(std::string_view text);

/// The text for a key press with the held modifiers, prefixes in the order Win, Ctrl, Shift, Alt.
/// Returns an empty text when the key has no name (Escape, Delete, a modifier key on its own),
/// even when modifiers are held.
std::string FormatHotKey(unsigned keyCode, unsigned modifiers);

}  // namespace tovo::desktop
