// Typing through an input method: the composition steps (pinyin letters, the candidate being
// chosen) do not search; the committed text is searched once, and the search field keeps the
// focus and its composition while the steps arrive. The input method is Chromium's own
// (Input.imeSetComposition / Input.insertText over the DevTools protocol), so the events come in
// the order an engine sends them.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const JDB = db([
  { id: 1000, name: 'One', items: [{ id: 1001, n: '你好世界', u: '/usr/bin/hello' }, { id: 1002, n: 'notepad', u: '/usr/bin/np' }] },
]);

describe('input method composition in the search field', () => {
  let p;
  let ime;
  before(async () => {
    p = await openPanel(env, { jdb: JDB });
    ime = await p.page.context().newCDPSession(p.page);
  });
  after(async () => { await p.page.close(); });

  const state = () => p.page.evaluate(() => ({
    searches: window.__searches,
    value: $('#searchInput').val(),
    focused: document.activeElement === document.getElementById('searchInput'),
    found: [...document.querySelectorAll('#listIconSearch .list-icon-item p')].map((e) => e.textContent),
  }));

  it('searches once, on the committed text, and leaves the field alone while composing', async () => {
    await p.page.evaluate(() => {
      Fn.menu.top.searchShow();
      $('#searchInput').trigger('focus');
      window.__searches = [];
      const so = Fn.search.so;
      Fn.search.so = function () { window.__searches.push($('#searchInput').val()); return so.apply(this, arguments); };
    });
    for (const step of ['n', 'ni', 'ni h', 'ni ha', 'ni hao']) {
      await ime.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
      const s = await state();
      assert.deepEqual(s.searches, [], 'searched during composition at "' + step + '"');
      assert.equal(s.value, step);
      assert.equal(s.focused, true, 'the field lost the focus at "' + step + '"');
    }
    await ime.send('Input.insertText', { text: '你好' });
    const s = await state();
    assert.deepEqual(s.searches, ['你好']);
    assert.equal(s.value, '你好');
    assert.equal(s.focused, true);
    assert.ok(s.found.some((t) => t.includes('你好世界')), 'found ' + JSON.stringify(s.found));
  });

  it('a second composition after the first searches the whole text once more', async () => {
    await p.page.evaluate(() => { window.__searches = []; });
    await ime.send('Input.imeSetComposition', { text: 'shi', selectionStart: 3, selectionEnd: 3 });
    assert.deepEqual((await state()).searches, []);
    await ime.send('Input.insertText', { text: '世' });
    assert.deepEqual((await state()).searches, ['你好世']);
    // Ordinary typing and deleting still search at every change.
    await p.page.keyboard.press('Backspace');
    assert.deepEqual((await state()).searches, ['你好世', '你好']);
  });
});
