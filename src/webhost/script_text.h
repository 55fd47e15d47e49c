#pragma once
// Texts the host embeds in the scripts it runs in a page ("javascript:...('" + text + "');").
#include <string>
#include <string_view>

namespace tovo::webhost {

/// Escapes UTF-8 text for a script string literal between single or double quotes: backspace,
/// tab, line feed, form feed, carriage return, both quote characters and the backslash get a
/// backslash escape ("\b", "\t", "\n", "\f", "\r", "\"", "\'", "\\"), and the line and paragraph
/// separators U+2028 and U+2029 are written as "\u2028" and "\u2029" (older script engines end a
/// literal there). Every other byte, multi-byte characters included, is copied unchanged.
/// Never fails.
std::string EscapeScriptText(std::string_view text);

}  // namespace tovo::webhost
