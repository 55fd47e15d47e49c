// Items changed on disk by another program, the restore list of backups and the offer to merge a
// sync tool's copy: what the page shows (as text) and which host calls it makes.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db, langMain } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const LANG = langMain();
const TWO = db([
  { id: 1000, name: 'A', items: [{ id: 1000, n: 'a1', u: 'C:\\a.exe' }] },
  { id: 1001, name: 'B', order: 1, items: [{ id: 1001, n: 'b1', u: 'C:\\b.exe' }] },
]);
const tiles = (p) => p.page.$$eval('#listIcon .list-icon-item p', (e) => e.map((x) => x.textContent));
const tabs = (p) => p.page.$$eval('#listTab .list-tab-item', (e) => e.map((x) => x.textContent));

describe('items changed on disk', () => {
  it('are taken up with the shown group kept, and the hotkeys sent again', async () => {
    const p = await openPanel(env, { jdb: TWO });
    await p.page.evaluate(() => Fn.h.tabRelease(Fn.h.tabEl('1001')));
    assert.deepEqual(await tiles(p), ['b1']);
    const synced = db([
      { id: 1000, name: 'A', items: [{ id: 1000, n: 'a1', u: 'C:\\a.exe' }] },
      { id: 1001, name: 'B', order: 1, items: [{ id: 1001, n: 'b1', u: 'C:\\b.exe' }, { id: 1002, n: 'synced', u: 'C:\\s.exe', key: 'Ctrl+S' }] },
      { id: 1002, name: 'C', order: 2, items: [] },
    ]);
    await p.clearCalls();
    assert.equal(await p.page.evaluate((t) => { window.__answers['JDB load'] = t; return Fn.o.reloadJDB(); }, synced), true);
    assert.deepEqual(await tiles(p), ['b1', 'synced']);
    assert.deepEqual(await tabs(p), ['A', 'B', 'C']);
    assert.equal(await p.page.evaluate(() => cID), '1001');
    const calls = await p.edits();
    assert.deepEqual(calls.map((c) => c.slice(0, 2).join(' ')), ['JDB load', 'cmd RegHotKeyItem']);
    assert.match(calls[1][2], /"key":"Ctrl\+S"/);

    // The shown group gone: the first one is shown; a text that is no item list changes nothing.
    const oneGroup = db([{ id: 1000, name: 'A', items: [{ id: 1000, n: 'a2', u: 'C:\\a.exe' }] }]);
    await p.page.evaluate((t) => { window.__answers['JDB load'] = t; Fn.o.reloadJDB(); }, oneGroup);
    assert.deepEqual(await tiles(p), ['a2']);
    assert.equal(await p.page.evaluate(() => { window.__answers['JDB load'] = '{"data": "no", "CI": 1, "DI": 1}'; return Fn.o.reloadJDB(); }), false);
    assert.deepEqual(await tiles(p), ['a2']);
    assert.deepEqual(p.dialogs, []);
    await p.page.close();
  });

  it('wait while a dialog is open, so that its save is merged by the host', async () => {
    const p = await openPanel(env, { jdb: TWO });
    const changed = TWO.replace('"a1"', '"theirs"');
    await p.page.evaluate((t) => {
      window.__dlg = Fn.menu.right.edit({ cid: '1000', id: '1000' });
      window.__answers['JDB load'] = t;
      Fn.o.reloadJDB();
    }, changed);
    assert.deepEqual(await tiles(p), ['a1']);
    await p.clearCalls();
    await p.page.evaluate(() => {
      document.getElementById('eName_' + window.__dlg.rand).value = 'ours';
      $('#' + window.__dlg.id + ' [data-id="1000"]').trigger($.Event('mouseup', { button: 0 }));
    });
    const save = (await p.edits()).find((c) => c[0] === 'JDB' && c[1] === 'save');
    assert.equal(JSON.parse(save[2]).data['1000'].item['1000'].n, 'ours');
    // Once the dialog has gone, the items on disk are taken up.
    await p.page.waitForFunction(() => $('#listIcon .list-icon-item p').first().text() === 'theirs', null, { timeout: 5000 });
    await p.page.close();
  });
});

describe('restore a backup', () => {
  const LIST = JSON.stringify([
    { name: 'JDB-20261213_090807.json', date: '2026-12-13 09:08:07', groups: 2, items: 5 },
    { name: '<img src=x onerror="window.__pwned=1">.json', date: '', groups: 1, items: 1 },
    { name: 'notes.json', date: '', groups: -1, items: -1 },
  ]);

  it('lists the backups as text with their counts; picking one asks, restores and takes it up', async () => {
    const p = await openPanel(env, { jdb: TWO, answers: { 'JDB backups': LIST, 'JDB restore': true } });
    await p.page.click('#listButton [data-id="1001"]');
    await p.page.waitForSelector('.contextmenu.contextmenu-show');
    await p.page.click('.contextmenu-show li > a >> text=' + LANG.menu.restore);
    await p.page.waitForSelector('.restoreList .list-icon-item');
    const rows = await p.page.$$eval('.restoreList .list-icon-item', (e) => e.map((x) => [x.querySelector('p').textContent, x.querySelector('.note').textContent]));
    const fill = (t, v) => t.replace(/\{(\w+)\}/g, (m, k) => v[k]);
    assert.deepEqual(rows, [
      ['2026-12-13 09:08:07', fill(LANG.tips.backupCounts, { groups: 2, items: 5 })],
      ['<img src=x onerror="window.__pwned=1">.json', fill(LANG.tips.backupCounts, { groups: 1, items: 1 })],
      ['notes.json', LANG.tips.backupUnusable],
    ]);
    assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
    assert.equal(await p.page.$$eval('.restoreList img', (e) => e.length), 0);

    // A file without items cannot be picked.
    await p.clearCalls();
    await p.page.evaluate(() => $('.restoreList .list-icon-item').eq(2).trigger($.Event('mouseup', { button: 0 })));
    assert.equal(await p.page.$$eval('.modal .content.type-alert', (e) => e.length), 0);

    const restored = db([{ id: 1000, name: 'Old', items: [{ id: 1000, n: 'old', u: 'C:\\o.exe' }] }]);
    await p.page.evaluate((t) => {
      window.__answers['JDB load'] = t;
      $('.restoreList .list-icon-item').eq(0).trigger($.Event('mouseup', { button: 0 }));
    }, restored);
    const question = await p.page.$eval('.modal .content.type-alert .body', (e) => e.textContent);
    assert.equal(question, fill(LANG.tips.restoreConfirm, { date: '2026-12-13 09:08:07' }));
    assert.deepEqual((await p.edits()).filter((c) => c[1] === 'restore'), []);
    await p.page.evaluate(() => $('.modal .content.type-alert [data-id="1000"]').trigger($.Event('mouseup', { button: 0 })));
    await p.page.waitForFunction(() => $('.restoreList').length === 0 || $('.restoreList').closest('.modal').hasClass('closing'));
    assert.deepEqual((await p.edits()).filter((c) => c[0] === 'JDB').map((c) => c.slice(0, 3)),
      [['JDB', 'restore', 'JDB-20261213_090807.json'], ['JDB', 'load']]);
    await p.page.waitForFunction(() => $('#listIcon .list-icon-item p').text() === 'old');
    await p.page.close();
  });

  it('says so when there is none or the host refuses', async () => {
    const p = await openPanel(env, { jdb: TWO, answers: { 'JDB backups': '[]' } });
    await p.page.evaluate(() => Fn.menu.top.restoreView());
    assert.equal(await p.page.$eval('.restoreList', (e) => e.textContent), LANG.tips.noBackups);
    await p.page.evaluate((l) => {
      window.__answers['JDB backups'] = l;
      window.__answers['JDB restore'] = false;
      Fn.menu.top.restoreView();
      $('.restoreList .list-icon-item').last().trigger($.Event('mouseup', { button: 0 }));
    }, JSON.stringify([{ name: 'JDB-1.json', date: '', groups: 1, items: 1 }]));
    await p.page.evaluate(() => $('.modal .content.type-alert [data-id="1000"]').trigger($.Event('mouseup', { button: 0 })));
    await p.page.waitForFunction((t) => $('.modal:not(.closing) .content.type-alert .body').text() === t, LANG.tips.restoreFail);
    assert.deepEqual(await tiles(p), ['a1']);
    await p.page.close();
  });
});

describe("a sync tool's conflict copy", () => {
  it('is offered by name, as text; OK merges it and takes the items up', async () => {
    const p = await openPanel(env, { jdb: TWO, answers: { 'JDB mergeCopy': true } });
    const name = 'JDB (<b>x</b> conflicted copy).json';
    await p.page.evaluate((n) => Fn.o.offerMerge(n), name);
    const text = await p.page.$eval('.modal .content.type-alert .body', (e) => e.textContent);
    assert.equal(text, LANG.tips.syncConflictOffer.replace('{file}', name));
    assert.equal(await p.page.$$eval('.modal b', (e) => e.length), 0);
    await p.clearCalls();
    await p.page.evaluate(() => $('.modal .content.type-alert [data-id="1000"]').trigger($.Event('mouseup', { button: 0 })));
    assert.deepEqual((await p.edits()).filter((c) => c[0] === 'JDB').map((c) => c.slice(0, 3)),
      [['JDB', 'mergeCopy', name], ['JDB', 'load']]);
    await p.page.close();
  });
});
