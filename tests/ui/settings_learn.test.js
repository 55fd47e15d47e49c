// The settings page's search tab: the learnSearch switch and "clear what search has learned".
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openSettings, langSet } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

describe('learning on the search tab', () => {
  it('the switch is stored as learnSearch; the button asks the host to forget, and says when it could not', async () => {
    for (const cleared of [true, false]) {
      const p = await openSettings(env, { cfg: { learnSearch: false }, answers: { 'usage clear': cleared } });
      await p.page.click('.list-tab-item[data-id="1006"]');
      const caption = await p.page.$eval('lang[data-lang="learnSearch"]', (e) => e.textContent);
      assert.equal(caption, langSet().learnSearch);
      await p.page.click('lang[data-lang="learnSearch"]');
      assert.equal(await p.page.$eval('checkbox[name="learnSearch"]', (e) => e.getAttribute('check')), 'true');
      await p.page.click('button[name="learnSearchClear"]');
      const calls = await p.page.evaluate(() => window.__calls);
      assert.deepEqual(calls.filter((c) => c[0] === 'usage' || (c[0] === 'cfg' && c[1] === 'save')),
        [['cfg', 'save', 'learnSearch', '1'], ['usage', 'clear']]);
      const note = await p.page.$eval('#saveState', (e) => (e.classList.contains('hide') ? '' : e.textContent));
      assert.equal(note !== '', !cleared, note);
      await p.page.close();
    }
  });
});
