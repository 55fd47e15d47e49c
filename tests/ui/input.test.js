// Mouse, wheel and keyboard on the panel page: selection movement, tab switching, running items,
// the search layer keys, and drag-sorting of tabs and tiles.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const seven = (id0 = 1000) => Array.from({ length: 7 }, (_, i) => ({ id: id0 + i, n: 'T' + i, u: 'C:\\t' + i + '.exe' }));
const JDB3 = db([
  { id: 1000, name: 'One', items: seven() },
  { id: 1001, name: 'Two', order: 1, items: [{ id: 1010, n: 'A', u: 'C:\\a.exe' }, { id: 1011, n: 'B', u: 'C:\\b.exe' }] },
  { id: 1002, name: 'Three', order: 2 },
]);

const marked = (p) => p.page.evaluate(() => [...document.querySelectorAll('#listIcon .list-icon-item')].findIndex((e) => e.classList.contains('hover')));
const active = (p) => p.page.$eval('#listTab .list-tab-item.active', (e) => e.textContent);
const runs = async (p) => (await p.edits()).filter((c) => c[1] === 'RUN').map((c) => c[2] + ' ' + c[3]);

describe('keyboard', () => {
  let p;
  // 384 px wide: the tile area holds exactly three 75 px tiles per row.
  before(async () => { p = await openPanel(env, { jdb: JDB3, viewport: { width: 384, height: 400 } }); });
  after(async () => { await p.page.close(); });

  it('moves in a grid of 3 per row with 7 tiles: rows without wrap, steps with wrap', async () => {
    assert.equal(await p.page.evaluate(() => Math.floor($('#listIcon').width() / $('#listIcon .list-icon-item').outerWidth(true))), 3);
    // [key, expected index afterwards]
    const steps = [
      ['ArrowDown', 0], ['ArrowRight', 1], ['ArrowRight', 2], ['ArrowRight', 3], ['ArrowDown', 6], ['ArrowDown', 6],
      ['ArrowUp', 3], ['ArrowRight', 4], ['ArrowRight', 5], ['ArrowDown', 5], ['ArrowUp', 2], ['ArrowUp', 2],
      ['ArrowLeft', 1], ['ArrowLeft', 0], ['ArrowLeft', 6], ['ArrowRight', 0],
    ];
    for (const [key, want] of steps) {
      await p.page.keyboard.press(key);
      assert.equal(await marked(p), want, key + ' → ' + want);
    }
    await p.clearCalls();
    await p.page.keyboard.press('Enter');
    assert.deepEqual(await runs(p), ['null C:\\t0.exe']);
  });

  it('with nothing marked Up marks the last tile; in the list layout Up and Down step with wrap', async () => {
    await p.page.evaluate(() => Fn.h.loadIconList());
    await p.page.keyboard.press('ArrowUp');
    assert.equal(await marked(p), 6);
    await p.page.evaluate(() => { window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(JSON.parse(window.__answers['loadCfg getJson']), { listType: 1 })); loadCfg(); });
    await p.page.keyboard.press('ArrowDown');
    assert.equal(await marked(p), 0);
    await p.page.keyboard.press('ArrowUp');
    assert.equal(await marked(p), 6);
    await p.page.keyboard.press('ArrowUp');
    assert.equal(await marked(p), 5);
    await p.page.evaluate(() => { window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(JSON.parse(window.__answers['loadCfg getJson']), { listType: 0 })); loadCfg(); });
  });

  it('Tab and Shift+Tab switch groups with wrap and rebuild the list; nothing happens in an empty list', async () => {
    assert.equal(await active(p), 'One');
    await p.page.keyboard.press('Tab');
    assert.equal(await active(p), 'Two');
    assert.equal(await p.page.evaluate(() => cID), '1001');
    assert.deepEqual(await p.page.$$eval('#listIcon .list-icon-item p', (e) => e.map((x) => x.textContent)), ['A', 'B']);
    await p.page.keyboard.press('Tab');
    await p.page.keyboard.press('ArrowRight');
    assert.equal(await marked(p), -1);
    await p.page.keyboard.press('Tab');
    assert.equal(await active(p), 'One', 'Tab on the last tab selects the first');
    await p.page.keyboard.press('Shift+Tab');
    assert.equal(await active(p), 'Three', 'Shift+Tab on the first selects the last');
    await p.page.keyboard.press('Shift+Tab');
    assert.equal(await active(p), 'Two');
  });

  it('Esc closes the search layer first, then hides the panel; a typed letter opens the layer', async () => {
    await p.clearCalls();
    await p.page.keyboard.press('k');
    assert.equal(await p.page.$eval('#search', (e) => e.classList.contains('show')), true);
    assert.equal(await p.page.$eval('#searchInput', (e) => e.value), 'k');
    // Panel keys are off while the layer is open.
    await p.page.keyboard.press('Tab');
    assert.equal(await active(p), 'Two');
    await p.page.keyboard.press('Escape');
    assert.deepEqual(await p.page.evaluate(() => [$('#search').hasClass('show'), $('#searchInput').val()]), [false, '']);
    assert.deepEqual(await p.edits(), []);
    await p.page.keyboard.press('Escape');
    assert.deepEqual((await p.edits()).map((c) => c.join(' ')), ['button 1002']);
    // Ctrl+letter does not open it.
    await p.page.keyboard.press('Control+k');
    assert.equal(await p.page.$eval('#search', (e) => e.classList.contains('show')), false);
  });

  it('the selection follows into view when the list scrolls', async () => {
    await p.page.evaluate(() => { for (let i = 0; i < 60; i++) Fn.h.addIconItem({ n: 'S' + i, u: 'C:\\s' + i }, true); });
    await p.page.keyboard.press('ArrowLeft');
    const r = await p.page.evaluate(() => {
      const box = document.getElementById('right').getBoundingClientRect();
      const el = document.querySelector('#listIcon .list-icon-item.hover').getBoundingClientRect();
      return [el.bottom <= box.bottom + 0.5, document.getElementById('right').scrollTop > 0];
    });
    assert.deepEqual(r, [true, true]);
    await p.page.keyboard.press('ArrowRight');
    assert.equal(await marked(p), 0);
    assert.equal(await p.page.evaluate(() => document.querySelector('#listIcon .list-icon-item.hover').getBoundingClientRect().top -
      document.getElementById('right').getBoundingClientRect().top), 0, 'the first tile is brought to the top edge');
  });
});

describe('mouse', () => {
  it('runs on click, on double click when disableDoubleClickRun, and with noHide on middle click', async () => {
    const p = await openPanel(env, { jdb: JDB3 });
    await p.clearCalls();
    await p.page.click('#listIcon .list-icon-item[data-id="1001"]');
    await p.page.click('#listIcon .list-icon-item[data-id="1002"]', { button: 'middle' });
    assert.deepEqual(await runs(p), ['null C:\\t1.exe', 'null|noHide C:\\t2.exe']);
    await p.page.evaluate(() => { window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(JSON.parse(window.__answers['loadCfg getJson']), { disableDoubleClickRun: true })); loadCfg(); });
    await p.clearCalls();
    await p.page.click('#listIcon .list-icon-item[data-id="1003"]');
    assert.deepEqual(await runs(p), []);
    await p.page.dblclick('#listIcon .list-icon-item[data-id="1003"]');
    assert.deepEqual(await runs(p), ['null C:\\t3.exe']);
    // Middle click on a tab runs the whole group (mouseMiddleRunAll).
    await p.clearCalls();
    await p.page.click('#listTab .list-tab-item[data-id="1001"]', { button: 'middle' });
    assert.deepEqual(await runs(p), ['null|noHide C:\\a.exe', 'null|noHide C:\\b.exe']);
    // Title drag and the hide / close buttons.
    await p.clearCalls();
    await p.page.mouse.move(60, 20);
    await p.page.mouse.down();
    await p.page.mouse.up();
    await p.page.click('#listButton [data-id="1002"]');
    await p.page.click('#listButton [data-id="1003"]');
    assert.deepEqual((await p.edits()).map((c) => c.join(' ')), ['resize move', 'button 1002', 'button 1003']);
    await p.page.close();
  });

  it('hover switches tabs after tabHoverDelay unless disabled or the captions are equal', async () => {
    const p = await openPanel(env, { jdb: db([{ id: 1000, name: 'Same' }, { id: 1001, name: 'Same', order: 1 }, { id: 1002, name: 'Other', order: 2 }]),
      cfg: { disableTabHover: false, tabHoverDelay: 120 } });
    await p.page.hover('#listTab .list-tab-item[data-id="1002"]');
    await p.page.waitForFunction(() => cID === '1002');
    await p.page.hover('#listTab .list-tab-item[data-id="1000"]');
    await p.page.waitForFunction(() => cID === '1000');
    await p.page.hover('#listTab .list-tab-item[data-id="1001"]');
    await p.page.waitForTimeout(400);
    assert.equal(await p.page.evaluate(() => cID), '1000', 'same caption: no switch');
    await p.page.evaluate(() => { window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(JSON.parse(window.__answers['loadCfg getJson']), { disableTabHover: true })); loadCfg(); });
    await p.page.hover('#listTab .list-tab-item[data-id="1002"]');
    await p.page.waitForTimeout(400);
    assert.equal(await p.page.evaluate(() => cID), '1000', 'disableTabHover: no switch');
    await p.page.close();
  });

  it('the wheel over the tabs steps through them without wrapping', async () => {
    const p = await openPanel(env, { jdb: JDB3 });
    await p.page.mouse.move(40, 60);
    const wheel = async (dy, want) => {
      await p.page.mouse.wheel(0, dy);
      await p.page.waitForFunction((w) => document.querySelector('#listTab .active').textContent === w, want);
    };
    await wheel(100, 'Two');
    await wheel(100, 'Three');
    await p.page.mouse.wheel(0, 100);
    await wheel(-100, 'Two');
    await wheel(-100, 'One');
    await p.page.mouse.wheel(0, -100);
    await p.page.waitForTimeout(100);
    assert.equal(await active(p), 'One');
    await p.page.close();
  });

  it('double clicks: empty tab column makes a group without the dialog; empty item area hides the panel', async () => {
    const p = await openPanel(env, { jdb: JDB3, cfg: { dblclickNewCategory: true, rightDoublelclickHide: true }, viewport: { width: 600, height: 420 } });
    await p.clearCalls();
    await p.page.dblclick('#left', { position: { x: 50, y: 300 } });
    assert.deepEqual(await p.page.$$eval('#listTab .list-tab-item', (e) => e.map((x) => x.textContent)), ['One', 'Two', 'Three', 'Group-4']);
    assert.equal(await p.page.$('.modal'), null);
    await p.page.dblclick('#right', { position: { x: 300, y: 300 } });
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')), ['JDB save', 'button 1002']);
    await p.page.close();
  });

  it('hiding the panel closes the search layer and floats and selects the pinned group', async () => {
    const p = await openPanel(env, { jdb: db([{ id: 1000, name: 'A' }, { id: 1001, name: 'Pinned', order: 1, fixed: true }]) });
    assert.equal(await active(p), 'Pinned');
    await p.page.click('#listTab .list-tab-item[data-id="1000"]');
    await p.page.keyboard.press('x');
    await p.page.evaluate(() => Fn.winEvent.hide());
    assert.equal(await active(p), 'Pinned');
    assert.deepEqual(await p.page.evaluate(() => [$('#search').hasClass('show'), $('#searchInput').val()]), [false, '']);
    await p.page.close();
  });
});

describe('page-wide requests', () => {
  it('text-field menu, open elements, hotkey capture, and the tab menu acting on its group', async () => {
    const p = await openPanel(env, { jdb: JDB3 });
    await p.page.evaluate(() => {
      $('body').append('<div style="position: fixed; left: 200px; top: 300px; z-index: 3000"><open id="o1" href="https://example.org/?a=1&b=\'2\'">link</open> <input type="text" name="HotKey" id="hk1"></div>');
    });
    await p.clearCalls();
    await p.page.click('#o1');
    await p.page.click('#hk1');
    await p.page.keyboard.press('a');
    await p.page.click('#hk1', { button: 'right' });
    await p.page.mouse.click(500, 400);
    assert.deepEqual((await p.edits()).map((c) => c.join(' ')), [
      "cmd open https://example.org/?a=1&b='2'", 'cmd keyCapture 1 hk1', 'menu text', 'cmd keyCapture 0']);
    // The character is swallowed; without capture in the host the page writes the hotkey text itself.
    assert.equal(await p.page.$eval('#hk1', (e) => e.value), 'A', 'a key in a hotkey field gives its hotkey text');
    assert.equal(await p.page.$eval('#search', (e) => e.classList.contains('show')), false);
    // The tab menu: "fix" for an unpinned group pins it.
    await p.clearCalls();
    await p.page.click('#listTab .list-tab-item[data-id="1002"]', { button: 'right' });
    await p.page.waitForSelector('.contextmenu-menu.in');
    assert.equal(await p.page.$eval('#listTab .list-tab-item[data-id="1002"]', (e) => e.classList.contains('hover')), true);
    const labels = await p.page.$$eval('.contextmenu-show li > a', (e) => e.map((x) => x.textContent));
    assert.equal(labels.length, 4);
    await p.page.click('.contextmenu-show li:nth-child(4) > a');
    await p.page.waitForFunction(() => JDB.data['1002'].fixed === true);
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')), ['JDB save']);
    await p.page.close();
  });
});

describe('the first moments', () => {
  it('the first frame comes before the menu and drag library, the search index and the item hotkeys; a menu asked for meanwhile opens once the library is there', async () => {
    let release;
    const zuiGate = new Promise((r) => { release = r; });
    const p = await openPanel(env, { jdb: JDB3, zuiGate, noWait: true });
    await p.page.waitForFunction(() => window.tovoFirstPaint && window.Fn && Fn.later.started);
    assert.deepEqual(await p.page.evaluate(() => [typeof $.zui, Fn.later.done, document.querySelectorAll('#listIcon .list-icon-item').length]), ['undefined', false, 7]);
    assert.ok((await p.calls()).some((c) => c.slice(0, 2).join(' ') === 'cmd RegHotKeyItem'));
    // A search typed now finds the items.
    await p.page.evaluate(() => Fn.search.touch());
    assert.equal(await p.page.evaluate(() => Fn.search.items('T').length), 7);
    await p.page.click('#listTab .list-tab-item[data-id="1002"]', { button: 'right' });
    assert.equal(await p.page.$('.contextmenu-menu.in'), null);
    release();
    await p.page.waitForSelector('.contextmenu-menu.in');
    assert.equal((await p.page.$$('.contextmenu-show li > a')).length, 4);
    assert.deepEqual(p.page.errors || [], []);
    await p.page.close();
  });
});

describe('drag-sorting', () => {
  const drag = async (page, from, to) => {
    const a = await page.$eval(from, (e) => { const b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; });
    const b = await page.$eval(to, (e) => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
    await page.mouse.move(a[0], a[1]);
    await page.mouse.down();
    await page.mouse.move(a[0] + 8, a[1] + 8, { steps: 2 });
    await page.mouse.move(b[0], b[1], { steps: 8 });
    await page.mouse.move(b[0] + 1, b[1], { steps: 1 });
    await page.mouse.up();
  };

  it('tabs: a finished drag numbers every group by position and saves once; nothing is selected', async () => {
    const p = await openPanel(env, { jdb: JDB3 });
    await p.clearCalls();
    await drag(p.page, '#listTab .list-tab-item[data-id="1002"]', '#listTab .list-tab-item[data-id="1000"]');
    assert.deepEqual(await p.page.$$eval('#listTab .list-tab-item', (e) => e.map((x) => x.textContent)), ['Three', 'One', 'Two']);
    const doc = await p.doc();
    assert.deepEqual(['1002', '1000', '1001'].map((k) => doc.data[k].order), [0, 1, 2]);
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')), ['JDB save']);
    assert.equal(await active(p), 'One', 'the release of a drag selects nothing');
    // A press and release without moving is a plain selection.
    await p.page.click('#listTab .list-tab-item[data-id="1002"]');
    assert.equal(await active(p), 'Three');
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')), ['JDB save']);
    await p.page.close();
  });

  it('tiles: reorder saves positions; a drag never runs the item', async () => {
    const p = await openPanel(env, { jdb: JDB3, viewport: { width: 600, height: 420 } });
    await p.clearCalls();
    await drag(p.page, '#listIcon .list-icon-item[data-id="1000"]', '#listIcon .list-icon-item[data-id="1003"]');
    const order = await p.page.$$eval('#listIcon .list-icon-item', (e) => e.map((x) => x.dataset.id));
    assert.notEqual(order[0], '1000');
    const doc = await p.doc();
    order.forEach((id, n) => assert.equal(doc.data['1000'].item[id].o, n));
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')), ['JDB save']);
    await p.page.close();
  });

  it('a tile dropped on another group\'s tab moves there and goes last', async () => {
    const p = await openPanel(env, { jdb: JDB3 });
    await p.clearCalls();
    await drag(p.page, '#listIcon .list-icon-item[data-id="1002"]', '#listTab .list-tab-item[data-id="1001"]');
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2).join(' ')), ['JDB save', 'cmd RegHotKeyItem']);
    assert.equal(await p.page.$$eval('#listIcon .list-icon-item[data-id="1002"]', (e) => e.length), 0);
    assert.equal(await p.page.$$eval('#listTab .hover', (e) => e.length), 0);
    assert.equal(await active(p), 'One');
    await p.page.click('#listTab .list-tab-item[data-id="1001"]');
    assert.deepEqual(await p.page.$$eval('#listIcon .list-icon-item p', (e) => e.map((x) => x.textContent)), ['A', 'B', 'T2']);
    // Dropped on its own group's tab: nothing moves.
    await p.clearCalls();
    await drag(p.page, '#listIcon .list-icon-item[data-id="1010"]', '#listTab .list-tab-item[data-id="1001"]');
    assert.deepEqual((await p.edits()).filter((c) => c[1] === 'RegHotKeyItem'), []);
    await p.page.close();
  });
});
