#pragma once
// The script texts the host runs in the pages. Every text taken from outside is escaped for the
// string literal it lands in, and identifiers inserted without quotes must be plain numbers, so
// no input can change what a script does.
#include <optional>
#include <string>
#include <string_view>

namespace tovo::webhost {

/// "javascript:loadCfg();" — the page re-reads its settings after a configuration reload.
std::string LoadCfgScript();
/// "javascript:modalExecute();" — the tray's Run command.
std::string ModalExecuteScript();
/// "javascript:Fn.winEvent.show();" — the panel has been shown.
std::string PanelShownScript();
/// "javascript:Fn.winEvent.hide();" — the panel has been hidden.
std::string PanelHiddenScript();
/// "javascript:saveCfg();" — after dropped files were added.
std::string SaveCfgScript();
/// "javascript:Fn.o.reloadJDB();" — the item database changed on disk; the page loads it again.
std::string ReloadJdbScript();
/// "javascript:Fn.menu.top.restoreView();" — the tray's "Restore a backup…".
std::string RestoreViewScript();
/// "javascript:Fn.o.offerMerge('" + name + "');", the name escaped — a sync tool's conflict copy
/// of the item database is offered for merging.
std::string OfferMergeScript(std::string_view fileName);
/// "getCacheKey()" — evaluated at quit; its result is the page's icon cache keys as JSON text.
std::string CacheKeyScript();

/// Key capture on the panel: "javascript:$('#" + inputId + "').val('" + hotKey + "');", both
/// texts escaped. Never fails.
std::string PanelKeyCaptureScript(std::string_view inputId, std::string_view hotKey);
/// Key capture in the settings window:
/// "javascript:$('input[name=\"HotKey\"]').val('" + hotKey + "');", the text escaped.
std::string SettingsKeyCaptureScript(std::string_view hotKey);

/// The six texts of a dropped file's item.
struct DroppedItem {
    std::string n;    ///< name
    std::string u;    ///< target
    std::string p;    ///< parameters
    std::string d;    ///< working folder
    std::string t;    ///< remark
    std::string ico;  ///< icon spec
};

/// "javascript:Fn.h.addIconItem({n: '…',u: '…',p: '…',d: '…',t: '…',ico: '…'},true);" with every
/// field escaped. Never fails.
std::string AddIconItemScript(const DroppedItem& item);

/// "javascript:Fn.menu.right.run({ cid: " + cid + ", id: " + id + ", noHide: true|false });".
/// Nothing when `cid` or `id` is not a plain decimal number (they are inserted without quotes).
std::optional<std::string> RunItemScript(std::string_view cid, std::string_view id, bool noHide);

}  // namespace tovo::webhost
