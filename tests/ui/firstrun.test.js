// The first start of a data folder: a taken panel hotkey opens a dialog that takes another
// combination (stored by the host only once it could be registered); a desktop without global
// hotkeys gets the way to bind the toggle command; otherwise nothing opens.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, langMain } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const L = langMain();
const fill = (text, values) => text.replace(/\{(\w+)\}/g, (m, k) => (k in values ? String(values[k]) : m));
const dialog = (p) => p.page.evaluate(() => {
  const box = $('.modal:not(.closing) .content');
  return box.length ? [box.find('.header .text').text(), box.find('.body').text(), box.attr('role'),
    document.getElementById(box.attr('aria-describedby') || '') ? 'described' : 'not described'] : null;
});

describe('first start with the panel hotkey taken', () => {
  it('says which combination is taken and keeps asking until one could be registered', async () => {
    const p = await openPanel(env, { cfg: { panelHotKey: 'Alt+Space' }, answers: { 'cmd hotkeyDialog': 'taken', 'cmd setPanelHotKey': 'taken' } });
    try {
      await p.page.waitForSelector('.modal .content input[name="HotKey"]');
      assert.deepEqual(await dialog(p), [L.tips.hotkeyDialogTitle,
        fill(L.tips.hotkeyDialogText, { key: 'Alt+Space' }) + L.tips.hotkeyDialogField, 'dialog', 'described']);
      await p.page.waitForFunction(() => document.activeElement.name === 'HotKey');
      const field = await p.page.evaluate(() => [document.activeElement.labels.length, document.activeElement.readOnly]);
      assert.deepEqual(field, [1, true]);
      // The keys as this page sees them where the host does not capture them.
      await p.page.keyboard.press('Control+Alt+KeyK');
      await p.page.click('.modal .footer [data-id="1000"]');
      assert.equal(await p.page.evaluate(() => $('.modal:not(.closing) .hotkey-state').text()), fill(L.tips.hotkeyDialogStillTaken, { key: 'Ctrl+Alt+K' }));
      assert.equal(await p.page.evaluate(() => $('.modal:not(.closing) input[name="HotKey"]').val()), '');
      await p.page.evaluate(() => { window.__answers['cmd setPanelHotKey'] = 'registered'; });
      await p.page.keyboard.press('Control+Shift+KeyL');
      await p.page.click('.modal .footer [data-id="1000"]');
      await p.page.waitForFunction(() => !$('.modal:not(.closing)').length);
      assert.deepEqual((await p.calls()).filter((c) => c[1] === 'setPanelHotKey'),
        [['cmd', 'setPanelHotKey', 'Ctrl+Alt+K'], ['cmd', 'setPanelHotKey', 'Ctrl+Shift+L']]);
      // The first-start hint names the new combination.
      assert.ok((await p.page.$eval('#emptyHint', (e) => e.textContent)).includes(fill(L.tips.hintHotkey, { key: 'Ctrl+Shift+L' })));
    } finally {
      await p.page.close();
    }
  });

  it('a desktop without global hotkeys is told how to bind the toggle command', async () => {
    const p = await openPanel(env, { answers: { 'cmd hotkeyDialog': 'unsupported' } });
    try {
      await p.page.waitForSelector('.modal .content');
      const d = await dialog(p);
      assert.deepEqual(d.slice(0, 3), [L.tips.hotkeyDialogTitle, fill(L.tips.hotkeyDialogWayland, { cmd: 'tovo --toggle' }), 'alertdialog']);
    } finally {
      await p.page.close();
    }
  });

  it('opens nothing when the host has nothing to ask', async () => {
    for (const answer of ['', undefined]) {
      const p = await openPanel(env, { answers: answer === undefined ? {} : { 'cmd hotkeyDialog': answer } });
      await p.page.waitForTimeout(300);
      assert.equal(await dialog(p), null);
      await p.page.close();
    }
  });
});
