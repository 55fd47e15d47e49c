// Faults a daily user met, each pinned by the journey that showed it: a tile drawn in the group
// shown instead of its own, an item with no target that could not be edited, the host's failures
// (a save, an icon rebuild) that never reached the user, and the settings page's hover delay and
// middle button.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { launch, openPanel, openSettings, db, langMain, langSet, UI } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const LANG = langMain();
const GROUPS = () => db([
  { id: 1000, name: 'Work', items: [{ id: 1000, n: 'Tool', u: '/usr/bin/tool' }, { id: 1001, n: 'Blank', u: '' }] },
  { id: 1001, name: 'Pinned', order: 1, items: [{ id: 1002, n: 'Pinned tool', u: '/usr/bin/pin' }] },
]);

const tilesShown = (p) => p.page.$$eval('#listIcon .list-icon-item', (e) => e.map((t) => t.getAttribute('data-cid') + '/' + t.querySelector('p').textContent));
const showGroup = (p, cid) => p.page.evaluate((cid) => Fn.h.tabRelease($('#listTab .list-tab-item[data-id="' + cid + '"]')), cid);
const press = (p, sel, id) => p.page.evaluate(({ sel, id }) => $(sel + ' [data-id="' + id + '"]').trigger($.Event('mouseup', { button: 0 })), { sel, id });
const alertText = (p) => p.page.$eval('.modal:not(.closing) .body', (e) => e.textContent);
const closeAlert = async (p) => {
  await p.page.evaluate(() => $('.modal:not(.closing) [data-id="1001"], .modal:not(.closing) [data-id="1000"]').first().trigger($.Event('mouseup', { button: 0 })));
  await p.page.waitForFunction(() => !document.querySelector('.modal:not(.closing)'));
};

describe('items added while another group is shown', () => {
  // A dialog opened in "Work" is still open when the panel comes back showing "Pinned" (a hide and
  // show with a pinned group selects it): what it adds belongs to "Work" and is drawn only there.
  it('built-in items and a new item go to the group the dialog was opened in', async () => {
    const p = await openPanel(env, { jdb: GROUPS() });
    const built = await p.page.evaluate(() => Fn.menu.top.addBuiltItems().id);
    const fresh = await p.page.evaluate(() => { Fn.menu.pick.itemArea(1002); const d = $('.modal').last(); return { id: d.attr('id'), rand: d.find('input[name="HotKey"]').attr('id').slice(5) }; });
    await showGroup(p, '1001');
    await p.clearCalls();
    // The new item's editor lies over the built-in items: the click reaches the tile directly.
    await p.page.evaluate((b) => $('#' + b + ' .list-icon-item[data-id="1"]').trigger($.Event('mouseup', { button: 0 })), built);
    await p.page.fill('#eTarget_' + fresh.rand, '/usr/bin/new');
    await press(p, '#' + fresh.id, 1000);

    assert.deepEqual(await tilesShown(p), ['1001/Pinned tool']);
    const doc = await p.doc();
    assert.deepEqual(Object.values(doc.data['1000'].item).map((r) => r.u), ['/usr/bin/tool', '', builtItemsTarget(1), '/usr/bin/new']);
    assert.deepEqual(Object.keys(doc.data['1001'].item), ['1002']);
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')).filter((c) => c !== 'cmd keyCapture'), ['JDB save', 'listIcon CREATE', 'JDB save']);
    // Back in "Work", both are there.
    await showGroup(p, '1000');
    assert.deepEqual((await tilesShown(p)).slice(-2), ['1000/' + LANG.builtItems.reboot, '1000/newItem']);
    await p.page.close();
  });
});
function builtItemsTarget(n) { return ['$$shutdown', '$$reboot'][n]; }

describe('editing an item without a target', () => {
  it('saves its other fields; a new item still needs a target', async () => {
    const p = await openPanel(env, { jdb: GROUPS() });
    const d = await p.page.evaluate(() => { const d = Fn.menu.right.edit({ cid: '1000', id: '1001' }); return { id: d.id, rand: d.rand }; });
    await p.page.fill('#eRemark_' + d.rand, 'still no target');
    await p.page.fill('#eKey_' + d.rand, 'Ctrl+B');
    await p.clearCalls();
    await press(p, '#' + d.id, 1000);
    await p.page.waitForFunction((id) => !document.getElementById(id) || document.getElementById(id).classList.contains('closing'), d.id);
    const rec = (await p.doc()).data['1000'].item['1001'];
    assert.deepEqual([rec.u, rec.t, rec.key], ['', 'still no target', 'Ctrl+B']);
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')).filter((c) => c !== 'cmd keyCapture'), ['cmd RegHotKeyItem', 'JDB save']);
    await p.page.close();
  });
});

describe('failures reported when the host has them', () => {
  it('a save the host could not write says so', async () => {
    const p = await openPanel(env, { jdb: GROUPS(), saveResult: false });
    await p.page.evaluate(() => Fn.o.renameTab('1000', 'Renamed'));
    assert.deepEqual(p.dialogs, [LANG.tips.saveCfgFail]);
    await p.page.close();
  });

  it('a rebuild the user asked for that fails when its work ends says so, once; other ends are silent', async () => {
    const p = await openPanel(env, { jdb: GROUPS() });
    // [what, page action, how the host's work ends, alert shown]
    const CASES = [
      ['rebuild from the tile menu fails', () => Fn.menu.pick.tile(2006, '1000', '1000'), false, true],
      ['rebuild from the tile menu works', () => Fn.menu.pick.tile(2006, '1000', '1000'), true, false],
      ['rebuild of the whole group fails (no messages)', () => Fn.menu.pick.itemArea(1004), false, false],
    ];
    for (const [what, action, written, shown] of CASES) {
      await p.page.evaluate(action);
      assert.equal(await p.page.$('.modal:not(.closing)'), null, what + ': nothing said before the work ends');
      await p.page.evaluate((w) => { Fn.o.iconCacheDone('1000', w); Fn.o.iconCacheDone('1000', w); }, written);
      if (shown) {
        assert.equal(await alertText(p), LANG.tips.reIconCacheFail, what);
        assert.equal(await p.page.$$eval('.modal:not(.closing)', (m) => m.length), 1, what);
        await closeAlert(p);
      } else {
        assert.equal(await p.page.$('.modal:not(.closing)'), null, what);
      }
    }
    // Refused at once (nothing to take an icon from): said at once.
    await p.page.evaluate(() => { window.__answers['listIcon CREATE'] = false; Fn.menu.pick.tile(2006, '1000', '1000'); });
    assert.equal(await alertText(p), LANG.tips.reIconCacheFail);
    await p.page.close();
  });
});

describe('settings page', () => {
  it('the hover delay has its switch beside it, stored under its own key', async () => {
    const p = await openSettings(env, { cfg: { disableTabHover: true, enableTabHoverDelay: true, tabHoverDelay: '300' } });
    const row = await p.page.$eval('input[name="tabHoverDelay"]', (e) => {
      const r = e.closest('.row');
      const box = r.querySelector('checkbox');
      return [box && box.getAttribute('name'), box && box.getAttribute('check'), r.classList.contains('child-1'), r.querySelector('lang').getAttribute('data-lang')];
    });
    assert.deepEqual(row, ['enableTabHoverDelay', 'true', true, 'enableTabHoverDelay']);
    await p.page.click('.list-tab-item[data-id="1003"]');
    await p.page.click('checkbox[name="enableTabHoverDelay"]');
    await p.page.click('checkbox[name="enableTabHoverDelay"]');
    assert.deepEqual(await p.saves(), [['enableTabHoverDelay', '0'], ['enableTabHoverDelay', '1']]);
    await p.page.close();
  });

  it('the middle button shows as such whether stored as its press (the default) or its release', async () => {
    // [stored mouseHotKey, option shown]
    const CASES = [[519, '520'], [520, '520'], [514, '514'], [524, '524'], [999, null]];
    for (const [stored, shown] of CASES) {
      const p = await openSettings(env, { cfg: { mouseHotKey: stored } });
      const v = await p.page.$eval('select[name="mouseHotKey"]', (s) => (s.selectedIndex < 0 ? null : s.value));
      assert.equal(v, shown, String(stored));
      await p.page.close();
    }
  });

  it('every caption and message the page uses is in each language pack', async () => {
    for (const code of ['zh-CN', 'zh-TW', 'en']) {
      const set = langSet(code);
      const p = await openSettings(env, { lang: set });
      const keys = await p.page.$$eval('lang[data-lang]', (e) => [...new Set(e.map((x) => x.getAttribute('data-lang')))]);
      // Messages the page shows only when something happens.
      const used = /LANGSET\.(\w+)|has\(LANGSET, '(\w+)'\)/g;
      const src = fs.readFileSync(path.join(UI, 'set.js'), 'utf8');
      for (let m; (m = used.exec(src));) keys.push(m[1] || m[2]);
      const missing = keys.filter((k) => !Object.prototype.hasOwnProperty.call(set, k));
      assert.deepEqual(missing, [], code);
      await p.page.close();
    }
  });
});
