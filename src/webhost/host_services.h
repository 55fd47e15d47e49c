#pragma once
// Services the resource server and the main bridge hand work to, besides those of
// bridge_services.h: the icon cache (extraction and one PNG file per item), the in-memory icon
// cache kept across restarts, the custom-icon dialogs, item hotkeys and the developer commands.
// Each is optional: a caller holding no service behaves as if extraction had failed or
// answers the request with no value.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovo::webhost {

/// Icon extraction and the icon cache folder ("cache/icon/" + item id + ".png" in the data folder).
/// Item ids handed to it are plain decimal numbers (callers check); specs are path-expanded.
class IconService {
public:
    virtual ~IconService() = default;
    /// The icon image bytes for an icon spec (target, or target + "|" + icon file [+ "," + index]).
    /// Returns an empty text when no icon could be obtained.
    virtual std::string IconImage(std::string_view spec) = 0;
    /// Writes the cache file of item `itemId` from `spec`. Returns true when the file was written,
    /// and also for a built-in "$" spec (which writes nothing); false when nothing was written.
    virtual bool CreateIconCache(std::string_view itemId, std::string_view spec) = 0;
    /// Removes the cache file of item `itemId`; a missing file is no error.
    virtual void DeleteIconCache(std::string_view itemId) = 0;

    // Background making of cache files. A service without it makes the file at once.

    /// Starts making the cache file of item `itemId` from `spec` without waiting for it. Returns
    /// what CreateIconCache would, judged before the work is done: false when no icon can be
    /// obtained (nothing to read, or a web link without an icon of its own).
    virtual bool QueueIconCache(std::string_view itemId, std::string_view spec) {
        return CreateIconCache(itemId, spec);
    }
    /// True while the cache file of `itemId` is being made.
    virtual bool IsPending(std::string_view itemId) const {
        (void)itemId;
        return false;
    }
    /// Calls `done` once the cache file of `itemId` is no longer being made (at once when it is
    /// not), with false when the last attempt wrote nothing.
    virtual void WhenReady(std::string_view itemId, std::function<void(bool written)> done) {
        (void)itemId;
        done(true);
    }
    /// True when the last attempt to make the cache file of `itemId` in the background wrote
    /// nothing (it is tried again when the page asks for the file to be made).
    virtual bool LastAttemptFailed(std::string_view itemId) const {
        (void)itemId;
        return false;
    }
    /// True when an icon target names something that exists (a bare program name counts when it
    /// is found on the search path).
    virtual bool TargetExists(std::string_view target) const;
};

/// The icon memory cache: icon bytes by the page's cache key.
class IconMemoryCache {
public:
    virtual ~IconMemoryCache() = default;
    /// The bytes stored under `key`, or nothing when there are none.
    virtual std::optional<std::string> Find(std::string_view key) const = 0;
    /// Stores `bytes` under `key`, replacing an existing entry.
    virtual void Store(std::string_view key, std::string_view bytes) = 0;
};

/// The custom item icon dialogs.
class CustomIconService {
public:
    virtual ~CustomIconService() = default;
    /// "listIcon" "editIcon": lets the user pick an icon for the item; returns the new icon spec,
    /// or an empty text when nothing was chosen.
    virtual std::string ChooseItemIcon(std::string_view itemId, std::string_view target) = 0;
    /// "listIcon" "editIconView": `targetAndSpec` is the target, "|" and the current icon spec;
    /// returns the chosen icon spec, or an empty text when nothing was chosen.
    virtual std::string PickIconFromSpec(std::string_view targetAndSpec) = 0;
};

/// Item hotkeys and key capture on the launcher panel.
class ItemHotkeyService {
public:
    virtual ~ItemHotkeyService() = default;
    /// "cmd" "keyCapture": with `on`, every key press is written into the page input `inputId`;
    /// otherwise capture ends.
    virtual void SetKeyCapture(bool on, std::string_view inputId) = 0;
    /// "cmd" "RegHotKeyItem": replaces the registered item hotkeys by the JSON array text of
    /// {key, cid, id} objects.
    virtual void RegisterItemHotkeys(std::string_view listJson) = 0;
    /// "cmd" "hotKeyState": the state of the panel hotkey as one word or phrase ("registered",
    /// "taken", "invalid text", "disabled", ...), for the settings page to show beside its field.
    virtual std::string PanelHotkeyState() const = 0;
};

/// Developer commands behind the page function `Debug` (only bound while `debug` is 1).
class DeveloperService {
public:
    virtual ~DeveloperService() = default;
    /// Reloads the launcher page.
    virtual void ReloadPage() = 0;
    /// Opens the web engine's developer tools for the launcher page.
    virtual void ShowDeveloperTools() = 0;
};

}  // namespace tovo::webhost
