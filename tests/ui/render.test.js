// What the panel page shows: layouts and list types, the theme compile, captions, outside text
// shown as text, tooltips, menus, dialogs and the update check.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db, langMain } = require('./harness');

// The texts of the pack the tests run with, placeholders filled.
const L = langMain();
const fill = (text, values) => text.replace(/\{(\w+)\}/g, (m, k) => (k in values ? String(values[k]) : m));
const themeAlert = (file, line, what) => L.tips.themeFail + fill(L.tips.themeFile, { file }) +
  (line ? fill(L.tips[what ? 'themeLineWhat' : 'themeLine'], { line, what }) : (what ? fill(L.tips.themeWhat, { what }) : ''));

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const TILES = db([
  { id: 1000, name: 'Work', items: Array.from({ length: 5 }, (_, i) => ({ id: 1000 + i, n: 'Item ' + i, u: 'C:\\t\\' + i + '.exe' })) },
  { id: 1001, name: 'Games', order: 1 }, { id: 1002, name: 'Tools', order: 2 }, { id: 1003, name: 'Web', order: 3 },
  { id: 1004, name: 'Media', order: 4 },
]);

// Re-applies the configuration in the open page with the given members.
async function applyCfg(p, members) {
  await p.page.evaluate((m) => {
    const cur = JSON.parse(window.__answers['loadCfg getJson']);
    window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(cur, m));
    loadCfg();
  }, members);
}

describe('layouts and list types', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: TILES, viewport: { width: 700, height: 500 } }); });
  after(async () => { await p.page.close(); });

  it('sets the container class of each layout and places the tab strip', async () => {
    const cases = [[0, 'type-none'], [1, ''], [2, 'type-right'], [3, 'type-top'], [4, 'type-bottom']];
    for (const [layoutType, cls] of cases) {
      await applyCfg(p, { layoutType });
      const r = await p.page.evaluate(() => {
        const m = document.getElementById('main');
        const l = document.getElementById('left').getBoundingClientRect();
        const rt = document.getElementById('right').getBoundingClientRect();
        return { cls: ['type-none', 'type-right', 'type-top', 'type-bottom'].filter((c) => m.classList.contains(c)).join(' '),
          leftShown: l.width > 0, leftOf: l.right <= rt.left, rightOf: l.left >= rt.right, above: l.bottom <= rt.top, below: l.top >= rt.bottom, lw: l.width };
      });
      assert.equal(r.cls, cls, 'layoutType ' + layoutType);
      if (layoutType === 0) assert.equal(r.leftShown, false);
      if (layoutType === 1) assert.ok(r.leftOf && r.lw === 100);
      if (layoutType === 2) assert.ok(r.rightOf);
      if (layoutType === 3) assert.ok(r.above);
      if (layoutType === 4) assert.ok(r.below);
    }
    await applyCfg(p, { layoutType: 1, layoutLeftWidth: 160 });
    assert.equal(await p.page.$eval('#left', (e) => e.getBoundingClientRect().width), 160);
    await applyCfg(p, { layoutLeftWidth: 100 });
  });

  it('gives tiles the sizes of their list type, icon size and name lines', async () => {
    // [listType, listTypeIcon, layouNameLine, width, height, picture, classes]
    const cases = [
      [0, 0, 0, 75, 73, 32, ''], [0, 1, 0, 70, 63, 22, 'type-icon-small'], [0, 2, 0, 95, 89, 48, 'type-icon-big'],
      [0, 0, -1, 60, 60, 32, 'type-name0x'], [0, 1, -1, 45, 45, 22, 'type-icon-small type-name0x'], [0, 2, -1, 80, 80, 48, 'type-icon-big type-name0x'],
      [0, 0, 1, 75, 85, 32, 'type-name2x'], [0, 1, 1, 70, 75, 22, 'type-icon-small type-name2x'], [0, 2, 1, 95, 105, 48, 'type-icon-big type-name2x'],
      [0, 0, 2, 75, 105, 32, 'type-name3x'], [0, 1, 2, 70, 95, 22, 'type-icon-small type-name3x'], [0, 2, 2, 95, 125, 48, 'type-icon-big type-name3x'],
      [1, 0, 0, null, 40, 22, 'type-list'], [1, 1, 2, null, 28, 16, 'type-list type-icon-small'], [1, 2, -1, null, 53, 35, 'type-list type-icon-big'],
      [2, 0, 0, 130, 40, 22, 'type-autolist'], [2, 1, 0, 180, 28, 16, 'type-autolist type-icon-small'], [2, 2, 1, 180, 53, 35, 'type-autolist type-icon-big'],
    ];
    for (const [listType, listTypeIcon, layouNameLine, w, h, pic, cls] of cases) {
      await applyCfg(p, { listType, listTypeIcon, layouNameLine });
      const r = await p.page.evaluate(() => {
        const t = document.querySelector('#listIcon .list-icon-item');
        const list = document.getElementById('listIcon');
        return { w: t.offsetWidth, h: t.offsetHeight, pic: t.querySelector('i').offsetWidth, listW: list.clientWidth,
          cls: ['type-list', 'type-autolist', 'type-icon-small', 'type-icon-big', 'type-name0x', 'type-name2x', 'type-name3x'].filter((c) => list.classList.contains(c)).join(' ') };
      });
      const label = `listType ${listType} icon ${listTypeIcon} lines ${layouNameLine}`;
      assert.equal(r.cls, cls, label);
      assert.equal(r.h, h, label);
      assert.equal(r.pic, pic, label);
      if (w !== null) assert.equal(r.w, w, label);
      else assert.equal(r.w, r.listW - 10, label + ' (full row)');
    }
    await applyCfg(p, { listType: 0, listTypeIcon: 0, layouNameLine: 0 });
  });

  it('clamps winOpacity to 30…100 and writes the clamped value back', async () => {
    for (const [given, opacity, stored] of [[10, '0.3', 30], [150, '1', 100], [55, '0.55', 55], ['x', '1', 100]]) {
      await applyCfg(p, { winOpacity: given });
      assert.deepEqual(await p.page.evaluate(() => [getComputedStyle(document.body).opacity, cfg.winOpacity]), [opacity, stored], String(given));
    }
  });

  it('title: caption, " - Admin" with topGroupTip and isAdmin, a final vertical tab; buttons only when on', async () => {
    await applyCfg(p, { getTitle: 'My <b>Panel</b>', isAdmin: true, topGroupTip: true, topBtnMini: false, topBtnSearch: true });
    assert.equal(await p.page.$eval('#title span', (e) => e.textContent), 'My <b>Panel</b> - Admin\u000B');
    assert.deepEqual(await p.page.$$eval('#listButton .list-button-item', (els) => els.map((e) => [e.dataset.id, getComputedStyle(e).display !== 'none'])),
      [['1004', true], ['1001', true], ['1002', false], ['1003', true]]);
    await applyCfg(p, { isAdmin: false, topBtnMini: true, topBtnSearch: 'yes' });
    assert.equal(await p.page.$eval('#title span', (e) => e.textContent), 'My <b>Panel</b>\u000B');
    assert.equal(await p.page.$eval('#listButton [data-id="1004"]', (e) => getComputedStyle(e).display), 'none');
  });

  it('" - Dev" when the debug function is bound', async () => {
    const d = await openPanel(env, { debug: true, cfg: { getTitle: 'T' } });
    assert.equal(await d.page.$eval('#title span', (e) => e.textContent), 'T - Dev\u000B');
    await d.page.close();
  });
});

describe('theme compile', () => {
  it('top layout: 3 tabs per row at 350 px, each (100% - 24px) / 3; 1 per row at 150 px', async () => {
    const p = await openPanel(env, { jdb: TILES, cfg: { layoutType: 3 }, viewport: { width: 350, height: 400 } });
    const rows = () => p.page.evaluate(() => {
      const tabs = [...document.querySelectorAll('#listTab .list-tab-item')];
      const top = tabs[0].getBoundingClientRect().top;
      return { perRow: tabs.filter((t) => t.getBoundingClientRect().top === top).length,
        w: tabs[0].getBoundingClientRect().width, listW: document.getElementById('listTab').getBoundingClientRect().width };
    });
    let r = await rows();
    assert.equal(r.perRow, 3);
    assert.ok(Math.abs(r.w - (r.listW - 24) / 3) < 0.1, JSON.stringify(r));
    await p.page.setViewportSize({ width: 150, height: 400 });
    r = await rows();
    assert.equal(r.perRow, 1);
    assert.ok(Math.abs(r.w - (r.listW - 8)) < 0.1);
    // The left layout has no rules of this kind.
    assert.match(await p.page.$eval('#themeStyle', (e) => e.textContent), /@media \(min-width: 4500px\)/);
    await applyCfg(p, { layoutType: 1 });
    assert.doesNotMatch(await p.page.$eval('#themeStyle', (e) => e.textContent), /min-width: 4500px/);
    await p.page.close();
  });

  it('a theme recolours through the variables; the configured tab width wins', async () => {
    const p = await openPanel(env, { theme: '@colorPrimary: #222;\n@layoutLeftWidth: 300px;\n' });
    const r = await p.page.evaluate(() => ['top', 'left', 'right'].map((id) => getComputedStyle(document.getElementById(id)).backgroundColor)
      .concat([document.getElementById('left').getBoundingClientRect().width]));
    assert.deepEqual(r, ['rgb(34, 34, 34)', 'rgb(34, 34, 34)', 'rgb(255, 255, 255)', 100]);
    await p.page.close();
  });

  it('the default style is the built sheet (no Less loaded) and matches a compile of the page files', async () => {
    const look = (p) => p.page.evaluate(() => ({
      less: typeof window.less,
      left: document.getElementById('left').getBoundingClientRect().width,
      colours: ['top', 'left', 'right', 'listTab'].map((id) => getComputedStyle(document.getElementById(id)).backgroundColor),
    }));
    const builtSheet = await openPanel(env, { cfg: { layoutLeftWidth: 180 } });
    // A developer (Debug bound) gets the page files compiled at run time.
    const compiled = await openPanel(env, { cfg: { layoutLeftWidth: 180 }, debug: true });
    const a = await look(builtSheet), b = await look(compiled);
    assert.equal(a.less, 'undefined');
    assert.equal(b.less, 'object');
    assert.equal(a.left, 180);
    assert.deepEqual(a, { ...b, less: 'undefined' });
    await builtSheet.page.close();
    await compiled.page.close();
  });

  it('the default style draws with the font families the host says the system has; anything else than a family list is ignored', async () => {
    // Quotes aside: the engine writes some names with them and some without.
    const family = (p) => p.page.evaluate(() => getComputedStyle(document.body).fontFamily.replace(/["']/g, ''));
    const whole = 'Microsoft YaHei, 微软雅黑, PingFang SC, Arial, sans-serif';
    const cases = [
      [undefined, whole],
      ["'Arial', sans-serif", 'Arial, sans-serif'],
      ['sans-serif; } body { color: red', whole],
    ];
    for (const [answer, expected] of cases) {
      const p = await openPanel(env, { answers: { 'loadCfg fontFamily': answer } });
      assert.equal(await family(p), expected, String(answer));
      assert.notEqual(await p.page.evaluate(() => getComputedStyle(document.body).color), 'rgb(255, 0, 0)');
      await p.page.close();
    }
  });

  it('a theme is compiled once and kept: the next start with the same theme skips Less', async () => {
    const theme = '@colorPrimary: #123456;\n';
    const colour = (p) => p.page.evaluate(() => [typeof window.less, getComputedStyle(document.getElementById('top')).backgroundColor]);
    const first = await openPanel(env, { theme });
    assert.deepEqual(await colour(first), ['object', 'rgb(18, 52, 86)']);
    const again = await openPanel(env, { theme });
    assert.deepEqual(await colour(again), ['undefined', 'rgb(18, 52, 86)']);
    const other = await openPanel(env, { theme: '@colorPrimary: #654321;\n' });
    assert.deepEqual(await colour(other), ['object', 'rgb(101, 67, 33)']);
    for (const p of [first, again, other]) await p.page.close();
  });

  it('a theme that does not compile alerts, naming the file and line, and leaves the page hidden', async () => {
    const p = await openPanel(env, { theme: '.x { color: @undefinedVariable; ', cfg: { theme: 'broken.less' }, noWait: true });
    await p.page.waitForFunction(() => window.Fn && window.cID !== -1);
    // A theme is compiled once Less has loaded, after the start.
    for (let i = 0; i < 100 && !p.dialogs.length; i++) await p.page.waitForTimeout(50);
    assert.equal(p.dialogs.length, 1);
    const line = Number((/\d+/.exec(p.dialogs[0].slice(themeAlert('broken.less').length)) || [])[0]);
    assert.equal(p.dialogs[0], themeAlert('broken.less', line));
    assert.equal(await p.page.evaluate(() => getComputedStyle(document.body).visibility), 'hidden');
    await p.page.close();
  });
});

describe('a theme is style only', () => {
  const BUILT_TOP = 'rgb(230, 230, 230)';
  const look = (p) => p.page.evaluate(() => ({
    visible: getComputedStyle(document.body).visibility,
    top: getComputedStyle(document.getElementById('top')).backgroundColor,
    less: typeof window.less,
  }));
  const waitDialog = async (p) => {
    for (let i = 0; i < 100 && !p.dialogs.length; i++) await p.page.waitForTimeout(50);
  };
  // Every address the page asked for, other than its own.
  const foreign = (p) => p.requests.filter((u) => !/^file:(\/\/\/tova:|\/\/\/images\/|\/\/\/cache\/icon\/)/i.test(u));

  it('script, plugins and outside addresses are refused before Less runs: built-in look, the alert names the line', async () => {
    const cases = [
      ['@plugin "http://127.0.0.1:9/p.js";', 1, '@plugin'],
      ['@colorPrimary: #222;\n@import url(http://127.0.0.1:9/x.less);', 2, '@import'],
      ['@colorPrimary: #222;\n@import (css) "//127.0.0.1:9/x.css";', 2, '@import'],
      ['.a {\n  background: url("http://127.0.0.1:9/i.png");\n}', 2, 'url'],
      ['.a { cursor: url(file://host/share/c.cur), auto; }', 1, 'url'],
      ['@c: `1 + 1`;', 1, '`'],
      ['.a { background: \\75 rl(http://127.0.0.1:9/i.png); }', 1, 'url'],
      ['@u: "http://127.0.0.1:9/i.png";\n\n.a { background: url(@u); }', 3, 'url'],
      ['.a { background: data-uri("http://127.0.0.1:9/i.png"); }', 1, 'data-uri'],
      ['.a { background: image-set("http://127.0.0.1:9/i.png" 1x); }', 1, 'image-set'],
      ['.a { background: url(tova:bridge/sendMessage); }', 1, 'url'],
    ];
    for (const [theme, line, what] of cases) {
      const p = await openPanel(env, { theme, cfg: { theme: 'evil.less' } });
      await waitDialog(p);
      assert.deepEqual(p.dialogs, [themeAlert('evil.less', line, what)], theme);
      assert.deepEqual(await look(p), { visible: 'visible', top: BUILT_TOP, less: 'undefined' }, theme);
      assert.deepEqual(foreign(p), [], theme);
      await p.page.close();
    }
  });

  it('an address put together by Less is caught in the compiled style', async () => {
    const p = await openPanel(env, { theme: '@colorPrimary: #222;\n@r: "r";\n.a { background: ~"u@{r}l(http://127.0.0.1:9/i.png)"; }', cfg: { theme: 'evil.less' } });
    await waitDialog(p);
    assert.deepEqual(p.dialogs, [themeAlert('evil.less', 0, 'url(http://127.0.0.1:9/i.png)')]);
    assert.deepEqual(await look(p), { visible: 'visible', top: BUILT_TOP, less: 'object' });
    assert.deepEqual(foreign(p), []);
    // Nothing of it was kept for the next start.
    assert.doesNotMatch(String(await p.page.evaluate(() => window.localStorage.getItem('tovo.style'))), /127\.0\.0\.1/);
    await p.page.close();
  });

  it('the program\'s own addresses and plain Less still work', async () => {
    const theme = '@import "file:tova:ui/main.less";\n@import (css) url("file:tova:ui/main.css");\n@w: 10px;\n@colorPrimary: #222;\n' +
      '.title { background-image: url("file:/images/layout/logo.png"); padding-left: @w / 2; }\n';
    const p = await openPanel(env, { theme, cfg: { theme: 'mine.less' } });
    assert.deepEqual(p.dialogs, []);
    assert.deepEqual(await look(p), { visible: 'visible', top: 'rgb(34, 34, 34)', less: 'object' });
    assert.equal(await p.page.$eval('#title', (e) => getComputedStyle(e).paddingLeft), '5px');
    // Past the text check, Less itself still loads no plugin and no file but the program's own,
    // and an imported file is read like the theme.
    const errors = await p.page.evaluate(() => {
      const fetch = (url) => (/evil/.test(url) ? '@plugin "http://127.0.0.1:9/p.js";' : Fn.c.fetchText(url));
      return ['@plugin "http://127.0.0.1:9/p.js";', '@import "http://127.0.0.1:9/x.less";', '@import "file:tova:skin/evil.less";']
        .map((src) => { let r = null; less.render(src, Fn.theme.lessOptions(fetch), (e, out) => { r = e ? 'error' : out.css; }); return r; });
    });
    assert.deepEqual(errors, ['error', 'error', 'error']);
    assert.deepEqual(foreign(p), []);
    await p.page.close();
  });
});

describe('content security policy', () => {
  it('both pages work under it; markup that slips in loads nothing from outside and runs no inline script', async () => {
    const { openSettings } = require('./harness');
    const panel = await openPanel(env, { jdb: TILES, theme: '@colorPrimary: #222;\n' });
    const settings = await openSettings(env);
    // The panel's libraries, a compiled theme and a search pattern matched in a worker.
    await panel.page.evaluate(() => { Fn.menu.top.searchShow(); $('#searchInput').val('It.m+'); Fn.search.so(); return Fn.search.flush(); });
    assert.ok(await panel.page.$$eval('#listIconSearch .list-icon-item', (l) => l.length) > 0);
    for (const p of [panel, settings]) {
      assert.deepEqual(p.messages.filter((m) => /Content Security Policy/i.test(m)), []);
      await p.page.evaluate(() => {
        window.__violations = 0;
        document.addEventListener('securitypolicyviolation', () => { window.__violations++; });
        document.body.insertAdjacentHTML('beforeend', '<img src="http://127.0.0.1:9/i.png"><img src="x" onerror="window.__ran = 1">' +
          '<div style="background: url(http://127.0.0.1:9/b.png); width: 5px; height: 5px"></div>');
        try { fetch('http://127.0.0.1:9/f'); } catch (e) { /* refused */ }
      });
      await p.page.waitForTimeout(300);
      const r = await p.page.evaluate(() => [window.__violations > 0, window.__ran]);
      assert.deepEqual(r, [true, undefined]);
      // Each outside address was stopped by the policy, none reached the (test's) network.
      const outside = p.requests.filter((u) => /127\.0\.0\.1/.test(u));
      assert.ok(outside.length >= 2, outside.join());
      for (const u of outside.filter((x) => !x.startsWith('csp '))) assert.ok(outside.includes('csp ' + u), u);
      await p.page.close();
    }
  });
});

describe('outside text is shown as text', () => {
  const NASTY = [
    '<script>window.__pwned = 1</script>',
    '"><img src=x onerror="window.__pwned=2">',
    "it's & \"quoted\" \\ back\\slash",
    'two\nlines',
  ];

  it('names, captions and icon sources cannot inject markup or style', async () => {
    const p = await openPanel(env, {
      cfg: { tipTool: true, getTitle: '<img src=x onerror="window.__pwned=3">' },
      jdb: db([{ id: 1000, name: NASTY[0], items: NASTY.map((n, i) => ({ id: 1000 + i, n, u: 'C:\\' + n, t: n, ico: "x'); background: red; --a: url('" })) },
        { id: 1001, name: NASTY[1], order: 1 }]),
    });
    assert.deepEqual(await p.page.$$eval('#listTab .list-tab-item', (e) => e.map((x) => x.textContent)), [NASTY[0], NASTY[1]]);
    assert.deepEqual(await p.page.$$eval('#listIcon .list-icon-item p', (e) => e.map((x) => x.textContent)), NASTY);
    await p.page.waitForFunction(() => document.querySelectorAll('#listIcon i.load').length === 0);
    const pics = await p.page.$$eval('#listIcon i', (e) => e.map((x) => [x.style.length, x.style.backgroundImage]));
    for (const [props, bg] of pics) {
      assert.equal(props, 1, 'one style property: ' + bg);
      assert.match(bg, /^url\("file:\/cache\/icon\/.*\/"\)$/);
    }
    // The tooltip shows the same texts literally.
    await p.page.hover('#listIcon .list-icon-item[data-id="1001"]');
    await p.page.waitForSelector('.itemTip');
    assert.equal(await p.page.$eval('.itemTip div', (e) => e.textContent), NASTY[1]);
    assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
    assert.equal(await p.page.$$eval('img', (e) => e.length), 0);
    assert.deepEqual(p.page.errors || [], []);
    await p.page.close();
  });
});

describe('language pack', () => {
  it('captions come from LANG; a broken pack alerts and keeps the previous one; an empty answer keeps it', async () => {
    const lang = langMain();
    const p = await openPanel(env, { jdb: TILES, cfg: { topBtnMenu: true } });
    assert.equal(await p.page.$eval('#searchInput', (e) => e.placeholder), lang.tips.search);
    assert.equal(await p.page.evaluate(() => builtItems.find((b) => b.l === 'calc').n), lang.builtItems.calc);
    await p.page.click('#listButton [data-id="1001"]');
    await p.page.waitForSelector('.contextmenu.contextmenu-show');
    const labels = await p.page.$$eval('.contextmenu-show li > a', (e) => e.map((x) => x.textContent));
    assert.deepEqual(labels, ['run', 'importApps', 'viewHotKeys', 'restore', 'toShortPath', 'toLongPath', 'set', 'exit'].map((k) => lang.menu[k]));
    await p.page.evaluate(() => { window.__answers['LANG get'] = '{"menu": '; loadCfg(); });
    assert.equal(p.dialogs.length, 1);
    assert.match(p.dialogs[0], /^错误：LANG加载异常\n\nSyntaxError:/);
    await p.page.evaluate(() => { window.__answers['LANG get'] = ''; loadCfg(); });
    assert.equal(await p.page.evaluate(() => LANG.tips.search), lang.tips.search);
    // A new pack replaces every caption on the next loadCfg.
    await p.page.evaluate((l) => { window.__answers['LANG get'] = JSON.stringify(l); loadCfg(); }, langMain('zh-TW'));
    assert.equal(await p.page.$eval('#searchInput', (e) => e.placeholder), langMain('zh-TW').tips.search);
    await p.page.close();
  });
});

describe('tooltip', () => {
  let p;
  before(async () => {
    p = await openPanel(env, {
      viewport: { width: 420, height: 300 },
      cfg: { tipTool: true },
      jdb: db([{ id: 1000, name: 'G', items: [
        { id: 1000, n: 'Web', u: 'URL:https://example.org/a', p: '--x', key: 'Ctrl+Alt+W', pc: '2', t: 'first\nsecond' },
        { id: 1001, n: 'Off', u: '$$shutdown', pc: 0, t: '' },
        { id: 1002, n: 'Plain', u: 'C:\\p.exe', pc: 9 },
      ] }]),
    });
  });
  after(async () => { await p.page.close(); });

  const tipFor = async (id) => {
    await p.page.mouse.move(1, 1);
    await p.page.waitForFunction(() => !document.querySelector('.itemTip'));
    await p.page.hover(`#listIcon .list-icon-item[data-id="${id}"]`);
    await p.page.waitForSelector('.itemTip');
    return p.page.$$eval('.itemTip > div', (e) => e.map((x) => x.innerHTML));
  };

  it('lists name, target, parameters, hotkey, priority and remark in that order', async () => {
    const tip = (key, values) => fill(L.tipTool[key], values);
    assert.deepEqual(await tipFor(1000), ['Web', 'https://example.org/a', tip('startupParameter', { p: '--x' }), tip('hotKeys', { key: 'Ctrl+Alt+W' }),
      tip('processPriority', { level: L.tipTool.pp2 }), 'first<br>second']);
    // System commands have no priority line; empty parameters, keys and remarks are left out.
    assert.deepEqual(await tipFor(1001), ['Off', '$$shutdown']);
    // An unknown priority code has no caption.
    assert.deepEqual(await tipFor(1002), ['Plain', 'C:\\p.exe', tip('processPriority', { level: '' })]);
    await p.page.mouse.move(1, 1);
    await p.page.waitForFunction(() => !document.querySelector('.itemTip'));
  });

  it('each line only when its switch is on; off entirely with tipTool false', async () => {
    await applyCfg(p, { tipToolPath: false, tipToolKey: false, tipToolPriority: false });
    assert.deepEqual(await tipFor(1000), ['Web', fill(L.tipTool.startupParameter, { p: '--x' }), 'first<br>second']);
    await applyCfg(p, { tipTool: false });
    await p.page.mouse.move(1, 1);
    await p.page.hover('#listIcon .list-icon-item[data-id="1000"]');
    await p.page.waitForTimeout(800);
    assert.equal(await p.page.$('.itemTip'), null);
    await applyCfg(p, { tipTool: true, tipToolPath: true, tipToolKey: true, tipToolPriority: true });
  });

  it('placement: below the tile, flipped at the right and bottom edges', async () => {
    const r = await p.page.evaluate(() => {
      const tile = { left: 300, right: 375, top: 100, bottom: 173 };
      return [
        Fn.tip.place(tile, 100, 50, 420, 300), // fits
        Fn.tip.place(tile, 200, 50, 420, 300), // right edge crossed: align right edges
        Fn.tip.place({ left: 10, right: 85, top: 100, bottom: 173 }, 500, 50, 420, 300), // too wide both ways
        Fn.tip.place({ left: 10, right: 85, top: 200, bottom: 273 }, 100, 50, 420, 300), // bottom crossed: above
        Fn.tip.place({ left: 10, right: 85, top: 20, bottom: 93 }, 100, 250, 420, 300), // too tall both ways
      ];
    });
    assert.deepEqual(r, [{ left: 300, top: 173 }, { left: 175, top: 173 }, { left: 0, top: 173 }, { left: 10, top: 150 }, { left: 10, top: 50 }]);
    // A real tooltip near the bottom right corner stays inside the page.
    await p.page.evaluate(() => { for (let i = 0; i < 12; i++) Fn.h.addIconItem({ n: 'More ' + i, u: 'C:\\m' + i, t: 'remark ' + 'x'.repeat(60) }, true); });
    await p.page.mouse.move(1, 1);
    await p.page.hover('#listIcon .list-icon-item:last-child');
    await p.page.waitForSelector('.itemTip');
    const box = await p.page.$eval('.itemTip', (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; });
    assert.ok(box[0] >= 0 && box[1] >= 0 && box[2] <= 420 && box[3] <= 300, JSON.stringify(box));
  });
});

describe('menus and dialogs', () => {
  it('context menus open at the mouse and move inside the page', async () => {
    const p = await openPanel(env, { jdb: TILES, viewport: { width: 400, height: 300 } });
    const r = await p.page.evaluate(() => [
      Fn.menu.placeAt(50, 60, 120, 100, 400, 300),
      Fn.menu.placeAt(350, 250, 120, 100, 400, 300),
      Fn.menu.placeAt(100, 80, 120, 100, 400, 130),
      Fn.menu.placeBelow({ right: 390, bottom: 31 }, 150),
      Fn.menu.placeBelow({ right: 100, bottom: 31 }, 150),
    ]);
    assert.deepEqual(r, [{ x: 50, y: 60 }, { x: 228, y: 148 }, { x: 100, y: 0 }, { x: 240, y: 31 }, { x: 5, y: 31 }]);
    // The item-area menu opened near the bottom right corner moves left and up into the page.
    await p.page.mouse.click(390, 290, { button: 'right' });
    await p.page.waitForSelector('.contextmenu.contextmenu-show');
    const m = await p.page.$eval('.contextmenu .dropdown-menu', (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; });
    assert.ok(m[2] <= 390 - 2 && m[3] <= 290 - 2 && m[0] >= 0 && m[1] >= 0, JSON.stringify(m));
    assert.equal(await p.page.$$eval('.contextmenu-show li > a', (e) => e.length), 5);
    await p.page.mouse.click(5, 5);
    await p.page.waitForFunction(() => !document.querySelector('.contextmenu.contextmenu-show'));
    // A tile keeps its mark while its menu is open.
    await p.page.click('#listIcon .list-icon-item[data-id="1004"]', { button: 'right' });
    await p.page.waitForSelector('.contextmenu.contextmenu-show');
    assert.equal(await p.page.$eval('#listIcon .list-icon-item[data-id="1004"]', (e) => e.classList.contains('hover')), true);
    await p.page.mouse.click(5, 5);
    await p.page.waitForFunction(() => !document.querySelector('.contextmenu.contextmenu-show'));
    assert.equal(await p.page.$eval('#listIcon .list-icon-item[data-id="1004"]', (e) => e.classList.contains('hover')), false);
    // The top menu opens below its button, right edges aligned.
    await p.page.click('#listButton [data-id="1001"]');
    await p.page.waitForSelector('.contextmenu.contextmenu-show');
    const [btn, menu] = await p.page.evaluate(() => [document.querySelector('#listButton [data-id="1001"]'), document.querySelector('.contextmenu .dropdown-menu')]
      .map((e) => { const b = e.getBoundingClientRect(); return { right: Math.round(b.right), top: Math.round(b.top), bottom: Math.round(b.bottom) }; }));
    assert.equal(menu.right, btn.right);
    assert.equal(menu.top, btn.bottom);
    await p.page.close();
  });

  it('dialog component: tokens, ids, buttons, Enter, Esc and the dimmed layer', async () => {
    const p = await openPanel(env, { jdb: TILES });
    const open = (extra) => p.page.evaluate((extra) => {
      window.__log = [];
      const d = modal(Object.assign({
        type: 'input', title: 'T {RAND}', html: '<input type="text" id="f_{rand}">',
        show: (r) => window.__log.push('show ' + r), shown: (r) => window.__log.push('shown ' + r),
        hide: (r) => window.__log.push('hide ' + r), btnc: (b, r) => window.__log.push('btn ' + b + ' ' + r),
      }, extra || {}));
      return d;
    }, extra);
    let d = await open();
    assert.equal(d.id, 'modalIndex_0');
    assert.equal(await p.page.$eval('.modal .header .text', (e) => e.textContent), 'T ' + d.rand);
    assert.ok(await p.page.$('#f_' + d.rand));
    assert.deepEqual(await p.page.$$eval('.modal [data-id]', (e) => e.map((x) => [x.dataset.id, x.textContent])), [['1002', '×'], ['1000', L.btn.ok], ['1001', L.btn.cancel]]);
    await p.page.waitForFunction(() => window.__log.length === 2);
    // Keys of the panel are off while a dialog is open.
    await p.clearCalls();
    await p.page.keyboard.press('Tab');
    await p.page.focus('#f_' + d.rand);
    await p.page.keyboard.press('Enter');
    await p.page.waitForFunction(() => !document.querySelector('.modal'));
    assert.deepEqual(await p.page.evaluate(() => window.__log), ['show ' + d.rand, 'shown ' + d.rand, 'hide ' + d.rand, 'btn 1000 ' + d.rand]);
    assert.deepEqual(await p.edits(), []);
    assert.equal(await p.page.evaluate(() => cID), '1000');

    d = await open();
    await p.page.waitForFunction(() => window.__log.length === 2);
    await p.page.keyboard.press('Escape');
    await p.page.waitForFunction(() => !document.querySelector('.modal'));
    assert.deepEqual(await p.page.evaluate(() => window.__log.slice(2)), ['hide ' + d.rand]);
    assert.deepEqual(await p.edits(), [], 'Esc in a dialog does not hide the panel');

    d = await open();
    await p.page.waitForFunction(() => window.__log.length === 2);
    await p.page.mouse.click(8, 8);
    await p.page.waitForFunction(() => !document.querySelector('.modal'));
    assert.deepEqual(await p.page.evaluate(() => window.__log.slice(2)), ['hide ' + d.rand]);

    d = await open({ hideBtn: true, type: 'edit' });
    assert.equal(await p.page.$$eval('.modal .footer', (e) => e.length), 0);
    assert.equal(await p.page.$eval('.modal .body', (e) => e.classList.contains('heightFull')), true);
    assert.deepEqual(await p.page.$eval('.modal .content', (e) => [e.offsetWidth, e.offsetHeight]), [390, 392]);
    await p.page.click('.modal .closeBtn');
    await p.page.waitForFunction(() => !document.querySelector('.modal'));
    assert.deepEqual(await p.page.evaluate(() => window.__log.slice(-1)), ['btn 1002 ' + d.rand]);
    await p.page.close();
  });

  it('rename through the dialog; confirmations insert names as text', async () => {
    const p = await openPanel(env, { jdb: db([{ id: 1000, name: '<i>A</i>', items: [{ id: 1000, n: '<b>x</b>', u: 'C:\\x' }] }, { id: 1001, name: 'B', order: 1 }]),
      cfg: { dblclickReName: true } });
    await p.clearCalls();
    await p.page.dblclick('#listTab .list-tab-item[data-id="1001"]');
    await p.page.waitForSelector('.modal input');
    assert.equal(await p.page.$eval('.modal input', (e) => e.value), 'B');
    await p.page.waitForFunction(() => document.activeElement && document.activeElement.matches('.modal input'));
    await p.page.keyboard.type('Renamed');
    await p.page.keyboard.press('Enter');
    await p.page.waitForFunction(() => !document.querySelector('.modal'));
    assert.equal((await p.doc()).data['1001'].name, 'Renamed');
    assert.equal(await p.page.$eval('#listTab .list-tab-item[data-id="1001"]', (e) => e.textContent), 'Renamed');
    await p.page.evaluate(() => Fn.menu.right.delItem(1000, 1000));
    await p.page.waitForSelector('.modal .body');
    assert.equal(await p.page.$eval('.modal .body', (e) => e.textContent), fill(L.tips.delItem, { name: '<b>x</b>' }));
    await p.page.waitForFunction(() => getComputedStyle(document.querySelector('.modal .content')).opacity === '1');
    await p.page.click('.modal [data-id="1000"]');
    await p.page.waitForFunction(() => !document.querySelector('.modal'));
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')), ['JDB save', 'listIcon DEL', 'JDB save', 'cmd RegHotKeyItem']);
    await p.page.close();
  });
});

describe('update check', () => {
  // The record comes over the web from the project's address: the page's policy lets exactly that
  // request through, and the engine fetches it (answered here as the web would).
  const RECORD = 'https://example.com/tovo/releases/latest.json';
  const check = async (record, answers = {}) => {
    const body = typeof record === 'string' ? record : JSON.stringify(record);
    const p = await openPanel(env, { answers: { 'loadCfg newVersionCheck': true, 'loadCfg isAllowUpdates': true, ...answers }, web: { [RECORD]: body } });
    await p.clearCalls();
    await p.page.evaluate(() => Fn.update.check());
    return p;
  };
  const good = { id: 7, draft: false, prerelease: false, tag_name: '1.3.0', published_at: '2026-05-04T03:02:01Z', body: '<img src=x onerror="window.__pwned=1">\n& notes' };

  it('fetches the project\'s release record when due, and nothing else outside the program', async () => {
    const p = await check(good);
    await p.page.waitForSelector('.modal textarea');
    assert.equal(p.outside.length, 1);
    assert.ok(p.outside[0].startsWith(RECORD + '?'), p.outside[0]);
    // OK leads to the download page.
    await p.page.evaluate(() => $('.modal [data-id="1000"]').trigger($.Event('mouseup', { button: 0 })));
    assert.deepEqual((await p.calls()).filter((c) => c[0] === 'cmd'), [['cmd', 'open', 'https://example.com/tovo/releases']]);
    // Not due, switched off, or a page that only starts: nothing leaves the program.
    for (const answers of [{ 'loadCfg isAllowUpdates': false }, { 'loadCfg newVersionCheck': false }]) {
      const q = await check(good, answers);
      await q.page.waitForTimeout(100);
      assert.deepEqual(q.outside, [], JSON.stringify(answers));
      await q.page.close();
    }
    const started = await openPanel(env, { jdb: TILES });
    assert.deepEqual(started.outside, []);
    await started.page.close();
    await p.page.close();
  });

  it('shows a newer release with its texts as text', async () => {
    const p = await check(good);
    await p.page.waitForSelector('.modal textarea');
    const vals = await p.page.$$eval('.modal input, .modal textarea', (e) => e.map((x) => x.value));
    assert.equal(vals[0], '1.3.0');
    assert.match(vals[1], /^2026-05-0[34] \d\d:02:01$/);
    assert.equal(vals[2], good.body);
    assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual((await p.calls()).map((c) => c.slice(0, 2).join(' ')), ['loadCfg newVersionCheck', 'loadCfg isAllowUpdates', 'loadCfg getVersion']);
    await p.page.close();
  });

  it('ignores records of the wrong shape, drafts, pre-releases, older tags and a closed gate', async () => {
    const cases = [
      ['[1,2]'], ['not json'], [{ ...good, id: undefined }], [{ ...good, draft: true }], [{ ...good, prerelease: true }],
      [{ ...good, tag_name: '1.2.2' }], [{ ...good, tag_name: 130 }], [good, { 'loadCfg isAllowUpdates': false }],
    ];
    for (const [record, answers] of cases) {
      const p = await check(record, answers);
      await p.page.waitForFunction(() => !$.active);
      await p.page.waitForTimeout(50);
      assert.equal(await p.page.$('.modal'), null, JSON.stringify(record));
      await p.page.close();
    }
  });
});
