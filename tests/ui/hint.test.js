// The first-start hint: shown in the empty item area while the database holds no item, gone once
// one exists, back when the last one goes; its texts come from the pack and reach the page as text.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db, langMain } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const L = langMain();
const fill = (text, values) => text.replace(/\{(\w+)\}/g, (m, k) => (k in values ? String(values[k]) : m));

// The hint's headings and lines, or null when there is none.
const hint = (p) => p.page.evaluate(() => {
  const h = document.getElementById('emptyHint');
  return h ? [...h.querySelectorAll('h4, li')].map((e) => e.textContent) : null;
});

describe('first-start hint', () => {
  it('tells how to add items and how to call the panel up, in the pack\'s words', async () => {
    const p = await openPanel(env, { cfg: { panelHotKey: 'Ctrl+Alt+<b>K</b>', notifyIcon: true } });
    assert.deepEqual(await hint(p), [
      L.tips.hintAddTitle, L.tips.hintDrop, fill(L.tips.hintMenu, { item: L.menu.creatBlankItem }),
      fill(L.tips.hintRun, { run: L.menu.run }), L.tips.hintApps,
      L.tips.hintShowTitle, fill(L.tips.hintHotkey, { key: 'Ctrl+Alt+<b>K</b>' }), L.tips.hintTray,
      fill(L.tips.hintToggle, { cmd: 'tovo --toggle' }),
    ]);
    assert.equal(await p.page.$$eval('#emptyHint b', (e) => e.length), 0, 'the hotkey text is shown as text');
    // Inside the item area, which it leaves open to clicks: a right click on it opens the area's menu.
    const box = await p.page.$eval('#emptyHint', (e) => {
      const r = e.getBoundingClientRect(), a = document.getElementById('right').getBoundingClientRect();
      return { inside: r.left >= a.left && r.top >= a.top && r.right <= a.right, x: r.left + 40, y: r.top + 30 };
    });
    assert.ok(box.inside);
    await p.page.mouse.click(box.x, box.y, { button: 'right' });
    await p.page.waitForSelector('.contextmenu.contextmenu-show');
    const labels = await p.page.$$eval('.contextmenu-show li > a', (e) => e.map((x) => x.textContent));
    assert.ok(labels.includes(L.menu.creatBlankItem), JSON.stringify(labels));
    await p.page.close();
  });

  it('leaves out a hotkey that is off and a tray icon that is hidden', async () => {
    const p = await openPanel(env, { cfg: { panelHotKey: '', notifyIcon: false } });
    assert.deepEqual((await hint(p)).slice(5), [L.tips.hintShowTitle, fill(L.tips.hintToggle, { cmd: 'tovo --toggle' })]);
    // A later settings change that turns the hotkey on shows it.
    await p.page.evaluate(() => {
      window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(JSON.parse(window.__answers['loadCfg getJson']), { panelHotKey: 'Alt+Space' }));
      loadCfg();
    });
    assert.ok((await hint(p)).includes(fill(L.tips.hintHotkey, { key: 'Alt+Space' })));
    await p.page.close();
  });

  it('goes when the first item arrives, in any group, and comes back when the last one goes', async () => {
    const p = await openPanel(env, { jdb: db([{ id: 1000, name: 'A' }, { id: 1001, name: 'B', order: 1 }]) });
    assert.notEqual(await hint(p), null);
    // A drop: the host adds the item, then saves.
    await p.page.evaluate(() => { Fn.h.addIconItem({ n: 'Editor', u: '/usr/bin/editor' }, true); saveCfg(); });
    assert.equal(await hint(p), null);
    assert.equal(await p.page.$$eval('#listIcon .list-icon-item', (e) => e.length), 1);
    // Another group, still empty, shows no hint: the database has an item.
    await p.page.click('#listTab .list-tab-item[data-id="1001"]');
    await p.page.waitForFunction(() => String(cID) === '1001');
    assert.equal(await hint(p), null);
    await p.page.evaluate(() => Fn.o.delAllItems('1000'));
    assert.notEqual(await hint(p), null);
    assert.equal(await p.page.$$eval('#emptyHint', (e) => e.length), 1, 'one hint, not one per change');
    await p.page.close();
  });

  it('says so where the desktop has no tray to show the icon in', async () => {
    const p = await openPanel(env, { cfg: { panelHotKey: 'Alt+Space', notifyIcon: true }, answers: { 'cmd trayHost': false } });
    const lines = await hint(p);
    assert.ok(!lines.includes(L.tips.hintTray), JSON.stringify(lines));
    assert.ok(lines.includes(fill(L.tips.hintNoTray, { cmd: 'tovo --toggle' })), JSON.stringify(lines));
    await p.page.close();
  });

  it('never shows over a database that has items', async () => {
    const p = await openPanel(env, { jdb: db([{ id: 1000, name: 'A', items: [{ id: 1000, n: 'X', u: 'C:\\x.exe' }] }]) });
    assert.equal(await hint(p), null);
    await p.page.close();
  });
});
