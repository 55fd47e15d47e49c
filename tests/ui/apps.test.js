// "Add my applications": the host's list of installed applications becomes one group per menu
// category, named in the chosen language; a second run adds only what is new; outside text stays
// text; the first-start hint offers it and goes once it has run.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db, langMain } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const L = langMain();
const item = (n, u, extra = {}) => ({ n, u, p: '', d: '', t: '', ico: '', ...extra });
const LIST = [
  { c: 'Development', items: [item('Code Studio', '/usr/bin/code', { p: '--new-window', ico: '/usr/share/icons/code.png' })] },
  { c: 'Network', items: [item('Browser', '/usr/bin/browser'), item('<img src=x onerror=alert(1)>', '/usr/bin/mail', { t: 'Mail <b>client</b>' })] },
  { c: 'Utility', items: [item('Editor', '/usr/bin/editor'), { n: 'broken' }, item('', '/usr/bin/nameless')] },
];

// Groups and their items as the database holds them: [group name, [item names]].
const groups = (p) => p.page.evaluate(() => Fn.db.sorted(Fn.db.groups(), 'order').map((g) =>
  [g[1].name, Fn.db.sorted(Fn.db.items(g[0]), 'o').map((it) => it[1].n)]));

describe('adding the installed applications', () => {
  it('fills one group per category from the hint\'s button, saves once and shows the first group', async () => {
    const p = await openPanel(env, { answers: { 'cmd installedApps': JSON.stringify(LIST) } });
    await p.clearCalls();
    await p.page.click('#emptyHint .hint-action');
    assert.deepEqual(await groups(p), [
      [L.appGroups.Development, ['Code Studio']],
      [L.appGroups.Network, ['Browser', '<img src=x onerror=alert(1)>']],
      [L.appGroups.Utility, ['Editor']],
    ]);
    const calls = await p.calls();
    assert.equal(calls.filter((c) => c[0] === 'JDB' && c[1] === 'save').length, 1, 'one save');
    const shown = await p.page.evaluate(() => [$('#listTab .list-tab-item.active').text(), $('#listIcon .list-icon-item').text(),
      document.getElementById('emptyHint'), document.querySelectorAll('#listIcon img').length, $('.modal .content').text()]);
    assert.deepEqual(shown.slice(0, 4), [L.appGroups.Development, 'Code Studio', null, 0]);
    assert.ok(shown[4].includes(L.tips.importAppsDone.replace('{n}', '4')), shown[4]);
    const rec = (await p.doc()).data;
    const code = Object.values(rec).flatMap((g) => Object.values(g.item)).find((r) => r.n === 'Code Studio');
    assert.deepEqual([code.u, code.p, code.ico, code.oc, code.ar], ['/usr/bin/code', '--new-window', '/usr/share/icons/code.png', 0, false]);
    await p.page.close();
  });

  it('a second run adds only what is new, into the group of that name, also after the user moved an item', async () => {
    const start = db([
      { id: 1000, name: 'Mine', items: [{ id: 1000, n: 'My browser', u: '/usr/bin/browser' }] },
      { id: 1001, name: L.appGroups.Utility, order: 1, items: [{ id: 1001, n: 'Editor', u: '/usr/bin/editor' }] },
    ]);
    const p = await openPanel(env, { jdb: start, answers: { 'cmd installedApps': JSON.stringify(LIST) } });
    assert.equal(await p.page.evaluate(() => Fn.o.importApps()), 2);
    assert.deepEqual(await groups(p), [
      ['Mine', ['My browser']],
      [L.appGroups.Utility, ['Editor']],
      [L.appGroups.Development, ['Code Studio']],
      [L.appGroups.Network, ['<img src=x onerror=alert(1)>']],
    ]);
    await p.page.evaluate(() => { $('.modal .content .closeBtn').trigger($.Event('mouseup', { button: 0 })); });
    await p.clearCalls();
    assert.equal(await p.page.evaluate(() => Fn.o.importApps()), 0);
    assert.deepEqual((await p.calls()).filter((c) => c[0] === 'JDB'), [], 'nothing new, nothing saved');
    assert.ok((await p.page.evaluate(() => $('.modal .content').last().text())).includes(L.tips.importAppsNothing));
    await p.page.close();
  });

  it('start menu folders keep their own names, even one that is also a category; the top level is worded', async () => {
    const START = [
      { c: 'Other', items: [item('Notepad', 'C:\\Windows\\notepad.exe')] },
      { c: '', g: 'Game', items: [item('Chess', 'C:\\Games\\chess.exe')] },
      { c: '', g: '<b>Tools</b>', items: [item('Calc', 'C:\\Windows\\calc.exe')] },
    ];
    const p = await openPanel(env, { answers: { 'cmd installedApps': JSON.stringify(START) } });
    assert.equal(await p.page.evaluate(() => Fn.o.importApps()), 3);
    assert.deepEqual(await groups(p), [[L.appGroups.Other, ['Notepad']], ['Game', ['Chess']], ['<b>Tools</b>', ['Calc']]]);
    assert.equal(await p.page.evaluate(() => document.querySelectorAll('#listTab b').length), 0, 'a folder name stays text');
    await p.page.close();
  });

  it('a host that cannot list applications says so and changes nothing', async () => {
    const p = await openPanel(env, {});
    assert.equal(await p.page.evaluate(() => Fn.o.importApps()), -1);
    assert.ok((await p.page.evaluate(() => $('.modal .content').text())).includes(L.tips.importAppsNone));
    assert.equal((await groups(p)).length, 1);
    await p.page.close();
  });
});
