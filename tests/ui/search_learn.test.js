// Search that learns: the order by match class and learned score with `learnSearch` on, the
// unchanged search order with it off, decay over time, the usage records the page keeps and sends,
// the reasons each result carries, and the list the command line is answered with.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPanel, db } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const DAY = 86400000;
// Items in search order (group 1000 first, ids ascending). "no" is the whole name of 1003, the
// start of 1001, 1002 and 1006 (in group 1001), inside 1004, and only in the target of 1005.
const JDB = db([
  { id: 1001, name: 'Other', order: 0, items: [{ id: 1006, n: 'nodepad', u: '/bin/nodepad' }] },
  { id: 1000, name: 'Main', order: 1, items: [
    { id: 1001, n: 'notepad', u: '/usr/bin/notepad' },
    { id: 1002, n: 'nomad', u: '/usr/bin/nomad' },
    { id: 1003, n: 'no', u: '/usr/bin/no' },
    { id: 1004, n: 'piano', u: '/usr/bin/piano' },
    { id: 1005, n: 'editor', u: '/opt/nothing/editor' },
    { id: 1007, n: '弄堂', u: '/usr/bin/lane' },
  ] },
]);

// Keeps what the page saves and answers it back on load, like the host's usage file.
const USAGE_FN = (args) => {
  if (args[0] !== 'usage') return undefined;
  if (args[1] === 'save') { window.__usage = args[2]; return true; }
  if (args[1] === 'load') return window.__usage || '';
  return undefined;
};

const ids = (p, t) => p.page.evaluate((t) => {
  if (!Fn.menu.top.isSearch()) Fn.menu.top.searchShow();
  $('#searchInput').val(t);
  Fn.search.so();
  Fn.search.flush();
  return [...document.querySelectorAll('#listIconSearch .list-icon-item')].filter((e) => e.getAttribute('data-action') === '').map((e) => e.getAttribute('data-id'));
}, t);

// Picks item `id` for text `t` through the list, as a click on its entry does.
const pick = (p, t, id) => p.page.evaluate(({ t, id }) => {
  Fn.menu.top.searchShow();
  $('#searchInput').val(t);
  Fn.search.so();
  Fn.search.flush();
  const box = document.getElementById('listIconSearch');
  box.querySelectorAll('.hover').forEach((e) => e.classList.remove('hover'));
  box.querySelector('[data-id="' + id + '"]').classList.add('hover');
  Fn.search.run(false);
}, { t, id });

const setNow = (p, ms) => p.page.evaluate((ms) => { Fn.usage.now = () => ms; }, ms);

describe('learned order', () => {
  let p;
  before(async () => {
    p = await openPanel(env, { jdb: JDB, cfg: { learnSearch: true }, answerFn: USAGE_FN });
    await setNow(p, 1000 * DAY);
  });
  after(async () => { await p.page.close(); });

  it('orders by match class before anything was learned', async () => {
    // exact, prefix (search order: group 1000's first, then 1001's), pinyin, substring, target.
    assert.deepEqual(await ids(p, 'no'), ['1003', '1001', '1002', '1006', '1007', '1004', '1005']);
  });

  it('two picks put the item first inside its class for the text and its prefixes, never above a better class', async () => {
    await pick(p, 'no', '1006');
    await pick(p, 'no', '1006');
    assert.deepEqual(await ids(p, 'no'), ['1003', '1006', '1001', '1002', '1007', '1004', '1005']);
    // "n": 1003 is a prefix match now, in the same class as 1006.
    assert.deepEqual((await ids(p, 'n')).slice(0, 2), ['1006', '1001']);
    // A text never picked for keeps the class order.
    assert.deepEqual((await ids(p, 'nod'))[0], '1006');
    assert.deepEqual((await ids(p, 'nom'))[0], '1002');
  });

  it('a pick of a lower class rises only within it', async () => {
    for (let i = 0; i < 3; i++) await pick(p, 'no', '1005');
    const got = await ids(p, 'no');
    assert.equal(got[got.length - 1], '1005');
  });

  it('decays: a newer pick outweighs an older, stronger one once enough time has passed', async () => {
    // 1006 has two picks for "no"; one fresh pick of 1002 wins after a month (two half-lives).
    await setNow(p, 1030 * DAY);
    await pick(p, 'no', '1002');
    assert.deepEqual((await ids(p, 'no')).slice(0, 3), ['1003', '1002', '1006']);
    const scores = await p.page.evaluate(() => [Fn.usage.score('no', '1006', Fn.usage.now()), Fn.usage.score('no', '1002', Fn.usage.now())]);
    assert.ok(scores[0] > 0.4 && scores[0] < 0.5, 'two picks, a month old: ' + scores[0]);
    assert.equal(scores[1], 1);
  });

  it('records go to the host, not the item database, and come back from it on the next start', async () => {
    const saved = JSON.parse(await p.page.evaluate(() => window.__usage));
    assert.equal(saved.version, 1);
    const noPad = saved.records.filter((r) => r.id === '1006').map((r) => [r.q, r.n]).sort();
    assert.deepEqual(noPad, [['n', 2], ['no', 2]]);
    const jdbSaves = (await p.calls()).filter((c) => c[0] === 'JDB' && c[1] === 'save');
    assert.ok(jdbSaves.every((c) => !c[2].includes('"q"')));
    // A new page reads the records back.
    const usage = await p.page.evaluate(() => window.__usage);
    const q = await openPanel(env, { jdb: JDB, cfg: { learnSearch: true }, answerFn: String(USAGE_FN).replace('window.__usage || \'\'', JSON.stringify(usage)) });
    await setNow(q, 1030 * DAY);
    assert.deepEqual((await ids(q, 'no')).slice(0, 3), ['1003', '1002', '1006']);
    await q.page.close();
  });

  it('deleting an item removes its records', async () => {
    await p.page.evaluate(() => Fn.o.delItem('1001', '1006'));
    const saved = JSON.parse(await p.page.evaluate(() => window.__usage));
    assert.ok(saved.records.length > 0);
    assert.ok(saved.records.every((r) => r.id !== '1006'));
  });

  it('keeps at most MAX records: the pick just made and the strongest others', async () => {
    const kept = await p.page.evaluate(() => {
      Fn.usage.reset();
      Fn.usage.MAX = 10;
      for (const t of 'abcdefghijkl') Fn.usage.pick(t, '1002');
      Fn.usage.pick('l', '1002');
      Fn.usage.pick('m', '1002');
      const doc = JSON.parse(window.__usage);
      Fn.usage.MAX = 5000;
      return doc.records.map((r) => r.q + ':' + r.n);
    });
    assert.equal(kept.length, 10);
    assert.ok(kept.includes('m:1') && kept.includes('l:2') && kept.includes('a:1'), kept.join());
  });
});

describe('usage records from the host', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB, cfg: { learnSearch: true } }); });
  after(async () => { await p.page.close(); });

  const CASES = [
    ['empty', ''],
    ['not JSON', '{"version":1,"records":['],
    ['a future version', JSON.stringify({ version: 2, records: [{ q: 'no', id: '1006', n: 9, s: 9, t: 0 }] })],
    ['records of the wrong shape', JSON.stringify({ version: 1, records: [null, 3, { q: 5, id: '1006' }, { q: 'no', id: '1006', s: 'x', t: 0 }, { q: 'no', id: '1006', s: -1, t: 0 }] })],
  ];
  for (const [name, text] of CASES) {
    it('reads as nothing learned: ' + name, async () => {
      const n = await p.page.evaluate((text) => Fn.usage.parse(text).count, text);
      assert.equal(n, 0);
    });
  }
});

describe('learning off', () => {
  let p;
  before(async () => { p = await openPanel(env, { jdb: JDB, cfg: { learnSearch: false }, answerFn: USAGE_FN }); });
  after(async () => { await p.page.close(); });

  it('keeps the search order, records nothing and reads no usage file', async () => {
    assert.deepEqual(await ids(p, 'no'), ['1001', '1002', '1003', '1004', '1005', '1007', '1006']);
    await pick(p, 'no', '1006');
    await pick(p, 'no', '1006');
    assert.deepEqual(await ids(p, 'no'), ['1001', '1002', '1003', '1004', '1005', '1007', '1006']);
    assert.deepEqual((await p.calls()).filter((c) => c[0] === 'usage'), []);
  });
});

describe('reasons and the command line list', () => {
  let p;
  before(async () => {
    p = await openPanel(env, {
      jdb: JDB, debug: true, cfg: { learnSearch: false, searchRemark: false },
      answerFn: (args) => {
        if (args[0] === 'search' && args[1] === 'answer') { (window.__answered = window.__answered || []).push([args[2], args[3]]); return true; }
        return undefined;
      },
    });
  });
  after(async () => { await p.page.close(); });

  const answer = (t, explain) => p.page.evaluate(({ t, explain }) => new Promise((done) => {
    window.__answered = [];
    Fn.search.reply('7', t, explain);
    const wait = () => (window.__answered.length ? done(window.__answered) : setTimeout(wait, 10));
    wait();
  }), { t, explain });

  it('each item says which field, rule and characters matched', async () => {
    const list = JSON.parse((await answer('no', false))[0][1]);
    const byId = Object.fromEntries(list.map((e) => [e.id, e.match]));
    assert.deepEqual(byId['1003'], { field: 'name', rule: 'exact', chars: [[0, 2]] });
    assert.deepEqual(byId['1001'], { field: 'name', rule: 'prefix', chars: [[0, 2]] });
    assert.deepEqual(byId['1004'], { field: 'name', rule: 'substring', chars: [[3, 5]] });
    assert.deepEqual(byId['1005'], { field: 'target', rule: 'substring', chars: [[5, 7]] });
    assert.deepEqual(byId['1007'], { field: 'name', rule: 'pinyin', chars: [] });
    const ini = JSON.parse((await answer('nt', false))[0][1]);
    assert.deepEqual(ini.map((e) => [e.id, e.match.rule, e.match.chars]), [['1007', 'initials', [[0, 1], [1, 2]]]]);
    const re = JSON.parse((await answer('p.a', false))[0][1]);
    assert.deepEqual(re.map((e) => [e.id, e.match.rule, e.match.chars]), [['1004', 'regex', [[0, 3]]]]);
  });

  it('the list is the panel\'s, in its order, with id, group, name and target; explain adds score parts', async () => {
    const [[token, text]] = await answer('no', true);
    assert.equal(token, '7');
    const list = JSON.parse(text);
    assert.deepEqual(list.map((e) => e.id), await ids(p, 'no'));
    assert.deepEqual(list[0], {
      kind: 'item', id: '1001', cid: '1000', group: 'Main', name: 'notepad', target: '/usr/bin/notepad',
      match: { field: 'name', rule: 'prefix', chars: [[0, 2]] }, score: { class: 1, classRule: 'prefix', learned: 0, order: 0 },
    });
    assert.equal(JSON.parse((await answer('no', false))[0][1])[0].score, undefined);
  });

  it('engines, the calculator and commands are their own kinds', async () => {
    const kinds = async (t) => JSON.parse((await answer(t, false))[0][1]).map((e) => e.kind + (e.engine ? ':' + e.engine : ''));
    assert.deepEqual(await kinds('>ls -l'), ['cmd']);
    assert.deepEqual(await kinds('<gedit'), ['run']);
    assert.deepEqual(await kinds('s no'), ['engine:@baidu', 'engine:@bing', 'engine:@google', 'engine:@duckduckgo']);
    const calc = JSON.parse((await answer('calc 6*7', false))[0][1]);
    assert.deepEqual([calc[0].kind, calc[0].value], ['tool', '42']);
    const g = JSON.parse((await answer('g a b', false))[0][1]);
    assert.equal(g[0].target, 'https://www.google.com/search?q=a%20b');
  });

  it('hostile texts answer a list', async () => {
    for (const t of ['(', '[', 'a'.repeat(10000), 'x\u0000y', '(a+)+$']) {
      const list = JSON.parse((await answer(t, true))[0][1]);
      assert.ok(Array.isArray(list), t.slice(0, 20));
    }
  });

  it('the debug tooltip of a result explains it', async () => {
    await ids(p, 'no');
    const title = await p.page.evaluate(() => document.querySelector('#listIconSearch .list-icon-item[data-id="1005"]').title);
    assert.match(title, /^target · substring \[5-7\] · class 4 \(field\) · learned 0\.000 · order 4$/);
  });
});
