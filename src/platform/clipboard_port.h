#pragma once
// The system clipboard.
#include <string_view>

namespace tovo::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    /// Replaces the clipboard's content by the UTF-8 text. False when the clipboard could not be
    /// set. Called on the UI thread.
    virtual bool SetText(std::string_view text) = 0;
};

}  // namespace tovo::platform
