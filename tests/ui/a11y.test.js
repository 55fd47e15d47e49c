// What a screen reader and a keyboard alone get from the panel: axe-core finds no serious or
// critical fault in any layer, the selected tile and search entry are the active descendant with
// their position, menus open and work by key, dialogs hold the focus, reduced motion is obeyed.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db, langMain, axeFaults } = require('./harness');

const LANG = langMain();

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const JDB = () => db([
  { id: 1000, name: 'Main', items: [
    { id: 1000, n: 'Apple', u: 'C:\\apple.exe', t: 'fruit <b>remark</b>' },
    { id: 1001, n: 'Zebra', u: 'C:\\zebra.exe', key: 'Ctrl+Z' },
    { id: 1002, n: '<img src=x onerror=alert(1)>', u: 'URL:example.org' },
  ] },
  { id: 1001, name: 'Other', order: 1, items: [{ id: 1003, n: 'Ant', u: 'C:\\ant.exe' }] },
]);

// Waits until no dialog is moving and every closed one has gone.
const settled = (page) => page.waitForFunction(() => !$(':animated').length && !$('.modal.closing').length);

describe('axe-core: no serious or critical fault', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB() }); });
  after(async () => { await p.page.close(); });

  // [layer, how to open it in the page]
  const LAYERS = [
    ['the panel with a selected tile', () => { $('#listIcon .list-icon-item').eq(1).addClass('hover'); Fn.a11y.select($('#listIcon .list-icon-item')[1]); }],
    ['the search layer with results', () => { Fn.menu.top.searchShow(); $('#searchInput').val('a'); Fn.search.so(); }],
    ['a tile menu', () => { Fn.h.menuByKey(); }],
    ['the item editor', () => { Fn.menu.right.edit({ cid: '1000', id: '1000' }); }],
    ['the new item editor', () => { Fn.menu.right.edit({ cid: '1000', isNew: true }); }],
    ['the rename dialog', () => { Fn.menu.left.reName('1000'); }],
    ['a confirmation', () => { Fn.menu.right.delItem('1000', '1001'); }],
    ['the Run dialog', () => { modalExecute(); }],
    ['the built-in items', () => { Fn.menu.top.addBuiltItems(); }],
    ['the hotkey overview', () => { Fn.menu.top.HotKeyView(); }],
    ['the taken-hotkey dialog', () => { Fn.first.hotkeyDialog(); }],
  ];
  for (const [what, open] of LAYERS) {
    it(what, async () => {
      await p.page.evaluate(open);
      await p.page.waitForTimeout(50);
      await settled(p.page);
      try {
        assert.deepEqual(await axeFaults(p.page), []);
      } finally {
        await p.page.evaluate(() => {
          Fn.menu.hide();
          $('.modal .content .closeBtn').trigger($.Event('mouseup', { button: 0 }));
          Fn.menu.top.searchHide();
          $('#listIcon .hover').removeClass('hover');
        });
        await settled(p.page);
      }
    });
  }
});

// The accessible state of the panel: [role, name, description, selected, position, set size].
// The description is the text of the element aria-describedby names.
const state = (page, sel) => page.evaluate((sel) => $(sel).map(function () {
  const note = document.getElementById(this.getAttribute('aria-describedby'));
  return [[this.getAttribute('role'), this.getAttribute('aria-label') || this.textContent, note ? note.textContent : null,
    this.getAttribute('aria-selected'), this.getAttribute('aria-posinset'), this.getAttribute('aria-setsize')]];
}).get(), sel);

describe('roles, names and the selection as the bus reads them', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB() }); });
  after(async () => { await p.page.close(); });

  it('tabs, tiles and title-bar buttons carry roles and names as text', async () => {
    assert.deepEqual(await state(p.page, '#listTab .list-tab-item'), [
      ['tab', 'Main', null, 'true', null, null], ['tab', 'Other', null, 'false', null, null]]);
    assert.deepEqual(await state(p.page, '#listIcon .list-icon-item'), [
      ['option', 'Apple', 'fruit <b>remark</b>', 'false', '1', '3'],
      ['option', 'Zebra', null, 'false', '2', '3'],
      ['option', '<img src=x onerror=alert(1)>', null, 'false', '3', '3']]);
    assert.deepEqual((await state(p.page, '#listButton .list-button-item')).map((s) => s.slice(0, 2)),
      ['search', 'menu', 'mini', 'close'].map((k) => ['button', LANG.a11y[k]]));
    const panel = await p.page.evaluate(() => [$('#listTab').attr('role'), $('#listIcon').attr('role'), $('#listIcon').attr('aria-labelledby'),
      $('#searchInput').attr('aria-label'), document.querySelectorAll('#listIcon img').length]);
    assert.deepEqual(panel, ['tablist', 'listbox', 'tab_1000', LANG.a11y.searchBox, 0]);
  });

  it('arrow keys move the active descendant of the focused tile list; Tab announces the next group', async () => {
    const seen = [];
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowLeft']) {
      await p.page.keyboard.press(key);
      seen.push(await p.page.evaluate(() => {
        const list = document.activeElement;
        const cur = document.getElementById(list.getAttribute('aria-activedescendant'));
        return [list.id, cur.textContent, cur.getAttribute('aria-selected'), $('#listIcon [aria-selected="true"]').length];
      }));
    }
    assert.deepEqual(seen, [['listIcon', 'Apple', 'true', 1], ['listIcon', 'Zebra', 'true', 1], ['listIcon', 'Apple', 'true', 1]]);
    await p.page.keyboard.press('Tab');
    assert.deepEqual(await p.page.evaluate(() => [$('#a11yStatus').text(), $('#listIcon').attr('aria-labelledby'),
      $('#listIcon').attr('aria-activedescendant') || null, $('#tab_1001').attr('aria-selected')]), ['Other', 'tab_1001', null, 'true']);
    await p.page.keyboard.press('Shift+Tab');
  });

  it('search: the field owns the result list; the count is announced; arrows move the announced entry', async () => {
    await p.page.keyboard.type('a');
    await p.page.waitForFunction(() => $('#listIconSearch .list-icon-item').length > 0);
    const first = await p.page.evaluate(() => {
      const input = document.getElementById('searchInput');
      return [document.activeElement.id, input.getAttribute('role'), input.getAttribute('aria-expanded'),
        document.getElementById(input.getAttribute('aria-activedescendant')).getAttribute('aria-posinset'),
        $('#listIconSearch .list-icon-item').map(function () { return this.getAttribute('aria-setsize'); }).get().join(),
        $('#a11yStatus').text()];
    });
    const n = await p.page.evaluate(() => $('#listIconSearch .list-icon-item').length);
    assert.deepEqual(first, ['searchInput', 'combobox', 'true', '1', Array(n).fill(String(n)).join(), LANG.a11y.found.replace('{n}', n)]);
    await p.page.keyboard.press('ArrowDown');
    assert.equal(await p.page.evaluate(() => $('#' + $('#searchInput').attr('aria-activedescendant')).attr('aria-posinset')), '2');
    await p.page.keyboard.press('Backspace');
    // One result is one, not "1 results".
    await p.page.keyboard.type('zeb');
    await p.page.waitForFunction(() => $('#listIconSearch .list-icon-item').length === 1);
    assert.equal(await p.page.evaluate(() => $('#a11yStatus').text()), LANG.a11y.foundOne);
    for (let i = 0; i < 3; i++) await p.page.keyboard.press('Backspace');
    await p.page.keyboard.type('qqqqqqqq');
    assert.deepEqual(await p.page.evaluate(() => [$('#searchInput').attr('aria-expanded'), $('#a11yStatus').text()]),
      ['false', LANG.a11y.none]);
    await p.page.keyboard.press('Escape');
    assert.equal(await p.page.evaluate(() => $('#a11yStatus').text()), '');
  });
});

describe('a tile\'s remark as its description', () => {
  it('follows the remark as text: edited, cleared, and gone with the tile or the shown group', async () => {
    const p = await openPanel(env, { jdb: JDB() });
    try {
      // [ids of the notes, elements among them that are not plain spans]
      const notes = () => p.page.evaluate(() => [$('#a11yNotes').children().map(function () { return this.id; }).get(),
        $('#a11yNotes *').not('span').length]);
      const edit = (id, remark) => p.page.evaluate(([id, remark]) => {
        const d = Fn.menu.right.edit({ cid: '1000', id: id });
        $('#eRemark_' + d.rand).val(remark);
        d.close(1000);
      }, [id, remark]);
      assert.deepEqual(await notes(), [['tile_1000_1000_note'], 0], 'the remark\'s markup stays text');
      await edit('1001', 'striped');
      await edit('1000', '');
      await settled(p.page);
      assert.deepEqual((await state(p.page, '#listIcon .list-icon-item')).map((s) => s.slice(1, 3)),
        [['Apple', null], ['Zebra', 'striped'], ['<img src=x onerror=alert(1)>', null]]);
      assert.deepEqual(await notes(), [['tile_1000_1001_note'], 0]);
      await p.page.evaluate(() => { Fn.o.delItem('1000', '1001'); });
      assert.deepEqual(await notes(), [[], 0], 'deleted with its tile');
      await edit('1000', 'red');
      await p.page.evaluate(() => { Fn.h.showGroup('1001'); });
      assert.deepEqual(await notes(), [[], 0], 'another group shown');
      await p.page.evaluate(() => { Fn.h.showGroup('1000'); });
      assert.deepEqual(await notes(), [['tile_1000_1000_note'], 0], 'drawn again with the group');
    } finally {
      await p.page.close();
    }
  });
});

describe('menus by key', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB() }); });
  after(async () => { await p.page.close(); });

  const menuState = async (page) => page.evaluate(() => {
    const m = $('.contextmenu.contextmenu-show [role="menu"]');
    return m.length ? [m.find('[role="menuitem"]').map(function () { return this.textContent; }).get(), document.activeElement.textContent] : null;
  });

  it('the menu key opens the selected tile\'s menu focused on its first entry; arrows and Enter pick', async () => {
    await p.page.keyboard.press('ArrowRight');
    await p.page.keyboard.press('ContextMenu');
    const [labels, focused] = await menuState(p.page);
    assert.equal(labels[labels.length - 2], LANG.menu.edit);
    assert.equal(focused, labels[0]);
    await p.page.keyboard.press('ArrowUp');
    await p.page.keyboard.press('ArrowUp');
    assert.equal((await menuState(p.page))[1], LANG.menu.edit);
    await p.clearCalls();
    await p.page.keyboard.press('Enter');
    await p.page.waitForSelector('.modal .content[role="dialog"]');
    const dlg = await p.page.evaluate(() => [$('.modal .content').attr('aria-labelledby') === $('.modal .header .text').attr('id'),
      $('.modal .header .text').text(), $('.contextmenu.contextmenu-show').length, $('#listIcon .list-icon-item.hover').text()]);
    assert.deepEqual(dlg, [true, LANG.modal.edit.replace('{id}', '1000'), 0, 'Apple']);
    assert.deepEqual(await p.edits(), [], 'nothing ran, nothing saved');
    await p.page.keyboard.press('Escape');
    await settled(p.page);
  });

  it('Shift+F10 without a selected tile opens the shown group\'s menu; Esc closes only the menu', async () => {
    await p.page.evaluate(() => { Fn.h.showGroup('1000'); });
    await p.clearCalls();
    await p.page.keyboard.press('Shift+F10');
    assert.equal((await menuState(p.page))[0][1], LANG.menu.reName);
    await p.page.keyboard.press('Escape');
    assert.equal(await menuState(p.page), null);
    assert.deepEqual((await p.calls()).filter((c) => c[0] === 'button'), [], 'the panel stays');
    await p.page.keyboard.press('Escape');
    assert.deepEqual((await p.calls()).filter((c) => c[0] === 'button'), [['button', '1002']], 'the next Esc hides it');
  });
});

describe('moving by keys, as dragging does', () => {
  it('Alt+arrows move the selected tile, Alt+Page Down the shown group; saved and announced', async () => {
    const p = await openPanel(env, { jdb: JDB() });
    try {
      await p.page.keyboard.press('ArrowRight');
      await p.clearCalls();
      await p.page.keyboard.press('Alt+ArrowRight');
      const after = await p.page.evaluate(() => [$('#listIcon .list-icon-item').map(function () { return this.textContent; }).get(),
        $('#listIcon .hover').text(), $('#listIcon').attr('aria-activedescendant'), $('#a11yStatus').text(),
        $('#listIcon .list-icon-item').map(function () { return this.getAttribute('aria-posinset'); }).get()]);
      assert.deepEqual(after, [['Zebra', 'Apple', '<img src=x onerror=alert(1)>'], 'Apple', 'tile_1000_1000',
        LANG.a11y.moved.replace('{name}', 'Apple').replace('{n}', '2').replace('{m}', '3'), ['1', '2', '3']]);
      const items = (await p.doc()).data['1000'].item;
      assert.deepEqual([items['1001'].o, items['1000'].o, items['1002'].o], [0, 1, 2]);
      assert.equal((await p.edits()).filter((c) => c[0] === 'JDB').length, 1, 'saved once');
      await p.page.keyboard.press('Alt+ArrowLeft');
      await p.page.keyboard.press('Alt+ArrowLeft');
      assert.deepEqual(await p.page.evaluate(() => $('#listIcon .list-icon-item').map(function () { return this.textContent; }).get()),
        ['Apple', 'Zebra', '<img src=x onerror=alert(1)>'], 'the first tile stays first');
      await p.page.keyboard.press('Alt+PageDown');
      const tabs = await p.page.evaluate(() => [$('#listTab .list-tab-item').map(function () { return this.textContent; }).get(),
        $('#listTab .active').text()]);
      assert.deepEqual(tabs, [['Other', 'Main'], 'Main']);
      const doc = (await p.doc()).data;
      assert.ok(doc['1001'].order < doc['1000'].order, JSON.stringify([doc['1000'].order, doc['1001'].order]));
    } finally {
      await p.page.close();
    }
  });
});

describe('title-bar buttons by key', () => {
  it('F6 reaches the buttons, Tab goes along them and on to the tiles, Enter presses one', async () => {
    const p = await openPanel(env, { jdb: JDB(), cfg: { topBtnSearch: true, topBtnMenu: true, topBtnMini: true, topBtnClose: true } });
    try {
      const at = () => p.page.evaluate(() => document.activeElement.getAttribute('aria-label') || document.activeElement.id);
      await p.page.keyboard.press('F6');
      assert.equal(await at(), LANG.a11y.search);
      await p.page.keyboard.press('Tab');
      assert.equal(await at(), LANG.a11y.menu);
      await p.clearCalls();
      await p.page.keyboard.press('Tab');
      await p.page.keyboard.press('Tab');
      await p.page.keyboard.press('Tab');
      assert.deepEqual([await at(), await p.page.evaluate(() => $('#listTab .active').text())], ['listIcon', 'Main'],
        'past the last button to the tiles, the group unchanged');
      await p.page.keyboard.press('F6');
      await p.page.keyboard.press('Shift+Tab');
      assert.equal(await at(), 'listIcon', 'Shift+Tab from the first button leaves the bar');
      await p.page.keyboard.press('F6');
      await p.page.keyboard.press('Tab');
      await p.page.keyboard.press('Tab');
      await p.page.keyboard.press('Enter');
      assert.deepEqual((await p.calls()).filter((c) => c[0] === 'button'), [['button', '1002']], 'Enter on Minimise');
    } finally {
      await p.page.close();
    }
  });
});

describe('dialogs by key', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB() }); });
  after(async () => { await p.page.close(); });

  it('Tab and Shift+Tab go round the editor\'s controls and never leave it; every field is labelled', async () => {
    await p.page.evaluate(() => { window.__d = Fn.menu.right.edit({ cid: '1000', id: '1000' }); });
    await settled(p.page);
    const count = await p.page.evaluate(() => $('.modal .content').find(Fn.a11y.FOCUSABLE).filter(':visible').length);
    const inside = [];
    for (let i = 0; i < count + 2; i++) {
      await p.page.keyboard.press('Tab');
      inside.push(await p.page.evaluate(() => !!document.activeElement.closest('.modal .content')));
    }
    await p.page.keyboard.press('Shift+Tab');
    inside.push(await p.page.evaluate(() => !!document.activeElement.closest('.modal .content')));
    assert.ok(inside.every(Boolean), JSON.stringify(inside));
    const unlabelled = await p.page.evaluate(() => $('.modal input, .modal textarea, .modal select').filter(function () {
      return !this.labels || !this.labels.length;
    }).length);
    assert.equal(unlabelled, 0);
    await p.page.evaluate(() => window.__d.close());
    await settled(p.page);
  });

  it('Tab and Shift+Tab leave the hotkey field, pressed or captured by the host; other keys are the hotkey', async () => {
    const d = await p.page.evaluate(() => { window.__d = Fn.menu.right.edit({ cid: '1000', id: '1001' }); return window.__d.rand; });
    await settled(p.page);
    const at = () => p.page.evaluate((d) => [document.activeElement.id.replace('_' + d, ''), $('#eKey_' + d).val()], d);
    await p.page.focus('#eKey_' + d);
    await p.page.keyboard.press('Tab');
    assert.deepEqual(await at(), ['eRemark', 'Ctrl+Z'], 'Tab goes on to the next field');
    await p.page.keyboard.press('Shift+Tab');
    await p.page.keyboard.press('Shift+Tab');
    assert.deepEqual(await at(), ['eAdmin', 'Ctrl+Z'], 'Shift+Tab goes back');
    // The host writes what it captured with val().
    await p.page.focus('#eKey_' + d);
    await p.page.evaluate((d) => { $('#eKey_' + d).val('Tab'); }, d);
    assert.deepEqual(await at(), ['eRemark', 'Ctrl+Z']);
    await p.page.focus('#eKey_' + d);
    await p.page.evaluate((d) => { $('#eKey_' + d).val('Shift+Tab'); }, d);
    assert.deepEqual(await at(), ['eAdmin', 'Ctrl+Z']);
    await p.page.focus('#eKey_' + d);
    await p.page.evaluate((d) => { $('#eKey_' + d).val('Ctrl+Tab'); $('#eRemark_' + d).val('Tab'); }, d);
    await p.page.keyboard.press('Alt+Tab');
    assert.deepEqual(await at(), ['eKey', 'Alt+Tab'], 'with Ctrl or Alt, Tab is a hotkey');
    assert.equal(await p.page.evaluate((d) => $('#eRemark_' + d).val(), d), 'Tab', 'other fields take the text');
    await p.page.evaluate(() => window.__d.close());
    await settled(p.page);
    const shown = await p.page.evaluate(() => {
      Fn.db.item('1000', '1001').key = 'Tab';
      window.__d = Fn.menu.right.edit({ cid: '1000', id: '1001' });
      return $('#eKey_' + window.__d.rand).val();
    });
    assert.equal(shown, 'Tab', 'a stored Tab is shown');
    await p.page.evaluate(() => window.__d.close());
    await settled(p.page);
  });

  it('Enter on Cancel cancels; Enter in a field confirms; Enter on a built-in tile adds it', async () => {
    await p.clearCalls();
    await p.page.evaluate(() => { Fn.menu.left.reName('1000'); });
    await settled(p.page);
    await p.page.keyboard.type('X');
    await p.page.focus('.modal .footer [data-id="1001"]');
    await p.page.keyboard.press('Enter');
    await settled(p.page);
    assert.equal((await p.doc()).data['1000'].name, 'Main');
    await p.page.evaluate(() => { Fn.menu.left.reName('1000'); });
    await settled(p.page);
    await p.page.keyboard.type('Renamed');
    await p.page.keyboard.press('Enter');
    await settled(p.page);
    assert.equal((await p.doc()).data['1000'].name, 'Renamed');

    await p.page.evaluate(() => { Fn.menu.top.addBuiltItems(); });
    await settled(p.page);
    await p.page.focus('.modal .dialogList .list-icon-item');
    await p.page.keyboard.press('Enter');
    await p.page.keyboard.press(' ');
    const after = await p.page.evaluate(() => [$('.modal:not(.closing)').length, Fn.db.items('1000').length]);
    assert.deepEqual(after, [1, 4], 'one item added, the dialog still open');
  });
});

describe('forced colours', () => {
  it('the selected tile and the shown group stay marked when the system replaces the colours', async () => {
    const p = await openPanel(env, { jdb: JDB() });
    await p.page.emulateMedia({ forcedColors: 'active' });
    try {
      await p.page.keyboard.press('ArrowRight');
      const look = await p.page.evaluate(() => {
        const css = (el) => { const s = getComputedStyle(el); return [s.backgroundColor, s.outlineStyle]; };
        const tiles = $('#listIcon .list-icon-item'), tabs = $('#listTab .list-tab-item');
        return { tile: css(tiles[0]), other: css(tiles[1]), tab: css(tabs.filter('.active')[0]), otherTab: css(tabs.not('.active')[0]) };
      });
      assert.notEqual(look.tile[0], look.other[0], JSON.stringify(look));
      assert.notEqual(look.tab[0], look.otherTab[0], JSON.stringify(look));
      assert.deepEqual([look.tile[1], look.tab[1]], ['solid', 'solid']);
    } finally {
      await p.page.close();
    }
  });
});

describe('reduced motion', () => {
  it('dialogs appear at once and menus do not fade', async () => {
    const p = await openPanel(env, { jdb: JDB() });
    await p.page.emulateMedia({ reducedMotion: 'reduce' });
    try {
      await p.page.waitForFunction(() => Fn.motion.reduced());
      const v = await p.page.evaluate(() => {
        const d = Fn.menu.right.edit({ cid: '1000', id: '1000' });
        const box = $('#' + d.id + ' .content');
        const out = [$.fx.off, box.css('opacity'), box[0].style.top];
        d.close();
        Fn.h.menuByKey();
        out.push($('.contextmenu.contextmenu-show .contextmenu-menu').hasClass('fade'));
        return out;
      });
      assert.deepEqual(v, [true, '1', '50%', false]);
      await p.page.emulateMedia({ reducedMotion: 'no-preference' });
      await p.page.waitForFunction(() => $.fx.off === false);
    } finally {
      await p.page.close();
    }
  });
});
