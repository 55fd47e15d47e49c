#include "webhost/page_scripts.h"

#include "webhost/script_text.h"
#include "webhost/item_id.h"

namespace tovo::webhost {

std::string LoadCfgScript() {
    return "javascript:loadCfg();";
}
std::string ModalExecuteScript() {
    return "javascript:modalExecute();";
}
std::string ReloadJdbScript() {
    return "javascript:Fn.o.reloadJDB();";
}
std::string RestoreViewScript() {
    return "javascript:Fn.menu.top.restoreView();";
}
std::string OfferMergeScript(std::string_view fileName) {
    return "javascript:Fn.o.offerMerge('" + EscapeScriptText(fileName) + "');";
}
std::string PanelShownScript() {
    return "javascript:Fn.winEvent.show();";
}
std::string PanelHiddenScript() {
    return "javascript:Fn.winEvent.hide();";
}
std::string SaveCfgScript() {
    return "javascript:saveCfg();";
}
std::string CacheKeyScript() {
    return "getCacheKey()";
}

std::string PanelKeyCaptureScript(std::string_view inputId, std::string_view hotKey) {
    return "javascript:$('#" + EscapeScriptText(inputId) + "').val('" + EscapeScriptText(hotKey) +
           "');";
}

std::string SettingsKeyCaptureScript(std::string_view hotKey) {
    return "javascript:$('input[name=\"HotKey\"]').val('" + EscapeScriptText(hotKey) + "');";
}

std::string AddIconItemScript(const DroppedItem& item) {
    std::string s = "javascript:Fn.h.addIconItem({";
    s += "n: '" + EscapeScriptText(item.n) + "',";
    s += "u: '" + EscapeScriptText(item.u) + "',";
    s += "p: '" + EscapeScriptText(item.p) + "',";
    s += "d: '" + EscapeScriptText(item.d) + "',";
    s += "t: '" + EscapeScriptText(item.t) + "',";
    s += "ico: '" + EscapeScriptText(item.ico) + "'";
    s += "},true);";
    return s;
}

std::optional<std::string> RunItemScript(std::string_view cid, std::string_view id, bool noHide) {
    if (!IsItemId(cid) || !IsItemId(id)) return std::nullopt;
    std::string s = "javascript:Fn.menu.right.run({ cid: ";
    s.append(cid).append(", id: ").append(id).append(", noHide: ");
    s += noHide ? "true" : "false";
    s += " });";
    return s;
}

}  // namespace tovo::webhost
