#include "webhost/page_scripts.h"

#include <gtest/gtest.h>

namespace tovo::webhost {
namespace {

TEST(PageScripts, FixedTexts) {
    EXPECT_EQ(LoadCfgScript(), "javascript:loadCfg();");
    EXPECT_EQ(ModalExecuteScript(), "javascript:modalExecute();");
    EXPECT_EQ(PanelShownScript(), "javascript:Fn.winEvent.show();");
    EXPECT_EQ(PanelHiddenScript(), "javascript:Fn.winEvent.hide();");
    EXPECT_EQ(SaveCfgScript(), "javascript:saveCfg();");
    EXPECT_EQ(CacheKeyScript(), "getCacheKey()");
}

TEST(PageScripts, KeyCaptureTextsAreEscaped) {
    EXPECT_EQ(PanelKeyCaptureScript("hotKey", "Ctrl+Alt+K"),
              "javascript:$('#hotKey').val('Ctrl+Alt+K');");
    EXPECT_EQ(PanelKeyCaptureScript("a');alert(1);//", "x'y"),
              "javascript:$('#a\\');alert(1);//').val('x\\'y');");
    EXPECT_EQ(SettingsKeyCaptureScript("Alt+Space"),
              "javascript:$('input[name=\"HotKey\"]').val('Alt+Space');");
    EXPECT_EQ(SettingsKeyCaptureScript("\\'\n"),
              "javascript:$('input[name=\"HotKey\"]').val('\\\\\\'\\n');");
}

TEST(PageScripts, DroppedItemFieldsAreEscaped) {
    DroppedItem item;
    item.n = "app";
    item.u = "C:\\Tools\\app.exe";
    EXPECT_EQ(AddIconItemScript(item),
              "javascript:Fn.h.addIconItem({n: 'app',u: 'C:\\\\Tools\\\\app.exe',p: '',d: '',t: "
              "'',ico: ''},true);");
    item = {"it's", "/a", "-x \"y\"", "/tmp", "line1\nline2", "/i.png,0"};
    EXPECT_EQ(AddIconItemScript(item),
              "javascript:Fn.h.addIconItem({n: 'it\\'s',u: '/a',p: '-x \\\"y\\\"',d: '/tmp',t: "
              "'line1\\nline2',"
              "ico: '/i.png,0'},true);");
}

TEST(PageScripts, ItemRunNeedsNumericIdentifiers) {
    EXPECT_EQ(RunItemScript("1000", "1001", true),
              "javascript:Fn.menu.right.run({ cid: 1000, id: 1001, noHide: true });");
    EXPECT_EQ(RunItemScript("7", "8", false),
              "javascript:Fn.menu.right.run({ cid: 7, id: 8, noHide: false });");
    for (auto [cid, id] :
         std::vector<std::pair<std::string_view, std::string_view>>{{"", "1"},
                                                                    {"1", ""},
                                                                    {"1}); alert(1); ({", "2"},
                                                                    {"1", "2 "},
                                                                    {"-1", "2"},
                                                                    {"1.5", "2"}})
        EXPECT_FALSE(RunItemScript(cid, id, true)) << cid << " " << id;
}

}  // namespace
}  // namespace tovo::webhost
