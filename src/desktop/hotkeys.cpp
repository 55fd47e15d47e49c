#include "desktop/hotkeys.h"

#include <nlohmann/json.hpp>

#include "desktop/hotkey_text.h"
#include "webhost/page_scripts.h"
#include "webhost/settings_window.h"

namespace tovo::desktop {

namespace {

// A member of an element of the item list as text: strings as they are, numbers in decimal;
// anything else (missing, null, objects) is empty.
std::string MemberText(const nlohmann::json& element, const char* name) {
    if (!element.is_object()) return {};
    auto it = element.find(name);
    if (it == element.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
    return {};
}

}  // namespace

std::string_view HotkeyStateText(HotkeyState state) {
    switch (state) {
        case HotkeyState::Registered: return "registered";
        case HotkeyState::Taken: return "taken";
        case HotkeyState::PanelKey: return "taken by the panel hotkey";
        case HotkeyState::ItemKey: return "taken by another item";
        case HotkeyState::Replaced: return "replaced by a later item";
        case HotkeyState::Invalid: return "invalid text";
        case HotkeyState::NoKey: return "no such key on this keyboard";
        case HotkeyState::Disabled: return "disabled";
        case HotkeyState::Unsupported: return "not available on this desktop";
        case HotkeyState::Refused: return "refused by the desktop";
    }
    return "invalid text";
}

std::string FormatHotkeyReport(const std::vector<HotkeyStatus>& lines) {
    std::string out;
    for (const HotkeyStatus& s : lines) {
        out += s.owner;
        out += '\t';
        // A stored text is one line; keep the report one line per hotkey whatever it holds.
        for (char c : s.text) out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
        out += '\t';
        out += HotkeyStateText(s.state);
        out += '\n';
    }
    return out;
}

KeyCapture::KeyCapture(
    std::function<std::string(std::string_view inputId, std::string_view text)> script,
    std::function<void(const std::string& script)> run, platform::KeyboardGrabPort* keyboard)
    : script_(std::move(script)), run_(std::move(run)), keyboard_(keyboard) {}

KeyCapture::~KeyCapture() {
    Stop();
}

void KeyCapture::Start(std::string_view inputId) {
    inputId_ = std::string(inputId);
    if (!active_ && keyboard_ != nullptr) keyboard_->Grab();
    active_ = true;
}

void KeyCapture::Stop() {
    if (!active_) return;
    active_ = false;
    inputId_.clear();
    if (keyboard_ != nullptr) keyboard_->Release();
}

bool KeyCapture::OnKeyDown(unsigned keyCode, unsigned modifiers) {
    if (!active_) return false;
    if (run_ && script_) run_(script_(inputId_, FormatHotKey(keyCode, modifiers)));
    return true;
}

Hotkeys::Hotkeys(platform::HotkeyPort& port, platform::KeyboardGrabPort* keyboard,
                 HotkeyActions actions)
    : port_(port),
      actions_(std::move(actions)),
      capture_(
          webhost::PanelKeyCaptureScript,
          [this](const std::string& script) {
              if (actions_.runPageScript) actions_.runPageScript(script);
          },
          keyboard) {
    panel_.owner = "panel";
    panel_.state = HotkeyState::Disabled;
    port_.SetPressHandler([this](int id) { OnHotkey(id); });
    port_.SetRefusedHandler([this](int id) { OnRefused(id); });
}

Hotkeys::~Hotkeys() {
    port_.SetPressHandler(nullptr);
    port_.SetRefusedHandler(nullptr);
}

void Hotkeys::OnRefused(int id) {
    // Only the panel hotkey is asked of desktops that answer later.
    if (id != kPanelHotkeyId || panel_.state != HotkeyState::Registered) return;
    panel_.state = HotkeyState::Refused;
    const std::string combination = FormatHotKey(panelKey_, panelModifiers_);
    panelModifiers_ = panelKey_ = 0;
    if (actions_.reportRefused) actions_.reportRefused(combination);
}

void Hotkeys::Taken(unsigned modifiers, unsigned keyCode) {
    std::string combination = FormatHotKey(keyCode, modifiers);
    if (!told_.insert(combination).second) return;
    if (actions_.reportTaken) actions_.reportTaken(combination);
}

void Hotkeys::RegisterPanelHotKey(bool enabled, std::string_view text) {
    port_.Unregister(kPanelHotkeyId);
    panelModifiers_ = panelKey_ = 0;
    panel_.text = std::string(text);
    if (!enabled) {
        panel_.state = HotkeyState::Disabled;
        return;
    }
    HotKey key = ParseHotKey(text);
    if (key.keyCode == 0) {
        panel_.state = HotkeyState::Invalid;
        return;
    }
    switch (port_.Register(kPanelHotkeyId, key.modifiers, key.keyCode)) {
        case platform::HotkeyGrab::Registered:
            panel_.state = HotkeyState::Registered;
            panelModifiers_ = key.modifiers;
            panelKey_ = key.keyCode;
            break;
        case platform::HotkeyGrab::Taken:
            panel_.state = HotkeyState::Taken;
            Taken(key.modifiers, key.keyCode);
            break;
        case platform::HotkeyGrab::NoKey: panel_.state = HotkeyState::NoKey; break;
        case platform::HotkeyGrab::Unsupported: panel_.state = HotkeyState::Unsupported; break;
    }
}

void Hotkeys::RegisterItemHotkeys(std::string_view listJson) {
    for (const auto& [id, item] : items_) port_.Unregister(id);
    items_.clear();
    itemStates_.clear();

    nlohmann::json list = nlohmann::json::parse(listJson.begin(), listJson.end(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) return;
    int counter = kItemHotkeyIdBase;
    // The last registered id of each text, and its line in the report, so that a later item with
    // the same text takes over (the ones before it were already released).
    std::map<std::string, std::pair<int, size_t>> lastOfText;
    // The combinations held by this list's items, to tell them from other programs' grabs.
    std::set<std::pair<unsigned, unsigned>> held;
    for (const nlohmann::json& element : list) {
        Item item{MemberText(element, "key"), MemberText(element, "cid"),
                  MemberText(element, "id")};
        if (item.key.empty() || item.cid.empty() || item.id.empty()) continue;
        HotkeyStatus status{"item " + item.cid + "/" + item.id, item.key, HotkeyState::Invalid};

        // The later of two items with the same text takes the combination.
        if (auto earlier = lastOfText.find(item.key); earlier != lastOfText.end()) {
            port_.Unregister(earlier->second.first);
            itemStates_[earlier->second.second].state = HotkeyState::Replaced;
            lastOfText.erase(earlier);
        }

        HotKey key = ParseHotKey(item.key);
        if (key.keyCode < 1) {
            itemStates_.push_back(std::move(status));
            continue;
        }
        const int id = ++counter;
        switch (port_.Register(id, key.modifiers, key.keyCode)) {
            case platform::HotkeyGrab::Registered:
                status.state = HotkeyState::Registered;
                held.insert({key.modifiers, key.keyCode});
                lastOfText[item.key] = {id, itemStates_.size()};
                items_[id] = std::move(item);
                break;
            case platform::HotkeyGrab::Taken:
                if (panelKey_ != 0 && key.keyCode == panelKey_ &&
                    key.modifiers == panelModifiers_) {
                    status.state = HotkeyState::PanelKey;
                } else if (held.count({key.modifiers, key.keyCode})) {
                    status.state = HotkeyState::ItemKey;  // "F9" after "f9": ours, not another's
                } else {
                    status.state = HotkeyState::Taken;
                    Taken(key.modifiers, key.keyCode);
                }
                break;
            case platform::HotkeyGrab::NoKey: status.state = HotkeyState::NoKey; break;
            case platform::HotkeyGrab::Unsupported: status.state = HotkeyState::Unsupported; break;
        }
        itemStates_.push_back(std::move(status));
    }
}

void Hotkeys::SetKeyCapture(bool on, std::string_view inputId) {
    if (on)
        capture_.Start(inputId);
    else
        capture_.Stop();
}

bool Hotkeys::OnHotkey(int id) {
    auto trace = [this](const std::string& line) {
        if (actions_.trace) actions_.trace("hotkey " + line);
    };
    if (actions_.quiet && actions_.quiet()) {
        trace("quiet");
        return false;
    }
    if (id == kPanelHotkeyId) {
        trace("panel");
        if (actions_.togglePanel) actions_.togglePanel();
        return true;
    }
    if (id < kItemHotkeyIdBase || capture_.active()) {
        trace("ignored");
        return false;
    }
    auto it = items_.find(id);
    if (it == items_.end()) return true;
    std::optional<std::string> script = webhost::RunItemScript(it->second.cid, it->second.id, true);
    trace(script ? "item " + it->second.cid + "/" + it->second.id : std::string("ignored"));
    if (script && actions_.runPageScript) actions_.runPageScript(*script);
    return true;
}

bool Hotkeys::OnKeyDown(unsigned keyCode, unsigned modifiers) {
    if (!capture_.active()) return false;
    // The panel hotkey keeps toggling during capture, as it would if the keyboard were not held.
    if (panelKey_ != 0 && keyCode == panelKey_ && modifiers == panelModifiers_) {
        OnHotkey(kPanelHotkeyId);
        return true;
    }
    return capture_.OnKeyDown(keyCode, modifiers);
}

std::vector<HotkeyStatus> Hotkeys::Report() const {
    std::vector<HotkeyStatus> out;
    out.push_back(panel_);
    out.insert(out.end(), itemStates_.begin(), itemStates_.end());
    return out;
}

std::unique_ptr<KeyCapture> StartSettingsKeyCapture(webhost::SettingsWindow& settings,
                                                    platform::KeyboardGrabPort* keyboard) {
    auto capture = std::make_unique<KeyCapture>(
        [](std::string_view, std::string_view text) {
            return webhost::SettingsKeyCaptureScript(text);
        },
        [&settings](const std::string& script) {
            if (platform::WebView* view = settings.view()) view->RunScript(script);
        },
        keyboard);
    capture->Start("");
    return capture;
}

}  // namespace tovo::desktop
