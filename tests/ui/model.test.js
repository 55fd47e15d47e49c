// The item database of the panel page: loading, identifiers, every edit and the host calls it
// makes, icon URLs and run requests.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

// Three groups; 1000 holds two items (one with a hotkey), 1001 one item, 1002 none.
const THREE = db([
  { id: 1000, name: 'Work', order: 0, items: [{ id: 1000, n: 'Editor', u: 'C:\\e.exe', key: 'Ctrl+Alt+E' }, { id: 1001, n: 'Docs', u: 'URL:example.org' }] },
  { id: 1001, name: 'Games', order: 1, items: [{ id: 1002, n: 'Chess', u: 'D:\\chess.exe', key: 'Ctrl+Alt+C' }] },
  { id: 1002, name: 'Group-4', order: 2 },
]);

describe('loading the database', () => {
  it('first start without a file: one group 1000 "Group-1"; the first item is 1000 and CI stays', async () => {
    const p = await openPanel(env, { jdb: '' });
    assert.deepEqual(await p.page.$$eval('#listTab .list-tab-item', (els) => els.map((e) => [e.dataset.id, e.textContent])), [['1000', 'Group-1']]);
    assert.deepEqual((await p.calls()).map((c) => c.slice(0, 2).join(' ')),
      ['loadCfg getJson', 'LANG get', 'loadCfg fontFamily', 'cmd trayHost', 'JDB load', 'loadCfg getMemoryCacheKey', 'cmd RegHotKeyItem',
        'cmd hotkeyDialog']);
    await p.clearCalls();
    const id = await p.page.evaluate(() => Fn.h.addIconItem({ n: 'A', u: 'C:\\a.exe' }));
    assert.equal(id, 1000);
    const doc = await p.doc();
    assert.equal(doc.CI, 1001);
    assert.equal(doc.DI, 1001);
    assert.deepEqual(Object.keys(doc.data['1000'].item['1000']), ['o', 'oc', 'ar', 'n', 'u', 'p', 'd', 'pc', 't', 'ico']);
    const calls = await p.edits();
    assert.equal(calls.length, 1);
    assert.deepEqual(calls[0].slice(0, 2), ['JDB', 'save']);
    assert.deepEqual(JSON.parse(calls[0][2]), doc);
    await p.page.close();
  });

  it('ignores a text shorter than 25 characters even when it is valid JSON', async () => {
    const text = '{"data":{"7":{"nam":0}}}';
    assert.equal(text.length, 24);
    JSON.parse(text);
    const p = await openPanel(env, { jdb: text });
    const doc = await p.doc();
    assert.deepEqual(Object.keys(doc.data), ['1000']);
    assert.equal(doc.data['1000'].name, 'Group-1');
    assert.deepEqual(p.dialogs, []);
    await p.page.close();
  });

  it('an unparsable text alerts and keeps the default document in memory', async () => {
    const p = await openPanel(env, { jdb: '{"CI": 1001, "DI": 1000, "data": {' });
    assert.equal(p.dialogs.length, 1);
    assert.match(p.dialogs[0], /^错误：JDB加载异常\n\nSyntaxError:/);
    const doc = await p.doc();
    assert.deepEqual(doc, { CI: 1001, DI: 1000, data: { 1000: { order: 0, fixed: false, name: 'Group-1', item: {} } } });
    assert.equal(await p.page.$$eval('#listTab .list-tab-item', (e) => e.length), 1);
    await p.page.close();
  });

  it('keeps working with wrongly typed members, an empty data object and no counters', async () => {
    const cases = [
      // [label, text, expected tab captions, expected tiles of the first tab]
      ['empty data', '{"CI": 1005, "DI": 1000, "data": {}}', ['Group-1'], []],
      ['data not an object', '{"CI": 1001, "DI": 1000, "data": [1, 2, 3]}', ['Group-1'], []],
      ['broken members', JSON.stringify({ data: { 1000: { name: 5, item: { 1000: { n: 12, u: null }, 1001: 'x', 1002: null } }, 1001: 'junk', 1002: { name: 'NoItems' } } }), ['5', 'NoItems'], ['12']],
    ];
    for (const [label, text, tabs, tiles] of cases) {
      const p = await openPanel(env, { jdb: text });
      assert.deepEqual(await p.page.$$eval('#listTab .list-tab-item', (els) => els.map((e) => e.textContent)), tabs, label);
      assert.deepEqual(await p.page.$$eval('#listIcon .list-icon-item p', (els) => els.map((e) => e.textContent)), tiles, label);
      // Adding an item still works and never reuses an identifier.
      const id = await p.page.evaluate(() => Fn.h.addIconItem({ n: 'new' }));
      assert.ok(id >= 1000, label);
      const doc = await p.doc();
      assert.equal(doc.data[await p.page.evaluate(() => cID)].item[String(id)].n, 'new', label);
      assert.deepEqual(p.page.errors || [], [], label);
      await p.page.close();
    }
    // The empty document gets its group from the document's own counter.
    const p = await openPanel(env, { jdb: '{"CI": 1005, "DI": 1000, "data": {}}' });
    assert.deepEqual(Object.keys((await p.doc()).data), ['1005']);
    await p.page.close();
  });

  it('never hands out an identifier that is already in use, even with stale counters', async () => {
    const text = JSON.stringify({ CI: 1000, DI: 1000, data: { 1000: { order: 0, name: 'A', item: { 1000: { o: 0, n: 'x' } } }, 1001: { order: 1, name: 'B', item: { 1001: { o: 0, n: 'y' } } } } });
    const p = await openPanel(env, { jdb: text });
    const [gid, iid] = await p.page.evaluate(() => [Fn.h.addTabItem('C'), Fn.h.addIconItem({ n: 'z' })]);
    assert.equal(gid, 1002);
    assert.equal(iid, 1002);
    const doc = await p.doc();
    assert.equal(doc.data['1000'].item['1000'].n, 'x');
    assert.equal(doc.data['1001'].item['1001'].n, 'y');
    assert.equal(doc.CI, 1003);
    assert.equal(doc.DI, 1003);
    await p.page.close();
  });

  it('shows 10,000 items of one group and stays responsive', async () => {
    const items = Array.from({ length: 10000 }, (_, i) => ({ id: 1000 + i, n: 'Item ' + i, u: 'C:\\p\\' + i + '.exe' }));
    const p = await openPanel(env, { jdb: db([{ id: 1000, name: 'Big', items }, { id: 1001, name: 'Small' }]) });
    assert.equal(await p.page.$$eval('#listIcon .list-icon-item', (e) => e.length), 10000);
    // Only the visible pictures are requested.
    await p.page.waitForFunction(() => document.querySelectorAll('#listIcon i:not(.load)').length > 0);
    assert.ok(await p.page.$$eval('#listIcon i.load', (e) => e.length) > 9000);
    await p.page.evaluate(() => Fn.h.tabRelease(Fn.h.tabEl(1001)));
    assert.equal(await p.page.$$eval('#listIcon .list-icon-item', (e) => e.length), 0);
    await p.page.close();
  });

  it('loads the icon keys, answers them through getCacheKey and survives a broken key text', async () => {
    let p = await openPanel(env, { jdb: THREE, memKey: '{"1000":"10001234"}' });
    assert.equal(await p.page.evaluate(() => Fn.o.getItemIconPath({ cid: 1000, id: 1000 })), 'file:/cache/icon/10001234||1000||C:/e.exe|/');
    assert.match(await p.page.$eval('#listIcon .list-icon-item[data-id="1000"] i', (e) => e.getAttribute('data-url') || e.style.backgroundImage),
      /file:\/cache\/icon\/10001234\|\|1000\|\|C:\/e(\.|%46)exe\|\//);
    const keys = JSON.parse(await p.page.evaluate(() => getCacheKey()));
    assert.equal(keys['1000'], '10001234');
    assert.match(keys['1001'], /^1001\d{13}$/);
    await p.page.close();
    p = await openPanel(env, { jdb: THREE, memKey: 'not json' });
    assert.match(JSON.parse(await p.page.evaluate(() => getCacheKey()))['1000'], /^1000\d{13}$/);
    await p.page.close();
  });
});

describe('edits of the document and their host calls', () => {
  let p;
  const reopen = async (jdb = THREE, opts = {}) => {
    if (p) await p.page.close();
    p = await openPanel(env, { jdb, ...opts });
    await p.clearCalls();
  };
  const shape = async () => (await p.edits()).map((c) => c.slice(0, 2).concat(c[0] === 'listIcon' ? c.slice(2, 4) : []).join(' '));
  const hotkeys = async () => JSON.parse((await p.edits()).filter((c) => c[1] === 'RegHotKeyItem').pop()[2]);

  after(async () => { if (p) await p.page.close(); });

  it('new group: "Group-" + (count + 1) even when that name exists; only a save', async () => {
    await reopen();
    const id = await p.page.evaluate(() => Fn.menu.left.newCategory(true));
    assert.equal(id, 1003);
    assert.equal((await p.doc()).data['1003'].name, 'Group-4');
    assert.equal(Object.prototype.hasOwnProperty.call((await p.doc()).data['1003'], 'fixed'), false);
    assert.deepEqual(await shape(), ['JDB save']);
    assert.equal(await p.page.$eval('#listTab .list-tab-item:last-child', (e) => e.textContent), 'Group-4');
  });

  it('rename: saves only a non-empty, different name', async () => {
    await reopen();
    const r = await p.page.evaluate(() => [Fn.o.renameTab(1001, ''), Fn.o.renameTab(1001, 'Games'), Fn.o.renameTab(1001, 'Play')]);
    assert.deepEqual(r, [false, false, true]);
    assert.deepEqual(await shape(), ['JDB save']);
    assert.equal((await p.doc()).data['1001'].name, 'Play');
  });

  it('delete group: the icon of each item, then save, then the hotkey list', async () => {
    await reopen();
    await p.page.evaluate(() => Fn.o.delTab(1000));
    assert.deepEqual(await shape(), ['listIcon DEL iconCache 1000', 'listIcon DEL iconCache 1001', 'JDB save', 'cmd RegHotKeyItem']);
    assert.deepEqual(await hotkeys(), [{ key: 'Ctrl+Alt+C', cid: '1001', id: '1002' }]);
    assert.equal(await p.page.evaluate(() => cID), '1001');
    assert.equal(await p.page.$eval('#listTab .list-tab-item.active', (e) => e.textContent), 'Games');
  });

  it('deleting the only group leaves a new "Group-1" numbered by CI', async () => {
    await reopen(db([{ id: 1000, name: 'Only', items: [{ id: 1000, n: 'a', u: 'C:\\a' }] }]));
    await p.page.evaluate(() => Fn.o.delTab(1000));
    const doc = await p.doc();
    assert.deepEqual(Object.keys(doc.data), ['1001']);
    assert.equal(doc.data['1001'].name, 'Group-1');
    assert.deepEqual(await shape(), ['listIcon DEL iconCache 1000', 'JDB save', 'cmd RegHotKeyItem']);
    assert.deepEqual(await hotkeys(), []);
    assert.equal(await p.page.evaluate(() => cID), '1001');
  });

  it('pin B while A is pinned unpins A; unpinning B leaves none; each a single save', async () => {
    await reopen(db([{ id: 1000, name: 'A', fixed: true }, { id: 1001, name: 'B', order: 1 }, { id: 1002, name: 'C', order: 2 }]));
    assert.equal(await p.page.evaluate(() => cID), '1000');
    await p.page.evaluate(() => Fn.o.fixTab(1001, true));
    let doc = await p.doc();
    assert.deepEqual(['1000', '1001', '1002'].map((k) => doc.data[k].fixed), [false, true, false]);
    await p.page.evaluate(() => Fn.o.fixTab(1001, false));
    doc = await p.doc();
    assert.deepEqual(['1000', '1001', '1002'].map((k) => doc.data[k].fixed), [false, false, false]);
    assert.deepEqual(await shape(), ['JDB save', 'JDB save']);
  });

  it('delete item and delete all items', async () => {
    await reopen();
    await p.page.evaluate(() => Fn.o.delItem(1000, 1000));
    assert.deepEqual(await shape(), ['listIcon DEL iconCache 1000', 'JDB save', 'cmd RegHotKeyItem']);
    assert.deepEqual(await hotkeys(), [{ key: 'Ctrl+Alt+C', cid: '1001', id: '1002' }]);
    assert.deepEqual(await p.page.$$eval('#listIcon .list-icon-item', (e) => e.map((x) => x.dataset.id)), ['1001']);
    await p.clearCalls();
    await p.page.evaluate(() => Fn.o.delAllItems(1001));
    assert.deepEqual(await shape(), ['listIcon DEL iconCache 1002', 'JDB save', 'cmd RegHotKeyItem']);
    // The last item with a hotkey is gone: the list is an empty array.
    assert.deepEqual(await hotkeys(), []);
    assert.deepEqual((await p.doc()).data['1001'].item, {});
  });

  it('move item: placed last in the other group, saved, hotkeys re-sent with the new group', async () => {
    await reopen();
    const before = Date.now();
    await p.page.evaluate(() => Fn.o.moveItem(1000, 1000, 1001));
    const doc = await p.doc();
    assert.equal(doc.data['1000'].item['1000'], undefined);
    assert.ok(doc.data['1001'].item['1000'].o >= before);
    assert.deepEqual(await shape(), ['JDB save', 'cmd RegHotKeyItem']);
    assert.deepEqual(await hotkeys(), [{ key: 'Ctrl+Alt+E', cid: '1001', id: '1000' }, { key: 'Ctrl+Alt+C', cid: '1001', id: '1002' }]);
    await p.page.evaluate(() => Fn.h.tabRelease(Fn.h.tabEl(1001)));
    assert.deepEqual(await p.page.$$eval('#listIcon .list-icon-item p', (e) => e.map((x) => x.textContent)), ['Chess', 'Editor']);
  });

  it('convert all paths: two host calls per item, one save, then the message', async () => {
    await reopen(THREE, { answerFn: (args) => (args[1] === 'enEnvironmentPath' ? (args[2] === '' ? '' : '%mp%' + args[2]) : undefined) });
    await p.page.evaluate(() => Fn.o.convertAllPaths(true));
    assert.deepEqual((await p.edits()).map((c) => c.join(' ')), [
      'cmd enEnvironmentPath C:\\e.exe', 'cmd enEnvironmentPath ',
      'cmd enEnvironmentPath URL:example.org', 'cmd enEnvironmentPath ',
      'cmd enEnvironmentPath D:\\chess.exe', 'cmd enEnvironmentPath ',
      'JDB save ' + JSON.stringify(await p.doc())]);
    assert.equal((await p.doc()).data['1000'].item['1000'].u, '%mp%C:\\e.exe');
    await p.page.waitForSelector('.modal.type-alert, .modal .type-alert');
    assert.equal(await p.page.$eval('.modal .body', (e) => e.textContent), '[全局] 转换到 便携路径，执行完毕！');
  });

  it('a path conversion without an answer keeps the stored target', async () => {
    await reopen();
    await p.page.evaluate(() => Fn.o.pathConvert({ cid: 1000, id: 1000, en: false }));
    assert.equal((await p.doc()).data['1000'].item['1000'].u, 'C:\\e.exe');
  });

  it('reorder tabs and items from their positions', async () => {
    await reopen();
    await p.page.evaluate(() => {
      const list = document.getElementById('listTab');
      list.insertBefore(list.lastElementChild, list.firstElementChild);
      Fn.o.sortTabs();
      const icons = document.getElementById('listIcon');
      icons.insertBefore(icons.lastElementChild, icons.firstElementChild);
      Fn.o.sortItems();
    });
    const doc = await p.doc();
    assert.deepEqual(['1002', '1000', '1001'].map((k) => doc.data[k].order), [0, 1, 2]);
    assert.deepEqual([doc.data['1000'].item['1001'].o, doc.data['1000'].item['1000'].o], [0, 1]);
    assert.deepEqual(await shape(), ['JDB save', 'JDB save']);
  });

  it('a failed save alerts and keeps the change in memory', async () => {
    await reopen(THREE, { answers: { 'JDB save': false } });
    await p.page.evaluate(() => Fn.o.renameTab(1000, 'Renamed'));
    assert.deepEqual(p.dialogs, ['配置保存失败！']);
    assert.equal((await p.doc()).data['1000'].name, 'Renamed');
  });

  it('the hotkey list: ascending groups and items, only non-empty keys, identifiers as text', async () => {
    await reopen(db([
      { id: 1003, name: 'B', items: [{ id: 1009, key: 'F2' }, { id: 1004, key: '' }, { id: 1001, key: 'F3' }] },
      { id: 1000, name: 'A', order: 1, items: [{ id: 1005, key: 'F1' }, { id: 1006 }] },
    ]));
    await p.page.evaluate(() => Fn.o.regHotKeyItem());
    assert.deepEqual(await hotkeys(), [
      { key: 'F1', cid: '1000', id: '1005' }, { key: 'F3', cid: '1003', id: '1001' }, { key: 'F2', cid: '1003', id: '1009' }]);
  });
});

describe('targets, icon URLs and run requests', () => {
  let p;
  before(async () => {
    p = await openPanel(env, {
      jdb: db([{ id: 1000, name: 'G', items: [
        { id: 1000, n: 'hash', u: 'C:\\a#b.exe' },
        { id: 1001, n: 'web', u: 'URL:example.org', ico: 'C:\\i.png' },
        { id: 1002, n: 'quote', u: "C:\\it's \"here\".exe", ico: '' },
        { id: 1003, n: 'admin', u: 'C:\\x.exe', ar: true, pc: '2', p: '-a', d: 'C:\\' },
        { id: 1004, n: 'sys', u: '$$shutdown', pc: 0 },
      ] }]),
    });
    await p.page.evaluate(() => { delete JDB.data['1000'].item['1000'].ico; });
  });
  after(async () => { await p.page.close(); });

  it('counts a text as a local path by its first three characters', async () => {
    const cases = [
      ['C:\\a', 'C:\\a'], ['c:/x', 'c:/x'], ['D:|y', 'D:|y'], ['%temp%', '%temp%'], ['$recycle', '$recycle'],
      ['a.exe', 'a.exe'], ['..\\x', '..\\x'], ['\\\\srv\\s', '\\\\srv\\s'], ['ab.cd', 'ab.cd'],
      ['example.org', 'URL:example.org'], ['notepad', 'URL:notepad'], ['https://x.org', 'URL:https://x.org'], ['', 'URL:'],
      // Unix paths and rooted paths are local too.
      ['/usr/bin/gimp', '/usr/bin/gimp'], ['~/bin/tool', '~/bin/tool'], ['/x', '/x'], ['~x', 'URL:~x'], ['//srv', '//srv'],
    ];
    const got = await p.page.evaluate((c) => c.map(([t]) => Fn.o.toTarget(t)), cases);
    assert.deepEqual(got, cases.map((c) => c[1]));
  });

  it('builds icon sources and URLs', async () => {
    const r = await p.page.evaluate(() => {
      itemIconSuffix['1000'] = 'K1000';
      itemIconSuffix['1002'] = 'K1002';
      const g = (o) => Fn.o.getItemIconPath(Object.assign({ cid: 1000 }, o));
      return {
        hash: g({ id: 1000 }),
        hashSrc: g({ id: 1000, retPath: true }),
        webSrc: g({ id: 1001, retPath: true }),
        quote: g({ id: 1002 }),
        quoteRaw: g({ id: 1002, en: false, noCache: true }),
        renewed: g({ id: 1000, reCache: true }),
      };
    });
    assert.equal(r.hash, 'file:/cache/icon/K1000||1000||C:/a%23b.exe/');
    assert.equal(r.hashSrc, 'C:\\a#b.exe');
    assert.equal(r.webSrc, 'URL:|C:\\i.png');
    assert.equal(r.quote, 'file:/cache/icon/K1002||1002||C:/it\\\'s \\"here\\".exe|/');
    assert.equal(r.quoteRaw, 'file:/cache/icon/K1002||0||C:/it\'s "here".exe|/');
    assert.match(r.renewed, /^file:\/cache\/icon\/1000\d{13}\|\|1000\|\|/);
  });

  it('re-caching: CREATE with the source, a fresh picture URL', async () => {
    await p.clearCalls();
    const ok = await p.page.evaluate(() => Fn.o.reIconCache({ cid: 1000, id: 1001 }));
    assert.equal(ok, true);
    assert.deepEqual((await p.edits()).map((c) => c.join(' ')), ['listIcon CREATE iconCache 1001 URL:|C:\\i.png']);
  });

  it('run requests: mode, noHide, priority, explicit modes', async () => {
    await p.clearCalls();
    await p.page.evaluate(() => {
      Fn.menu.right.run({ cid: 1000, id: 1000 });
      Fn.menu.right.run({ cid: 1000, id: 1003 });
      Fn.menu.right.run({ cid: '1000', id: '1003', noHide: true });
      Fn.menu.right.run({ cid: 1000, id: 1003, ar: 'mini' });
      Fn.menu.right.run({ cid: 1000, id: 1004, ar: 'free', noHide: true });
      Fn.menu.right.run({ cid: 1000, id: 4242 });
    });
    assert.deepEqual((await p.edits()).map((c) => c.join(' ')), [
      'listIcon RUN null C:\\a#b.exe  ',
      'listIcon RUN admin|pc-2 C:\\x.exe -a C:\\',
      'listIcon RUN admin|noHide|pc-2 C:\\x.exe -a C:\\',
      'listIcon RUN mini|pc-2 C:\\x.exe -a C:\\',
      'listIcon RUN free|noHide $$shutdown  ',
    ]);
  });

  it('run all: every item of the group in identifier order, each with noHide', async () => {
    await p.clearCalls();
    await p.page.evaluate(() => Fn.menu.right.runAll(1000));
    assert.deepEqual((await p.edits()).map((c) => c[2] + ' ' + c[3]), [
      'null|noHide C:\\a#b.exe', 'null|noHide URL:example.org', "null|noHide C:\\it's \"here\".exe",
      'admin|noHide|pc-2 C:\\x.exe', 'null|noHide $$shutdown']);
  });
});
