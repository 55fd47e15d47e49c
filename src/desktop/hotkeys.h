#pragma once
// The panel hotkey (id 1), the item hotkeys (ids 101 upward, rebuilt from each list the page
// sends), what a pressed hotkey does, and key capture: while a hotkey field of a page has the
// focus, every key press is turned into hotkey text and written into that field by script.
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotkey_port.h"
#include "webhost/host_services.h"

namespace tovo::webhost {
class SettingsWindow;
}

namespace tovo::desktop {

/// Registration id of the panel hotkey.
inline constexpr int kPanelHotkeyId = 1;
/// Item hotkeys take the ids above this one, counted afresh for every list.
inline constexpr int kItemHotkeyIdBase = 100;

/// What became of one configured hotkey.
enum class HotkeyState {
    Registered,   ///< it arrives here
    Taken,        ///< another program holds the combination
    PanelKey,     ///< an item hotkey equal to the panel hotkey, which keeps it
    ItemKey,      ///< an item hotkey whose combination an earlier item holds, written otherwise
    Replaced,     ///< an item hotkey that a later item with the same text took over
    Invalid,      ///< the text names no key
    NoKey,        ///< the keyboard has no such key
    Disabled,     ///< the panel hotkey is switched off
    Unsupported,  ///< the desktop offers no such hotkey
    Refused,      ///< the desktop (its user) declined the hotkey after it was asked for
};

/// "registered", "taken", "taken by the panel hotkey", "taken by another item",
/// "replaced by a later item",
/// "invalid text", "no such key on this keyboard", "disabled", "not available on this desktop",
/// "refused by the desktop".
std::string_view HotkeyStateText(HotkeyState state);

/// One line of the hotkey report.
struct HotkeyStatus {
    std::string owner;  ///< "panel", or "item " + group id + "/" + item id
    std::string text;   ///< the hotkey text as configured
    HotkeyState state = HotkeyState::Invalid;
};

/// The report printed by `tovo --hotkeys`: one line per hotkey, owner, text and state separated
/// by tabs. Never fails.
std::string FormatHotkeyReport(const std::vector<HotkeyStatus>& lines);

/// Capture of key presses into one page's hotkey field.
class KeyCapture {
public:
    /// `script` builds the script that writes a hotkey text into the field named by the input id
    /// (empty for a page with a fixed field); `run` runs it in the page; `keyboard` (may be null)
    /// holds the keyboard while capturing.
    KeyCapture(std::function<std::string(std::string_view inputId, std::string_view text)> script,
               std::function<void(const std::string& script)> run,
               platform::KeyboardGrabPort* keyboard);
    ~KeyCapture();
    KeyCapture(const KeyCapture&) = delete;
    KeyCapture& operator=(const KeyCapture&) = delete;

    /// The field `inputId` got the focus: capture starts (the keyboard is grabbed).
    void Start(std::string_view inputId);
    /// The field lost the focus, the window hid or the program ends: capture stops and the
    /// keyboard is released. Without capture it does nothing.
    void Stop();
    bool active() const { return active_; }
    /// A key went down while the window had the keyboard. While capturing, writes the text of
    /// the combination (empty for a key without a name) into the field and returns true (the page
    /// must not see the key); otherwise returns false.
    bool OnKeyDown(unsigned keyCode, unsigned modifiers);

private:
    std::function<std::string(std::string_view, std::string_view)> script_;
    std::function<void(const std::string&)> run_;
    platform::KeyboardGrabPort* keyboard_;
    bool active_ = false;
    std::string inputId_;
};

/// What the hotkeys act on.
struct HotkeyActions {
    /// Toggles the panel (shows a hidden one, hides a visible one).
    std::function<void()> togglePanel;
    /// Runs a script in the launcher page.
    std::function<void(const std::string& script)> runPageScript;
    /// True while no hotkey may act (a full-screen program is in front and the user asked for
    /// quiet then, or the do-not-disturb mode is on). May be empty: never quiet.
    std::function<bool()> quiet;
    /// Tells the user that `combination` cannot be used because another program holds it.
    /// Called at most once per combination for the life of the object. May be empty.
    std::function<void(const std::string& combination)> reportTaken;
    /// Told what became of each press ("hotkey panel", "hotkey quiet", ...), so a press the
    /// program ignored can be told from one it never got. May be empty.
    std::function<void(const std::string& line)> trace;
    /// Tells the user that the desktop refused the panel hotkey `combination` (its user declined
    /// it in the desktop's dialog). May be empty.
    std::function<void(const std::string& combination)> reportRefused;
};

/// Capture started in the settings page's hotkey field: the text of each combination goes into
/// the field through the page; `keyboard` (may be null) is held meanwhile.
std::unique_ptr<KeyCapture> StartSettingsKeyCapture(webhost::SettingsWindow& settings,
                                                    platform::KeyboardGrabPort* keyboard);

class Hotkeys final : public webhost::ItemHotkeyService {
public:
    /// `port` and `keyboard` (may be null) must outlive the object.
    Hotkeys(platform::HotkeyPort& port, platform::KeyboardGrabPort* keyboard,
            HotkeyActions actions);
    ~Hotkeys() override;
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    /// Registers the panel hotkey afresh: released first, then registered when `enabled` and
    /// the text names a key. Failures are recorded in the report and told once per combination.
    void RegisterPanelHotKey(bool enabled, std::string_view text);

    // ItemHotkeyService
    /// Replaces every item hotkey by those of the JSON array of {key, cid, id} objects. Elements
    /// with an empty member, texts naming no key and combinations that cannot be had are skipped;
    /// of two elements with the same text the later one wins. A text that is not a JSON array
    /// leaves no item hotkey.
    void RegisterItemHotkeys(std::string_view listJson) override;
    void SetKeyCapture(bool on, std::string_view inputId) override;
    std::string PanelHotkeyState() const override {
        return std::string(HotkeyStateText(panel_.state));
    }

    /// A registered combination was pressed. Returns true when it was handled: id 1 toggles the
    /// panel; an item id runs its item without hiding the panel (unless capture is on, when item
    /// hotkeys do nothing); while quiet nothing acts.
    bool OnHotkey(int id);
    /// A key went down in the launcher panel. Returns true when key capture took it.
    bool OnKeyDown(unsigned keyCode, unsigned modifiers);
    /// Ends key capture on the launcher panel (it hid, or the program ends).
    void EndCapture() { capture_.Stop(); }
    bool capturing() const { return capture_.active(); }

    /// The registered item hotkeys by id: the member's "key", "cid" and "id".
    struct Item {
        std::string key, cid, id;
    };
    const std::map<int, Item>& items() const { return items_; }
    /// The state of the panel hotkey, then of every item hotkey of the last list in list order.
    std::vector<HotkeyStatus> Report() const;
    /// The state of the panel hotkey alone.
    HotkeyStatus PanelStatus() const { return panel_; }

private:
    void Taken(unsigned modifiers, unsigned keyCode);
    void OnRefused(int id);

    platform::HotkeyPort& port_;
    HotkeyActions actions_;
    KeyCapture capture_;
    HotkeyStatus panel_;
    unsigned panelModifiers_ = 0, panelKey_ = 0;  // set while id 1 is registered
    std::map<int, Item> items_;
    std::vector<HotkeyStatus> itemStates_;
    std::set<std::string> told_;
};

}  // namespace tovo::desktop
