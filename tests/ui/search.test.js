// The search layer: command prefixes, the calculator, search engines, item matching (substring,
// regular expression, pinyin initials and full pinyin) against a straightforward reading of the
// rules, highlighting, keys and mouse, and hostile input.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { launch, openPanel, db, langMain } = require('./harness');

// The separator of "name：text" entries in the pack the tests run with (a full-width colon in the
// Chinese packs).
const SEP = langMain().tips.searchCaption.replace('{name}', '').replace('{text}', '');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

const NAMES = [
  '计算器', '行乐计算器', '重庆银行', '银行行长', '音乐播放器', 'QQ音乐', '长城 Great Wall', '绿色女装',
  'Visual Studio Code', 'C++ (x86)', 'a<b>c & "q"', 'abc', 'Straße', '乐乐', 'notepad', '',
];
const JDB = db([
  { id: 1001, name: 'Tools <x>', order: 1, items: NAMES.slice(8).map((n, i) => ({ id: 1100 + i, n, u: 'C:\\bin\\' + (i % 2 ? 'zhong' : 'tool') + i + '.exe', t: i === 2 ? '备注 remark' : '' })) },
  { id: 1000, name: '中文', items: NAMES.slice(0, 8).map((n, i) => ({ id: 1000 + i, n, u: i === 3 ? 'URL:yinhang.example' : '/usr/bin/app' + i })) },
]);

const typeText = async (p, t) => {
  await p.page.evaluate((t) => {
    if (!Fn.menu.top.isSearch()) Fn.menu.top.searchShow();
    $('#searchInput').val(t);
    Fn.search.so();
    return Fn.search.flush();
  }, t);
};
const entries = (p) => p.page.evaluate(() => [...document.querySelectorAll('#listIconSearch .list-icon-item')].map((e) => ({
  action: e.getAttribute('data-action'), cid: e.getAttribute('data-cid'), id: e.getAttribute('data-id'),
  html: e.querySelector('p').innerHTML, caption: e.querySelector('p').textContent, hover: e.classList.contains('hover'),
})));
const setCfg = (p, over) => p.page.evaluate((over) => {
  window.__answers['loadCfg getJson'] = JSON.stringify(Object.assign(JSON.parse(window.__answers['loadCfg getJson']), over));
  loadCfg();
}, over);

describe('item matching equals the rules, with the index', () => {
  let p;
  before(async () => {
    p = await openPanel(env, { jdb: JDB });
    // Evaluated rather than added as a script: the page's policy refuses inline scripts.
    await p.page.evaluate(fs.readFileSync(path.join(__dirname, 'search_reference.js'), 'utf8'));
  });
  after(async () => { await p.page.close(); });

  const QUERIES = ['jsq', 'JSQ', 'jisuan', 'jisu', 'suan', 'xl', 'hl', 'xingle', 'hangyue', 'yh', 'yinhang', 'yinhangx',
    'yhhz', 'yhxz', 'yinhanghangzhang', 'yinhangxingchang', 'cq', 'zq', 'chongqing', 'zhongqing', 'yy', 'yl', 'yinyue',
    'qq', 'QQy', 'cc', 'zc', 'changcheng', 'great', 'lvse', 'lsnz', 'lvsenv', 'll', 'yueyue', 'lele', 'ly',
    'a.c', '(', 'c++', 'C+', 'x86)', '(x86)', 'st', 'ss', 'SS', 'b>', '<b', '&', '"q"', '[', '\\', 'a*', '^v', '.*', '$',
    'tool', 'zhong', 'url:', 'remark', '备注', '计算', '乐', 'c\u00e9', '😀', 'مرحبا', 'x|y', 'o|q', '(?<n>o)'];
  const CFGS = [
    { searchCondFirstLetter: true, searchCondPinyin: true, searchPath: true, searchRemark: true },
    { searchCondFirstLetter: false, searchCondPinyin: true, searchPath: false, searchRemark: false },
    { searchCondFirstLetter: true, searchCondPinyin: false, searchPath: true, searchRemark: false },
    { searchCondFirstLetter: false, searchCondPinyin: false, searchPath: false, searchRemark: true },
  ];
  for (const c of CFGS) {
    it('same entries, order and highlighting: ' + JSON.stringify(c), async () => {
      await setCfg(p, c);
      for (const q of QUERIES) {
        await typeText(p, q);
        const got = (await entries(p)).filter((e) => e.action === '').map((e) => [e.cid, e.id, e.html]);
        const want = await p.page.evaluate((q) => window.refSearch(q), q);
        assert.deepEqual(got, want, 'query ' + JSON.stringify(q));
      }
    });
  }

  it('typing on (each text extending the last) gives what the rules give for every text', async () => {
    await setCfg(p, CFGS[0]);
    const words = ['yinhangxingzhang', 'xinglejsq', 'tool1', 'a.c', 'C++ (', 'zhongqingyh'];
    for (const w of words) {
      for (let n = 1; n <= w.length; n++) {
        const q = w.slice(0, n);
        await p.page.evaluate((t) => { $('#searchInput').val(t); Fn.search.so(); return Fn.search.flush(); }, q);
        const got = (await entries(p)).filter((e) => e.action === '').map((e) => [e.cid, e.id, e.html]);
        assert.deepEqual(got, await p.page.evaluate((q) => window.refSearch(q), q), 'typed ' + JSON.stringify(q));
      }
    }
  });

  it('finds the named cases of the rules', async () => {
    await setCfg(p, CFGS[0]);
    const names = async (q) => { await typeText(p, q); return (await entries(p)).filter((e) => e.action === '').map((e) => e.caption.replace(/ \[.*\]$/, '')); };
    assert.deepEqual(await names('jsq'), ['计算器']);
    assert.deepEqual(await names('jisuan'), ['计算器']);
    assert.deepEqual(await names('suan'), []);
    assert.deepEqual(await names('hangyue'), ['行乐计算器']);
    assert.deepEqual(await names('yhhz'), ['银行行长']);
    assert.deepEqual(await names('a.c'), ['abc']);
    assert.deepEqual(await names('('), ['C++ (x86)']);
    await setCfg(p, { searchPath: false });
    assert.deepEqual(await names('tool'), []);
    await setCfg(p, { searchPath: true });
    assert.deepEqual(await names('tool'), ['Visual Studio Code', 'a<b>c & "q"', 'Straße', 'notepad']);
  });

  it('follows edits: a renamed item is found by its new pinyin, a deleted one is gone', async () => {
    await setCfg(p, CFGS[0]);
    await p.page.evaluate(() => { JDB.data['1000'].item['1000'].n = '记事本'; });
    await typeText(p, 'jsb');
    assert.deepEqual((await entries(p)).map((e) => e.id), ['1000']);
    await p.page.evaluate(() => Fn.o.delItem('1000', '1000'));
    await typeText(p, 'jsb');
    assert.deepEqual(await entries(p), []);
    await p.page.evaluate(() => { cID = '1000'; Fn.h.addIconItem({ n: '记事本 new' }); });
    await typeText(p, 'jsb');
    assert.equal((await entries(p)).length, 1);
  });
});

describe('commands, tools and engines', () => {
  let p;
  before(async () => {
    p = await openPanel(env, {
      jdb: db([{ id: 1000, name: 'G', items: [{ id: 1000, n: 's word here', u: 'C:\\s.exe' }, { id: 1001, n: 'calc', u: 'C:\\calc.exe' }] }]),
      cfg: { soList: [
        { key: 'w', name: 'Wiki', encode: true, ico: 'wiki', url: 'https://wiki.example/?q=%s' },
        { key: 'gr', name: 'Grep', encode: false, ico: '', url: '/usr/bin/grep@@-r %s /tmp' },
      ] },
    });
  });
  after(async () => { await p.page.close(); });

  const perform = async (keep) => { await p.clearCalls(); await p.page.evaluate((k) => Fn.search.run(k), keep); return (await p.edits()); };

  // [typed text, captions shown, host calls when performed]
  const CASES = [
    ['>ipconfig /all', ['cmd: ipconfig /all'], [['listIcon', 'RUN', 'null', '@cmd', 'ipconfig /all', '%HOMEDRIVE%%HOMEPATH%\\']]],
    ['》ls -l', ['cmd: ls -l'], [['listIcon', 'RUN', 'null', '@cmd', 'ls -l', '%HOMEDRIVE%%HOMEPATH%\\']]],
    ['<notepad', ['Run: notepad'], [['listIcon', 'RUN', 'null', 'notepad', '', '']]],
    ['《calc 1+1', ['Run: calc 1+1'], [['listIcon', 'RUN', 'null', 'calc 1+1', '', '']]],
    ['calc 6*7', ['Calc：42'], [['cmd', 'copy', '42']]],
    ['CALC 2**10', ['Calc：1024'], [['cmd', 'copy', '1024']]],
    ['calc ', ['Calc：'], [['cmd', 'copy', '']]],
    ['bd a b&c', ['BaiDu：a b&c'], [['listIcon', 'RUN', 'null', 'https://www.baidu.com/s?wd=a%20b%26c', '']]],
    ['BD word', ['BaiDu：word'], [['listIcon', 'RUN', 'null', 'https://www.baidu.com/s?wd=word', '']]],
    ['bdword', [], []],
    ['s word', ['BaiDu：word', 'Bing：word', 'Google：word', 'DuckDuckGo：word', 'Wiki：word', 'Grep：word', 's word here [G]'],
      [['listIcon', 'RUN', 'null', 'https://www.baidu.com/s?wd=word', '']]],
    ['gr a b$&', ['Grep：a b$&'], [['listIcon', 'RUN', 'null', '/usr/bin/grep', '-r a b$& /tmp']]],
    ['w 中文', ['Wiki：中文'], [['listIcon', 'RUN', 'null', 'https://wiki.example/?q=%E4%B8%AD%E6%96%87', '']]],
  ];
  for (const [t, captions, calls] of CASES) {
    it(JSON.stringify(t), async () => {
      await typeText(p, t);
      const got = await entries(p);
      assert.deepEqual(got.map((e) => e.caption), captions.map((c) => c.replace('：', SEP)));
      if (got.length) assert.equal(got[0].hover, true);
      assert.deepEqual(await perform(false), calls);
      assert.equal(await p.page.evaluate(() => Fn.menu.top.isSearch()), false);
    });
  }

  it('pictures: presets from images/search, user engines from cache/search, none for tools', async () => {
    await typeText(p, 's x');
    const pics = await p.page.evaluate(() => [...document.querySelectorAll('#listIconSearch i')].map((i) => i.style.backgroundImage));
    assert.match(pics[0], /images\/search\/@baidu\.png/);
    assert.match(pics[4], /cache\/search\/wiki\.png/);
    assert.equal(pics[5], '');
    await typeText(p, 'calc 1');
    assert.equal(await p.page.$eval('#listIconSearch i', (i) => i.style.backgroundImage), '');
  });

  // [expression, caption]: arithmetic gives JavaScript's value, anything else the raw text.
  const CALC = [
    ['0.1+0.2', '0.30000000000000004'], ['7 % 3', '1'], ['-(3)%2', '-1'], ['1/0', 'Infinity'], ['2**3**2', '512'],
    ['Math.sqrt(16)+Math.max(1,5)', '9'], ['Math.PI', String(Math.PI)], ['+-1', '-1'], ['((2))', '2'], ['1e3', '1000'],
    ['constructor', 'constructor'], ['this', 'this'], ['Math.constructor', 'Math.constructor'],
    ["Math['sqrt'](4)", "Math['sqrt'](4)"], ['Math.sqrt.call(null, 4)', 'Math.sqrt.call(null, 4)'], ['a=1', 'a=1'],
    ['alert(1)', 'alert(1)'], ["'a'+1", "'a'+1"], ['[1][0]', '[1][0]'], ['(1,2)', '(1,2)'], ['Math', 'Math'],
    ['Math.__proto__', 'Math.__proto__'], ['true+1', 'true+1'], ['1 ? 2 : 3', '1 ? 2 : 3'], ['~1', '~1'], ['1 << 2', '1 << 2'],
    ['x => 1', 'x => 1'], ['(6*7', '(6*7'], ['', ''],
  ];
  it('calculator: arithmetic only', async () => {
    for (const [expr, shown] of CALC) {
      await typeText(p, 'calc ' + expr);
      assert.equal((await entries(p))[0].caption, 'Calc' + SEP + shown, expr);
    }
    assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
  });

  it('an engine removed while shown sends nothing and still hides the layer', async () => {
    await typeText(p, 'w x');
    await p.page.evaluate(() => { soList = soList.slice(0, 4); });
    assert.deepEqual(await perform(false), []);
    assert.equal(await p.page.evaluate(() => Fn.menu.top.isSearch()), false);
  });
});

describe('keys, mouse and bad input', () => {
  let p;
  const many = Array.from({ length: 300 }, (_, i) => ({ id: 1000 + i, n: 'Item ' + i, u: 'C:\\i' + i + '.exe' }));
  before(async () => { p = await openPanel(env, { jdb: db([{ id: 1000, name: 'G', items: many }]) }); });
  after(async () => { await p.page.close(); });

  const hovered = (p) => p.page.evaluate(() => [...document.querySelectorAll('#listIconSearch .list-icon-item')].findIndex((e) => e.classList.contains('hover')));

  it('typing opens the layer; Up wraps to the last entry, Down back to the first; Enter runs it and no tile', async () => {
    await p.page.keyboard.type('item 2');
    assert.equal(await p.page.$eval('#searchInput', (e) => e.value), 'item 2');
    const n = await p.page.evaluate(() => Fn.search.flush() || document.querySelectorAll('#listIconSearch .list-icon-item').length);
    assert.equal(n, 111);
    await p.page.keyboard.press('ArrowUp');
    assert.equal(await hovered(p), 110);
    await p.page.keyboard.press('ArrowDown');
    assert.equal(await hovered(p), 0);
    await p.page.keyboard.press('ArrowDown');
    await p.clearCalls();
    await p.page.keyboard.press('Enter');
    assert.deepEqual((await p.edits()).filter((c) => c[1] === 'RUN'), [['listIcon', 'RUN', 'null', 'C:\\i20.exe', '', '']]);
    assert.equal(await p.page.evaluate(() => Fn.menu.top.isSearch()), false);
  });

  it('typed searches leave no undo history behind, and typing goes in at the caret within the length limit', async () => {
    const value = () => p.page.$eval('#searchInput', (e) => e.value);
    for (const t of ['item 1', 'item 2', 'item 3']) {
      await p.page.keyboard.type(t);
      await p.page.evaluate(() => Fn.winEvent.hide());
    }
    const undone = await p.page.evaluate(() => {
      Fn.menu.top.searchShow();
      return document.execCommand('undo');
    });
    assert.equal(undone, false);
    assert.equal(await value(), '');
    const long = 'x'.repeat(5120);
    const CASES = [
      { before: 'item 9', sel: [5, 6], type: '2', want: 'item 2', caret: 6, found: 111 },
      { before: 'tem 4', sel: [0, 0], type: 'i', want: 'item 4', caret: 1, found: 11 },
      { before: long.slice(1), sel: [5119, 5119], type: 'yz', want: long.slice(1) + 'y', caret: 5120, found: 0 },
    ];
    for (const c of CASES) {
      await p.page.evaluate((c) => {
        const s = document.getElementById('searchInput');
        s.value = c.before;
        s.setSelectionRange(c.sel[0], c.sel[1]);
      }, c);
      await p.page.keyboard.type(c.type);
      const got = await p.page.evaluate(() => {
        const s = document.getElementById('searchInput');
        Fn.search.flush();
        return [s.value, s.selectionStart, document.querySelectorAll('#listIconSearch .list-icon-item').length];
      });
      assert.deepEqual(got, [c.want, c.caret, c.found], c.before.slice(0, 10));
    }
    await p.page.evaluate(() => Fn.menu.top.searchHide());
  });

  it('writes the first screenful at once and the rest after the frame; all stay reachable by keys', async () => {
    const counts = await p.page.evaluate(() => new Promise((resolve) => {
      Fn.menu.top.searchShow();
      $('#searchInput').val('item');
      Fn.search.so();
      const first = document.querySelectorAll('#listIconSearch .list-icon-item').length;
      const wait = () => (Fn.search.pending ? setTimeout(wait, 10) : resolve([first, document.querySelectorAll('#listIconSearch .list-icon-item').length]));
      wait();
    }));
    assert.deepEqual(counts, [60, 300]);
    // Stepping down past the written entries writes the next chunk only; Up from the first reaches the last.
    const step = await p.page.evaluate(() => {
      $('#searchInput').val('item');
      Fn.search.so();
      const l = $('#listIconSearch .list-icon-item');
      l.removeClass('hover');
      l.last().addClass('hover');
      const before = $('#listIconSearch .list-icon-item').length;
      $('#searchInput').trigger($.Event('keyup', { which: 40 }));
      const all = $('#listIconSearch .list-icon-item');
      return [before, all.index(all.filter('.hover')), all.length];
    });
    assert.deepEqual(step, [60, 60, 120]);
    await p.page.evaluate(() => { $('#searchInput').val('item'); Fn.search.so(); });
    await p.page.keyboard.press('ArrowUp');
    assert.equal(await hovered(p), 299);
    await p.page.keyboard.press('Escape');
  });

  it('middle release runs with noHide and keeps the layer; a click runs and closes it', async () => {
    await typeText(p, 'Item 29');
    await p.clearCalls();
    const box = await (await p.page.$('#listIconSearch .list-icon-item:nth-child(2)')).boundingBox();
    await p.page.mouse.move(box.x + 10, box.y + 10);
    await p.page.mouse.down({ button: 'middle' });
    await p.page.mouse.up({ button: 'middle' });
    assert.deepEqual((await p.edits()).filter((c) => c[1] === 'RUN'), [['listIcon', 'RUN', 'null|noHide', 'C:\\i290.exe', '', '']]);
    assert.equal(await p.page.evaluate(() => Fn.menu.top.isSearch()), true);
    await p.page.mouse.click(box.x + 10, box.y + 10);
    assert.deepEqual((await p.edits()).filter((c) => c[1] === 'RUN').length, 2);
    assert.equal(await p.page.evaluate(() => Fn.menu.top.isSearch()), false);
  });

  it('hostile texts never throw and answer at once', async () => {
    const texts = ['x'.repeat(10000), '('.repeat(5000), '(?<', ')', '[a-', '\\', '😀😀', '\ud800', 'a\udc00b', 'مرحبا بالعالم', 'calc \ud800',
      's \ud800', 'bd ' + '('.repeat(100), '*', '+', '?', 'a{99999999999}', '<img src=x onerror=window.__pwned=1>'];
    for (const t of texts) {
      const ms = await p.page.evaluate((t) => { const t0 = performance.now(); $('#searchInput').val(t); Fn.search.so(); Fn.search.flush(); return performance.now() - t0; }, t);
      assert.ok(ms < 2000, 'slow: ' + t.slice(0, 20));
      await p.clearCalls();
      await p.page.evaluate(() => Fn.search.run(true));
    }
    assert.deepEqual(p.page.errors || [], []);
    assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
  });
});

describe('a pattern that backtracks', () => {
  let p;
  before(async () => {
    const long = Array.from({ length: 30 }, (_, i) => ({ id: 1000 + i, n: 'a'.repeat(28 + i) + '!', u: 'C:\\a' + i + '.exe' }));
    p = await openPanel(env, { jdb: db([{ id: 1000, name: 'G', items: long.concat([{ id: 1100, n: 'notes on (a+)+$', u: 'C:\\n.exe' }]) }]) });
  });
  after(async () => { await p.page.close(); });

  it('never holds the page: past the deadline the text is taken literally, and the next pattern works again', async () => {
    const r = await p.page.evaluate(async () => {
      if (!Fn.menu.top.isSearch()) Fn.menu.top.searchShow();
      const before = Fn.search.overruns;
      // A timer that runs every few milliseconds only when the page's thread is free.
      let ticks = 0;
      const ticker = setInterval(() => { ticks++; }, 5);
      $('#searchInput').val('(a+)+$');
      Fn.search.so();
      await Fn.search.flush();
      clearInterval(ticker);
      const shown = [...document.querySelectorAll('#listIconSearch .list-icon-item p')].map((e) => e.innerHTML);
      return { overruns: Fn.search.overruns - before, ticks, shown, worker: !Fn.search.noWorker };
    });
    assert.equal(r.worker, true);
    assert.equal(r.overruns, 1);
    assert.ok(r.ticks > 0, 'the page ran its timers while the pattern was matched');
    assert.deepEqual(r.shown, ['notes on <b>(a+)+$</b> <en>[G]</en>']);
    // A pattern that ends quickly is a pattern again, and highlights what it matched.
    await p.page.evaluate(() => { $('#searchInput').val('^a{28}!'); Fn.search.so(); return Fn.search.flush(); });
    const shown = await p.page.$$eval('#listIconSearch .list-icon-item p', (l) => l.map((e) => e.innerHTML));
    assert.deepEqual(shown, ['<b>' + 'a'.repeat(28) + '!</b> <en>[G]</en>']);
    assert.deepEqual(p.page.errors || [], []);
  });
});
