#!/usr/bin/env node
// Writes PNG screenshots of the launcher panel in every layout and list type, in every language,
// to tests/ui/screenshots/. Run: node tests/ui/screenshots.js [language code...] (all by default)
'use strict';
const fs = require('fs');
const path = require('path');
const { launch, openPanel, db, langMain, UI } = require('./harness');

const OUT = path.join(__dirname, 'screenshots');
const ICONS = path.join(__dirname, 'fixtures', 'icons');

// Built-in targets show the program's own pictures; everything else one of the fixture icons.
function icon([, id, spec]) {
  const target = (spec || '').replace(/\/$/, '').split('|')[0];
  const m = /^\$\$?(\w+)/.exec(target);
  if (m && fs.existsSync(path.join(UI, 'images', 'icons', m[1] + '.png'))) return path.join(UI, 'images', 'icons', m[1] + '.png');
  if (/^URL:/i.test(target)) return path.join(UI, 'images', 'icons', 'weblink.png');
  return path.join(ICONS, 'app' + (Number(id) % 8) + '.png');
}

// The user's own names in the data set, by language.
const NAMES = {
  'zh-CN': ['文本编辑器', '终端', '浏览器', '音乐播放器', '项目文档', '截图工具', '邮箱', '地图', '常用', '系统', '网站', '工作', '游戏'],
  'zh-TW': ['文字編輯器', '終端機', '瀏覽器', '音樂播放器', '專案文件', '截圖工具', '郵件', '地圖', '常用', '系統', '網站', '工作', '遊戲'],
  en: ['Text Editor', 'Terminal', 'Browser', 'Music Player', 'Project Docs', 'Snipping Tool', 'Mail', 'Maps', 'Daily', 'System', 'Web', 'Work', 'Games'],
};

function dataset(code) {
  const lang = langMain(code);
  const b = lang.builtItems;
  const [editor, terminal, browser, music, docs, snip, mail, maps, daily, sys, webName, work, games] = NAMES[code];
  const apps = [
    [editor, 'D:\\Tools\\editor.exe'], [terminal, '%ComSpec%'], ['Visual Studio Code', 'D:\\Apps\\Code\\Code.exe'],
    [browser, 'C:\\Program Files\\Browser\\browser.exe'], [music, 'D:\\Apps\\Music\\player.exe'],
    [docs, 'D:\\Work\\docs'], [b.calc, '%windir%/System32/calc.exe'], [b.notepad, '%windir%/System32/notepad.exe'],
    [b.mspaint, '%windir%/System32/mspaint.exe'], ['<Nightly> & "Build"', 'D:\\ci\\nightly.cmd'], [b.regedit, '%windir%/regedit.exe'],
    [snip, 'D:\\Apps\\snip.exe'],
  ];
  const system = ['shutdown', 'reboot', 'sleep', 'lockscreen', 'volumeUp', 'volumeDown', 'volumeMute', 'mediaPlay', 'computer', 'recycle', 'network', 'printers']
    .map((k) => [b[k], (['computer', 'recycle', 'network', 'printers'].includes(k) ? '$' : '$$') + k]);
  const web = [['GitHub', 'URL:https://github.com'], [mail, 'URL:https://mail.example.com'], [maps, 'URL:https://maps.example.com']];
  let id = 1000;
  const items = (list) => list.map(([n, u]) => ({ id: id++, n, u, t: '' }));
  return db([
    { id: 1000, name: daily, items: items(apps) },
    { id: 1001, name: sys, order: 1, items: items(system) },
    { id: 1002, name: webName, order: 2, items: items(web) },
    { id: 1003, name: work, order: 3 },
    { id: 1004, name: games, order: 4 },
  ]);
}

const SHOTS = [
  ['layout1-grid', { layoutType: 1 }],
  ['layout0-none', { layoutType: 0 }],
  ['layout2-right', { layoutType: 2 }],
  ['layout3-top', { layoutType: 3 }],
  ['layout4-bottom', { layoutType: 4 }],
  ['list1-list', { listType: 1 }],
  ['list2-autolist', { listType: 2 }],
  ['grid-small-icons', { listTypeIcon: 1 }],
  ['grid-big-icons', { listTypeIcon: 2 }],
  ['grid-two-name-lines', { layouNameLine: 1 }],
  ['grid-no-names', { layouNameLine: -1 }],
];

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const env = await launch();
  try {
    const codes = process.argv.length > 2 ? process.argv.slice(2) : Object.keys(NAMES);
    for (const code of codes) {
      const base = { jdb: dataset(code), lang: langMain(code), icon, viewport: { width: 600, height: 440 } };
      // The first start: an empty database, the hint in the item area.
      const first = await openPanel(env, { ...base, jdb: '', cfg: { getTitle: 'Tovo', panelHotKey: 'Alt+Space', notifyIcon: true } });
      await first.page.evaluate(() => document.fonts.ready);
      await first.page.screenshot({ path: path.join(OUT, `${code}-first-start-hint.png`) });
      await first.page.close();
      const settle = async (p) => {
        await p.page.waitForFunction(() => [...document.querySelectorAll('#listIcon i.load')]
          .every((e) => e.getBoundingClientRect().top > innerHeight));
        await p.page.evaluate(() => document.fonts.ready);
      };
      for (const [name, cfg] of SHOTS) {
        const p = await openPanel(env, { ...base, cfg: { getTitle: 'Tovo', ...cfg } });
        await settle(p);
        await p.page.screenshot({ path: path.join(OUT, `${code}-${name}.png`) });
        await p.page.close();
      }
      // Interaction states: tooltip, tile menu, group switched by keyboard with a selection, dialog, search.
      const p = await openPanel(env, { ...base, cfg: { getTitle: 'Tovo', tipTool: true } });
      await settle(p);
      await p.page.hover('#listIcon .list-icon-item[data-id="1001"]');
      await p.page.waitForSelector('.itemTip');
      await p.page.screenshot({ path: path.join(OUT, `${code}-tooltip.png`) });
      await p.page.mouse.move(300, 400);
      await p.page.click('#listIcon .list-icon-item[data-id="1002"]', { button: 'right' });
      await p.page.waitForSelector('.contextmenu-menu.in');
      await p.page.screenshot({ path: path.join(OUT, `${code}-tile-menu.png`) });
      await p.page.mouse.click(590, 430);
      await p.page.keyboard.press('Tab');
      await settle(p);
      await p.page.keyboard.press('ArrowRight');
      await p.page.keyboard.press('ArrowRight');
      await p.page.mouse.move(590, 430);
      await p.page.screenshot({ path: path.join(OUT, `${code}-keyboard-selection.png`) });
      await p.page.evaluate(() => Fn.menu.left.reName(1001));
      await p.page.waitForFunction(() => getComputedStyle(document.querySelector('.modal .content')).opacity === '1');
      await p.page.screenshot({ path: path.join(OUT, `${code}-rename-dialog.png`) });
      await p.page.keyboard.press('Escape');
      await p.page.waitForFunction(() => !document.querySelector('.modal'));
      await p.page.keyboard.press('c');
      await p.page.screenshot({ path: path.join(OUT, `${code}-search-layer.png`) });
      // Search results: engines, items with highlighting (pattern and pinyin), the calculator.
      const search = async (name, text) => {
        await p.page.evaluate((t) => { $('#searchInput').val(t); Fn.search.so(); }, text);
        await p.page.evaluate(() => document.fonts.ready);
        await p.page.waitForTimeout(150);
        await p.page.screenshot({ path: path.join(OUT, `${code}-${name}.png`) });
      };
      await search('search-engines', { 'zh-TW': 's 天氣', 'zh-CN': 's 天气' }[code] || 's weather');
      await search('search-items', 'e');
      await search('search-pinyin', 'yy');
      await search('search-calc', 'calc (1+2)*Math.sqrt(16)/5');
      await p.page.keyboard.press('Escape');
      // Dialogs: the item editor (with a hotkey, a remark and a priority), Run, built-in items, hotkeys.
      const dialog = async (name, open, after) => {
        await p.page.evaluate(open);
        await p.page.waitForFunction(() => [...document.querySelectorAll('.modal:not(.closing) .content')].some((c) => getComputedStyle(c).opacity === '1'));
        await p.page.waitForTimeout(200);
        if (after) await p.page.evaluate(after);
        await p.page.screenshot({ path: path.join(OUT, `${code}-${name}.png`) });
        await p.page.evaluate(() => $('.modal:not(.closing) .closeBtn').trigger($.Event('mouseup', { button: 0 })));
        await p.page.waitForFunction(() => !document.querySelector('.modal'));
      };
      await p.page.setViewportSize({ width: 600, height: 560 });
      await p.page.evaluate(() => {
        Fn.h.tabRelease($('#listTab .list-tab-item').first());
        Object.assign(JDB.data['1000'].item['1002'], { key: 'Ctrl+Alt+C', t: 'Editor <main>', pc: '1', p: '--new-window' });
        Object.assign(JDB.data['1000'].item['1006'], { key: 'Win+F5' });
      });
      await dialog('item-editor', () => Fn.menu.right.edit({ cid: '1000', id: '1002' }));
      await dialog('item-editor-lower', () => { Fn.menu.right.edit({ cid: '1000', id: '1002' }); },
        () => { $('.modal:not(.closing) button[data-icon="select"]').trigger('click'); $('.modal:not(.closing) .body').scrollTop(1000); });
      await dialog('new-item-editor', () => { Fn.menu.pick.itemArea(1002); $('.modal .content [data-id="1000"]').trigger($.Event('mouseup', { button: 0 })); });
      await dialog('run-dialog', () => { modalExecute(); });
      await dialog('builtin-items', () => { Fn.menu.top.addBuiltItems(); });
      await dialog('hotkey-overview', () => { Fn.menu.top.HotKeyView(); });
      await p.page.close();
    }
  } finally {
    await env.close();
  }
  console.log('screenshots written to ' + path.relative(process.cwd(), OUT));
}

main().catch((e) => { console.error(e); process.exit(1); });
