#pragma once
// Popup menus on GTK: a GtkMenu at the pointer, its access keys turned into GTK mnemonics.
#include <string>
#include <string_view>

#include "platform/popup_menu_port.h"

namespace tovo::platform::linux_os {

/// A caption's access-key marks in GTK's form: "&C" -> "_C", "&&" -> "&", "_" -> "__".
std::string MnemonicCaption(std::string_view caption);

class GtkPopupMenus final : public PopupMenuPort {
public:
    bool ShowAtPointer(HostWindow& owner, const std::vector<MenuEntry>& entries,
                       std::function<void(int command)> chosen) override;
    void Popup(const std::vector<MenuEntry>& entries,
               std::function<void(int command)> chosen) override;
};

}  // namespace tovo::platform::linux_os
