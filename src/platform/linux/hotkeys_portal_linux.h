#pragma once
// Global hotkeys where programs cannot grab keys (Wayland sessions): the desktop portal's
// GlobalShortcuts interface on the session bus. The panel hotkey is bound as the preferred trigger
// of one shortcut; the desktop may ask the user and may choose another key. Item hotkeys are not
// offered there.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/hotkey_port.h"

namespace tovo::platform::linux_os {

/// The portal's text for a combination ("CTRL+ALT+t", "LOGO+space"); empty when the key has none.
std::string PortalTrigger(unsigned modifiers, unsigned keyCode);

class PortalShortcuts final : public HotkeyPort {
public:
    /// Nothing without a session bus.
    static std::unique_ptr<PortalShortcuts> Create();
    ~PortalShortcuts() override;

    /// Id 1 (the panel hotkey) is bound through the portal and reported registered; the portal's
    /// answer comes later, and a refusal (the user cancelled the desktop's dialog) reaches the
    /// refused handler. Other ids are Unsupported.
    HotkeyGrab Register(int id, unsigned modifiers, unsigned keyCode) override;
    void Unregister(int id) override;
    void SetPressHandler(std::function<void(int id)> handler) override {
        handler_ = std::move(handler);
    }
    void SetRefusedHandler(std::function<void(int id)> handler) override {
        refused_ = std::move(handler);
    }

private:
    PortalShortcuts() = default;
    void CreateSession();
    void Bind();
    void CloseSession();
    void Refuse();  // the portal said no: nothing stays bound, and the refused handler is told
    std::string RequestPath(const std::string& token) const;
    static void OnSignal(GDBusConnection*, const gchar* sender, const gchar* path,
                         const gchar* iface, const gchar* signal, GVariant* params, gpointer self);

    GDBusConnection* bus_ = nullptr;
    guint activatedId_ = 0, responseId_ = 0;
    std::string trigger_;         // of the panel hotkey while registered
    std::string session_;         // session handle once the portal made it
    std::string sessionRequest_;  // the request path answering CreateSession
    std::string bindRequest_;     // the request path answering BindShortcuts
    unsigned counter_ = 0;
    std::function<void(int)> handler_, refused_;
};

}  // namespace tovo::platform::linux_os
