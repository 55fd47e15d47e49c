// The item editor, the Run dialog, the built-in items, the hotkey overview and the new blank item:
// what each dialog stores and the exact host calls of each save path; texts stay literal.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db, langMain } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const LANG = langMain();
const JDB = () => db([
  { id: 1000, name: 'Main', items: [
    { id: 1000, n: 'Web', u: 'URL:example.org', ico: '' },
    { id: 1001, n: 'Tool', u: 'C:\\tool.exe', p: '-x', d: 'C:\\work', key: 'Ctrl+Alt+T', t: 'old remark', pc: 0 },
    { id: 1002, n: 'Bin\n<two>', u: $recycle(), pc: 3 },
  ] },
  { id: 1001, name: 'Other', order: 1, items: [{ id: 1003, n: 'Keyed', u: 'C:\\k.exe', key: 'Ctrl+K' }] },
]);
function $recycle() { return '$recycle'; }

// Opens the editor of an item, applies field values ({name: value}; check boxes take booleans),
// confirms with OK, and returns the host calls made by the save and the stored record.
async function editAndSave(p, id, fields, button = 1000) {
  await p.clearCalls();
  await p.page.evaluate((id) => { window.__dlg = Fn.menu.right.edit({ cid: '1000', id: String(id) }); }, id);
  await p.page.evaluate(({ fields, button }) => {
    const rand = window.__dlg.rand;
    for (const [k, v] of Object.entries(fields)) {
      const el = document.getElementById(k + '_' + rand);
      if (el.type === 'checkbox') el.checked = v; else el.value = v;
    }
    $('#' + window.__dlg.id + ' [data-id="' + button + '"]').trigger($.Event('mouseup', { button: 0 }));
  }, { fields, button });
  return { calls: await p.edits(), rec: (await p.doc()).data['1000'].item[String(id)] };
}

describe('item editor', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB(), answers: { 'listIcon editIcon': 'C:\\icons.dll,4' } }); });
  after(async () => { await p.page.close(); });

  it('shows every field: target without "URL:", priority preselected, hotkey and icon', async () => {
    const v = await p.page.evaluate(() => {
      const d = Fn.menu.right.edit({ cid: '1000', id: '1001' });
      const r = d.rand;
      const out = ['eName', 'eTarget', 'eDir', 'eParam', 'eKey', 'eRemark', 'ePc', 'eIco'].map((k) => document.getElementById(k + '_' + r).value);
      out.push($('#eKey_' + r).attr('name'), $('#' + d.id + ' .header .text').text(), $('#ePc_' + r + ' option').map((i, o) => o.value).get().join(','));
      d.close();
      const w = Fn.menu.right.edit({ cid: '1000', id: '1000' });
      out.push(document.getElementById('eTarget_' + w.rand).value);
      w.close();
      return out;
    });
    assert.deepEqual(v, ['Tool', 'C:\\tool.exe', 'C:\\work', '-x', 'Ctrl+Alt+T', 'old remark', '0', '', 'HotKey',
      LANG.modal.edit.replace('{id}', '1001'), '2,1,0,4,5', 'example.org']);
  });

  // [what, item, fields, host calls, members of the stored record]
  const CASES = [
    ['only the remark: a save, no re-cache, no hotkey list', 1001, { eRemark: 'new\nremark' },
      [['JDB', 'save']], { t: 'new\nremark', u: 'C:\\tool.exe', key: 'Ctrl+Alt+T' }],
    ['a web target becomes a path: prefix gone, icon re-cached', 1000, { eTarget: 'C:\\x' },
      [['listIcon', 'CREATE', 'iconCache', '1000', 'C:\\x|'], ['JDB', 'save']], { u: 'C:\\x' }],
    ['a Unix path stays a path', 1000, { eTarget: '/usr/bin/gimp' },
      [['listIcon', 'CREATE', 'iconCache', '1000', '/usr/bin/gimp|'], ['JDB', 'save']], { u: '/usr/bin/gimp' }],
    ['a bare word becomes a web target', 1000, { eTarget: 'notepad' },
      [['listIcon', 'CREATE', 'iconCache', '1000', 'URL:|'], ['JDB', 'save']], { u: 'URL:notepad' }],
    ['hotkey changed: the list is sent before the save', 1001, { eKey: 'Ctrl+Q' },
      [['cmd', 'RegHotKeyItem', JSON.stringify([{ key: 'Ctrl+Q', cid: '1000', id: '1001' }, { key: 'Ctrl+K', cid: '1001', id: '1003' }])], ['JDB', 'save']], { key: 'Ctrl+Q' }],
    ['target and icon changed: one re-cache', 1001, { eTarget: 'C:\\new.exe', eIco: 'C:\\i.ico' },
      [['listIcon', 'CREATE', 'iconCache', '1001', 'C:\\new.exe|C:\\i.ico'], ['JDB', 'save']], { u: 'C:\\new.exe', ico: 'C:\\i.ico' }],
    ['cleared name, target and directory keep their values; parameters may become empty', 1001, { eName: '', eTarget: '', eDir: '', eParam: '' },
      [['JDB', 'save']], { n: 'Tool', u: 'C:\\new.exe', d: 'C:\\work', p: '' }],
    ['priority, admin and markup stored as text', 1001, { ePc: '4', eAdmin: true, eName: '<b>x</b> "q" \'s\'' },
      [['JDB', 'save']], { pc: '4', ar: true, n: '<b>x</b> "q" \'s\'' }],
    ['real-time priority is kept, not replaced by an offered one', 1002, { eRemark: 'r' }, [['JDB', 'save']], { pc: '3' }],
    ['a name with a line break survives an untouched one-line field; a target keeps its line breaks', 1002, { eTarget: 'C:\\a\nb.exe' },
      [['listIcon', 'CREATE', 'iconCache', '1002', 'C:\\a\nb.exe|'], ['JDB', 'save']], { n: 'Bin\n<two>', u: 'C:\\a\nb.exe' }],
    ['Cancel discards everything', 1001, { eName: 'Nope', eKey: '' }, [], { n: '<b>x</b> "q" \'s\'', key: 'Ctrl+Q' }],
  ];
  for (const [what, id, fields, calls, want] of CASES) {
    it(what, async () => {
      const r = await editAndSave(p, id, fields, what.startsWith('Cancel') ? 1001 : 1000);
      assert.deepEqual(r.calls.map((c) => (c[0] === 'JDB' ? c.slice(0, 2) : c)), calls);
      for (const [k, v] of Object.entries(want)) assert.deepEqual(r.rec[k], v, k);
    });
  }

  it('the tile caption follows the name and shows markup as text', async () => {
    const cap = await p.page.$eval('#listIcon .list-icon-item[data-id="1001"] p', (e) => [e.textContent, e.children.length]);
    assert.deepEqual(cap, ['<b>x</b> "q" \'s\'', 0]);
  });

  it('icon buttons: select puts the answer in, browse sends target|field, clean empties; no answer says so', async () => {
    await p.clearCalls();
    const r = await p.page.evaluate(() => {
      const d = Fn.menu.right.edit({ cid: '1000', id: '1001' });
      const $b = (w) => $('#' + d.id + ' button[data-icon="' + w + '"]');
      const ico = () => document.getElementById('eIco_' + d.rand).value;
      const notice = () => $('#eIcoNotice_' + d.rand).is(':visible') ? $('#eIcoNotice_' + d.rand).text() : '';
      const out = [];
      $b('select').trigger('click'); out.push(ico(), notice());
      window.__answers['listIcon editIconView'] = '';
      $b('browse').trigger('click'); out.push(ico(), notice());
      delete window.__answers['listIcon editIcon'];
      $b('select').trigger('click'); out.push(ico(), notice());
      $b('clean').trigger('click'); out.push(ico());
      d.close();
      return out;
    });
    assert.deepEqual(r, ['C:\\icons.dll,4', '', 'C:\\icons.dll,4', '', 'C:\\icons.dll,4', LANG.tips.iconUnavailable, '']);
    assert.deepEqual((await p.edits()).filter((c) => c[0] === 'listIcon'), [
      ['listIcon', 'editIcon', '1001'], ['listIcon', 'editIconView', 'C:\\new.exe|C:\\icons.dll,4'], ['listIcon', 'editIcon', '1001']]);
  });

  it('hotkey field: capture on focus with its id, off on blur; the host script fills it; keys typed in the page too', async () => {
    await p.clearCalls();
    const id = await p.page.evaluate(() => { window.__dlg = Fn.menu.right.edit({ cid: '1000', id: '1001' }); return 'eKey_' + window.__dlg.rand; });
    await p.page.focus('#' + id);
    await p.page.evaluate((id) => { $('#' + id).val('Ctrl+Shift+Q'); }, id);
    assert.equal(await p.page.$eval('#' + id, (e) => e.value), 'Ctrl+Shift+Q');
    for (const [keys, want] of [['Control+Alt+F5', 'Ctrl+Alt+F5'], ['Shift+Digit7', 'Shift+D7'], ['Escape', ''], ['Control+Comma', 'Ctrl+,'], ['Alt+KeyX', 'Alt+X'], ['Control+Shift+Alt+Slash', 'Ctrl+Shift+Alt+/']]) {
      await p.page.keyboard.press(keys);
      assert.equal(await p.page.$eval('#' + id, (e) => e.value), want, keys);
    }
    await p.page.focus('#eName_' + id.slice(5));
    assert.deepEqual((await p.edits()).filter((c) => c[1] === 'keyCapture'), [['cmd', 'keyCapture', '1', id], ['cmd', 'keyCapture', '0']]);
    assert.equal(await p.page.evaluate(() => document.querySelectorAll('.modal:not(.closing)').length), 1, 'Escape in the field does not close the dialog');
    await p.page.evaluate(() => window.__dlg.close());
  });
});

describe('new blank item', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: db([{ id: 1000, name: 'G', items: [{ id: 1000, n: 'A', u: 'C:\\a.exe' }] }]) }); });
  after(async () => { await p.page.close(); });

  const openNew = (p) => p.page.evaluate(() => {
    Fn.menu.pick.itemArea(1002);
    const d = $('.modal').last();
    return { id: d.attr('id'), rand: d.find('input[name="HotKey"]').attr('id').slice(5), title: d.find('.header .text').text() };
  });

  it('cancel adds nothing', async () => {
    await p.clearCalls();
    const d = await openNew(p);
    assert.equal(d.title, LANG.modal.edit.replace('{id}', '1001'));
    await p.page.evaluate((d) => $('#' + d.id + ' [data-id="1001"]').trigger($.Event('mouseup', { button: 0 })), d);
    assert.deepEqual(await p.edits(), []);
    assert.deepEqual(Object.keys((await p.doc()).data['1000'].item), ['1000']);
  });

  it('OK with an empty target keeps the dialog open and saves nothing; with a target the item is added', async () => {
    await p.clearCalls();
    const d = await openNew(p);
    await p.page.evaluate((d) => $('#' + d.id + ' [data-id="1000"]').trigger($.Event('mouseup', { button: 0 })), d);
    assert.equal(await p.page.evaluate((d) => [$('#' + d.id).length, $('#eNotice_' + d.rand).text()].join('|'), d), '1|' + LANG.tips.emptyTarget);
    assert.deepEqual(await p.edits(), []);
    await p.page.fill('#eName_' + d.rand, 'Gimp <x>');
    await p.page.fill('#eTarget_' + d.rand, '/usr/bin/gimp');
    await p.page.fill('#eRemark_' + d.rand, 'line1\nline2');
    await p.page.focus('#eName_' + d.rand);
    await p.page.keyboard.press('Enter');
    const calls = await p.edits();
    assert.deepEqual(calls.map((c) => c.slice(0, 2)), [['cmd', 'keyCapture'], ['listIcon', 'CREATE'], ['JDB', 'save']].filter((c) => c[1] !== 'keyCapture'));
    assert.deepEqual(calls[0], ['listIcon', 'CREATE', 'iconCache', '1001', '/usr/bin/gimp|']);
    const rec = (await p.doc()).data['1000'].item['1001'];
    assert.deepEqual([rec.n, rec.u, rec.t, rec.key, rec.pc], ['Gimp <x>', '/usr/bin/gimp', 'line1\nline2', '', '0']);
    assert.equal(await p.page.$eval('#listIcon .list-icon-item[data-id="1001"] p', (e) => e.textContent), 'Gimp <x>');
  });
});

describe('Run dialog, built-in items, hotkey overview', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB() }); });
  after(async () => { await p.page.close(); });

  // [target, parameters, directory, admin, request]
  const RUNS = [
    ['notepad', '', '', false, ['listIcon', 'RUN', 'null', 'notepad', '', '']],
    ['/usr/bin/env', 'a "b"', '/tmp', true, ['listIcon', 'RUN', 'admin', '/usr/bin/env', 'a "b"', '/tmp']],
    ['<x>', '', '', false, ['listIcon', 'RUN', 'null', '<x>', '', '']],
  ];
  for (const [t, prm, dir, admin, want] of RUNS) {
    it('Run: ' + t, async () => {
      await p.clearCalls();
      const r = await p.page.evaluate(() => modalExecute().rand);
      await p.page.waitForFunction((r) => document.activeElement && document.activeElement.id === 'rTarget_' + r, r);
      await p.page.keyboard.type(t);
      await p.page.evaluate(({ r, prm, dir, admin }) => {
        document.getElementById('rParam_' + r).value = prm;
        document.getElementById('rDir_' + r).value = dir;
        document.getElementById('rAdmin_' + r).checked = admin;
      }, { r, prm, dir, admin });
      await p.page.keyboard.press('Enter');
      assert.deepEqual(await p.edits(), [want]);
    });
  }

  it('built-in items: each click adds one at once and saves; a clicked tile fades and no longer reacts', async () => {
    await p.clearCalls();
    const d = await p.page.evaluate(() => Fn.menu.top.addBuiltItems().id);
    const tiles = await p.page.$$('#' + d + ' .list-icon-item');
    assert.equal(tiles.length, 35);
    assert.equal(await tiles[0].$eval('p', (e) => e.textContent), LANG.builtItems.shutdown);
    await tiles[0].click();
    await tiles[0].click();
    await tiles[27].click();
    const calls = await p.edits();
    assert.deepEqual(calls.map((c) => c.slice(0, 2)), [['JDB', 'save'], ['JDB', 'save']]);
    const items = Object.values((await p.doc()).data['1000'].item).slice(-2);
    assert.deepEqual(items.map((r) => [r.n, r.u, r.p]), [[LANG.builtItems.shutdown, '$$shutdown', ''], ['hosts', '%windir%/System32/notepad.exe', '%windir%/system32/drivers/etc/hosts']]);
    await p.page.waitForTimeout(150);
    assert.equal(await tiles[0].evaluate((e) => e.style.opacity), '0.5');
  });

  it('hotkey overview: keyed items in identifier order; clearing a hotkey removes the row and re-sends the list', async () => {
    const d = await p.page.evaluate(() => Fn.menu.top.HotKeyView().id);
    const rows = () => p.page.$$eval('#' + d + ' .list-icon-item', (r) => r.map((e) => e.querySelector('p').textContent + '=' + e.querySelector('.note').textContent));
    assert.deepEqual(await rows(), ['Tool=Ctrl+Alt+T', 'Keyed=Ctrl+K']);
    await p.clearCalls();
    await p.page.click('#' + d + ' .list-icon-item[data-id="1001"]');
    await p.page.evaluate(() => {
      const e = $('.modal').last();
      e.find('input[name="HotKey"]').val('');
      e.find('[data-id="1000"]').trigger($.Event('mouseup', { button: 0 }));
    });
    assert.deepEqual(await rows(), ['Keyed=Ctrl+K']);
    assert.deepEqual((await p.edits()).filter((c) => c[1] === 'RegHotKeyItem'), [['cmd', 'RegHotKeyItem', JSON.stringify([{ key: 'Ctrl+K', cid: '1001', id: '1003' }])]]);
  });
});

describe('menus and mended behaviour', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB(), cfg: { disableTabHover: false, tabHoverDelay: 400 } }); });
  after(async () => { await p.page.close(); });

  it('tile menus by target: built-in offers edit and delete; web items no run modes', async () => {
    const ids = await p.page.evaluate(() => ['1000', '1001', '1002'].map((id) => Fn.menu.entries.tile('1000', id).map((e) => (e === '-' ? '-' : e.aID)).join(' ')));
    assert.deepEqual(ids, ['2006 2011 2007 2008 - 2005 2010', '2001 2002 2003 2004 - 2006 2011 2007 2008 - 2005 2010', '2005 2010']);
  });

  it('custom icon from the tile menu: the answer becomes ico and is saved; no answer changes nothing', async () => {
    await p.clearCalls();
    await p.page.evaluate(() => { window.__answers['listIcon editIcon'] = 'C:\\x.ico'; Fn.menu.pick.tile(2011, '1000', '1001'); });
    assert.equal((await p.doc()).data['1000'].item['1001'].ico, 'C:\\x.ico');
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2)), [['listIcon', 'editIcon'], ['JDB', 'save']]);
    await p.clearCalls();
    await p.page.evaluate(() => { delete window.__answers['listIcon editIcon']; Fn.menu.pick.tile(2011, '1000', '1001'); });
    assert.equal(await p.page.$eval('.modal:not(.closing) .body', (e) => e.textContent), LANG.tips.iconUnavailable);
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 2)), [['listIcon', 'editIcon']]);
    await p.page.evaluate(() => $('.modal:not(.closing) [data-id="1001"]').trigger($.Event('mouseup', { button: 0 })));
    await p.page.waitForFunction(() => !document.querySelector('.modal'));
  });

  it('deleting a group asks first: Cancel keeps it, OK removes it', async () => {
    await p.clearCalls();
    await p.page.evaluate(() => Fn.menu.pick.tab(1003, '1001'));
    assert.equal(await p.page.$eval('.modal .body', (e) => e.textContent), LANG.tips.delCategory.replace('{name}', 'Other'));
    assert.deepEqual(await p.edits(), []);
    await p.page.evaluate(() => $('.modal [data-id="1001"]').trigger($.Event('mouseup', { button: 0 })));
    assert.ok((await p.doc()).data['1001']);
    await p.page.evaluate(() => Fn.menu.pick.tab(1003, '1001'));
    await p.page.evaluate(() => $('.modal').last().find('[data-id="1000"]').trigger($.Event('mouseup', { button: 0 })));
    assert.equal((await p.doc()).data['1001'], undefined);
    assert.deepEqual((await p.edits()).map((c) => c.slice(0, 3)), [['listIcon', 'DEL', 'iconCache'], ['JDB', 'save', (await p.edits())[1][2]], ['cmd', 'RegHotKeyItem', '[{"key":"Ctrl+Alt+T","cid":"1000","id":"1001"}]']]);
  });

  it('tab hover waits only when the delay is switched on', async () => {
    await p.page.evaluate(() => Fn.h.addTabItem('Second'));
    const tab = async () => (await p.page.$$('#listTab .list-tab-item'))[1];
    const hoverAndRead = async (enable) => {
      await p.page.evaluate((on) => { window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(JSON.parse(window.__answers['loadCfg getJson']), { enableTabHoverDelay: on })); loadCfg(); Fn.o.tabSelectFirst(); }, enable);
      await p.page.mouse.move(300, 300);
      await (await tab()).hover();
      await p.page.waitForTimeout(120);
      return p.page.$eval('#listTab .list-tab-item.active', (e) => e.textContent);
    };
    assert.equal(await hoverAndRead(false), 'Second');
    await p.page.evaluate(() => { $('#listTab .list-tab-item').removeClass('active'); Fn.h.tabRelease($('#listTab .list-tab-item').first()); });
    assert.equal(await hoverAndRead(true), 'Main');
  });

  it('the page language follows the pack; tile captions break between words', async () => {
    assert.equal(await p.page.evaluate(() => document.documentElement.lang), LANG.lang);
    const q = await openPanel(env, { lang: langMain('zh-TW'), cfg: { layouNameLine: 1 }, jdb: db([{ id: 1000, name: 'G', items: [{ id: 1000, n: 'Visual Studio Code', u: 'C:\\c.exe' }, { id: 1001, n: '中文名称很长的一个项目', u: 'C:\\d.exe' }] }]) });
    assert.equal(await q.page.evaluate(() => document.documentElement.lang), 'zh-TW');
    const lines = await q.page.evaluate(() => [...document.querySelectorAll('#listIcon p')].map((p) => {
      const r = document.createRange();
      const t = p.firstChild;
      const words = t.textContent === 'Visual Studio Code' ? [[0, 6], [7, 13]] : [[0, 2]];
      return words.map(([a, b]) => { r.setStart(t, a); r.setEnd(t, b); return r.getClientRects().length; });
    }));
    assert.deepEqual(lines, [[1, 1], [1]]);
    const cjk = await q.page.evaluate(() => { const p = document.querySelectorAll('#listIcon p')[1]; return Math.round(p.scrollHeight / 15); });
    assert.ok(cjk >= 2, 'CJK text wraps');
    await q.page.close();
  });
});
