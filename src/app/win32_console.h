#pragma once
// Text output of the Windows program (a window-subsystem program): to the standard handles it was
// given, else to the console of the process that started it, if any.
#include <string>

namespace tovo::app {

/// Writes UTF-8 `text` to standard output.
void PrintOut(const std::string& text);
/// Writes UTF-8 `text` to standard error.
void PrintErr(const std::string& text);

}  // namespace tovo::app
