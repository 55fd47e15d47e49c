#!/usr/bin/env node
// Writes PNG screenshots of the six tabs of the settings page in every language, each whole, to
// tests/ui/screenshots/. Run: node tests/ui/settings_screenshots.js [language code...] (all by default)
'use strict';
const path = require('path');
const { launch, openSettings, langSet } = require('./harness');

const OUT = path.join(__dirname, 'screenshots');
const TABS = [['1001', 'about'], ['1002', 'routine'], ['1003', 'action'], ['1004', 'interface'], ['1006', 'search'], ['1005', 'help']];

// The settings document of a fresh installation, with a hotkey and two search engines of the user.
function doc(language) {
  return {
    version: '1.2.2', language, autoStart: true, hidePanelStart: false, winTop: true, NotifyIcon: '0', hideNotifyIcon: false,
    newVersionCheck: true, enableActiveMemoryManagement: true, fullScreenMode: true, autoBack: false,
    priorityRelativePath: false, MemoryCache: false, ThreadRun: true, HotKeyEnable: true, HotKey: 'Alt+Space',
    mouseMiddleTogglePanel: false, notExitClose: false, hidePanelKillFocus: false, hidePanelMouseOut: false,
    rightDoublelclickHide: false, hidePanelRun: false, edgeHide: false, edgeShowDelay: '100', winFollowMouse: false,
    disableDoubleClick: false, mouseMiddleRunAll: false, mouseWheelTab: false, disableTabHover: false, tabHoverDelay: '50',
    dblclickNewCategory: true, dblclickReName: true, dblclickShowTask: false, mouseNotifyIconShow: false,
    mouseNotifyIconShowDelay: '50', mouseMiddleDesktopShow: false, deskCornerShow: false, mouseHotKeyEnable: false,
    mouseHotKey: 520, theme: 'default.less', zoomLevel: '100', layoutType: '1', listType: '0', listTypeIcon: '0',
    layoutLeftWidth: '100', winOpacity: '100', winName: 'Tovo', tipTool: true, tipToolName: true, tipToolPath: true,
    tipToolParam: true, tipToolKey: true, tipToolPriority: true, tipToolRemark: true, lockPanelPosition: false,
    lockPanelSize: false, topGroupTip: true, topBtnSearch: true, topBtnMenu: true, topBtnMini: true, topBtnClose: true,
    layouNameLine: 0, soList: 'zh|知乎|true|zhihu.png|https://www.zhihu.com/search?q=%s\ngh|GitHub|true|github.png|https://github.com/search?q=%s',
    searchPath: false, searchRemark: false, searchCondFirstLetter: true, searchCondPinyin: true,
  };
}

async function main() {
  const env = await launch();
  try {
    const all = [['zh-CN', '1'], ['zh-TW', '2'], ['en', '3']];
    const codes = process.argv.slice(2);
    for (const [code, language] of all.filter(([c]) => !codes.length || codes.includes(c))) {
      const p = await openSettings(env, { cfg: doc(language), lang: langSet(code), themes: ['default.less', 'night.less'] });
      for (const [id, name] of TABS) {
        await p.page.click('.list-tab-item[data-id="' + id + '"]');
        if (id === '1001') await p.page.click('#qqGroupBtn');
        // The whole tab: the window made as tall as its content.
        const h = await p.page.$eval('#right', (e) => e.scrollHeight + e.getBoundingClientRect().top + 2);
        await p.page.setViewportSize({ width: 640, height: Math.max(470, Math.ceil(h)) });
        const file = path.join(OUT, code + '-settings-' + id + '-' + name + '.png');
        await p.page.screenshot({ path: file });
        console.log(file);
        await p.page.setViewportSize({ width: 640, height: 470 });
      }
      await p.page.close();
    }
  } finally {
    await env.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
