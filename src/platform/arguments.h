#pragma once
// Splitting a parameter text into program arguments with the quoting rules of a POSIX shell, but
// without any of its evaluation: no variables, globs, redirections, pipes or command lists.
#include <string>
#include <string_view>
#include <vector>

namespace tovo::platform {

/// Splits at unquoted blanks (space, tab, line feed, carriage return; a NUL byte counts as one).
/// 'single quotes' keep everything literally; "double quotes" keep everything but a backslash
/// before '"' or '\'; outside quotes a backslash keeps the next character literally. Quotes join
/// with neighbouring text ("a"'b'c is one argument abc); "" and '' give an empty argument. An
/// unterminated quote runs to the end of the text. NUL bytes inside quotes are dropped, so no
/// argument ever holds one. Never fails.
std::vector<std::string> SplitArguments(std::string_view text);

/// Quotes one argument so that SplitArguments (and a POSIX shell) read it back unchanged.
std::string QuoteArgument(std::string_view argument);

}  // namespace tovo::platform
