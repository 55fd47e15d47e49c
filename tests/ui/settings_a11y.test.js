// The settings page as assistive technology reads it: axe-core finds no serious or critical fault
// on any of its tabs, in each language, and the About tab speaks the chosen language.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openSettings, langSet, axeFaults } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const TABS = ['1001', '1002', '1003', '1004', '1006', '1005'];

for (const code of ['zh-CN', 'en']) {
  describe('settings page in ' + code, () => {
    let p;
    const pack = langSet(code);
    before(async () => { p = await openSettings(env, { lang: pack, cfg: { language: '0', HotKey: 'Alt+Space' } }); });
    after(async () => { await p.page.close(); });

    for (const tab of TABS) {
      it('no serious or critical axe fault on tab ' + tab, async () => {
        await p.page.click('.list-tab-item[data-id="' + tab + '"]');
        if (tab === '1001') await p.page.click('#qqGroupBtn');
        await p.page.waitForTimeout(50);
        assert.deepEqual(await axeFaults(p.page), []);
      });
    }

    it('captions carry their key apart from the language they are written in', async () => {
      const v = await p.page.evaluate(() => [document.documentElement.lang,
        $('lang[lang]').map(function () { return this.getAttribute('lang'); }).get().filter((l, i, a) => a.indexOf(l) === i),
        $('.credit').text(), $('#qqGroup td').map(function () { return $(this).text(); }).get()]);
      assert.deepEqual(v, [code, [code], pack.credit, [pack.chatName, '— ' + pack.chatNote, pack.chatJoin]]);
    });
  });
}

describe('settings page by keyboard alone', () => {
  it('Tab and Shift+Tab leave the hotkey field, pressed or captured by the host; other keys are the hotkey', async () => {
    const p = await openSettings(env, { cfg: { HotKey: 'Alt+Space' } });
    try {
      const field = 'input[name="HotKey"]';
      // Where the focus is: the field, before it or after it.
      const around = () => p.page.evaluate((field) => {
        const f = $(field)[0];
        return f.compareDocumentPosition(document.activeElement) & Node.DOCUMENT_POSITION_FOLLOWING ? 'after'
          : f === document.activeElement ? 'field' : 'before';
      }, field);
      const text = () => p.page.evaluate((field) => $(field).val(), field);
      await p.page.evaluate(() => { SetPage.ui.selectTab($('input[name="HotKey"]').closest('.tab-content').attr('id').replace('setpanel_', '')); });
      await p.page.focus(field);
      await p.page.keyboard.press('Tab');
      assert.equal(await around(), 'after');
      await p.page.focus(field);
      await p.page.keyboard.press('Shift+Tab');
      assert.equal(await around(), 'before');
      for (const [captured, where] of [['Tab', 'after'], ['Shift+Tab', 'before'], ['Ctrl+Tab', 'field']]) {
        await p.page.focus(field);
        await p.page.evaluate(([field, captured]) => { $(field).val(captured); }, [field, captured]);
        assert.equal(await around(), where, captured);
      }
      assert.equal(await text(), 'Ctrl+Tab');
    } finally {
      await p.page.close();
    }
  });

  it('arrows move between the section tabs; Space ticks a named check box and saves it; the close button answers Enter', async () => {
    const p = await openSettings(env, { cfg: { autoStart: false } });
    try {
      await p.page.focus('#settab_1001');
      await p.page.keyboard.press('ArrowDown');
      const shown = await p.page.evaluate(() => [document.activeElement.id, $('#settab_1002').attr('aria-selected'),
        $('#setpanel_1002').hasClass('in'), $('#settab_1001').attr('tabindex')]);
      assert.deepEqual(shown, ['settab_1002', 'true', true, '-1']);
      await p.page.keyboard.press('End');
      assert.equal(await p.page.evaluate(() => document.activeElement.id), 'settab_1005');
      await p.page.keyboard.press('Home');
      await p.page.keyboard.press('ArrowDown');
      for (let i = 0; i < 6 && await p.page.evaluate(() => document.activeElement.getAttribute('name')) !== 'autoStart'; i++)
        await p.page.keyboard.press('Tab');
      const box = await p.page.evaluate(() => {
        const e = document.activeElement;
        return [e.tagName.toLowerCase(), e.getAttribute('role'), e.getAttribute('name'),
          document.getElementById(e.getAttribute('aria-labelledby')).textContent];
      });
      assert.deepEqual(box, ['checkbox', 'checkbox', 'autoStart', langSet().autoStart]);
      await p.page.keyboard.press('Space');
      assert.equal(await p.page.evaluate(() => document.activeElement.getAttribute('aria-checked')), 'true');
      assert.deepEqual(await p.saves(), [['autoStart', '1']]);
      await p.clearCalls();
      await p.page.focus('#listButton .close');
      await p.page.keyboard.press('Enter');
      assert.deepEqual((await p.calls()).filter((c) => c[0] === 'button'), [['button', '1001']]);
    } finally {
      await p.page.close();
    }
  });
});
