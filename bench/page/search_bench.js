#!/usr/bin/env node
// Search benchmark of the launcher page in headless Chromium (the page tests' harness), over 10,000
// items with Chinese names and both pinyin switches on:
//   1. one keystroke: the indexed search against a straightforward reading of the rules
//      (tests/ui/search_reference.js, every pinyin string spelled out on every key), same queries;
//   2. the first screenful of results on screen: chunked writing against writing every entry at once;
//   3. loading the database: with the index built against without it.
// Interleaved runs, medians and p90. Run: node bench/page/search_bench.js [runs] [--write]
'use strict';
const fs = require('fs');
const path = require('path');
const { launch, openPanel, db, ROOT } = require('../../tests/ui/harness');

const RUNS = Number(process.argv.find((a) => /^\d+$/.test(a)) || 15);
const WRITE = process.argv.includes('--write');

// A fixed pseudo-random dataset: 10 groups of 1,000 items; names of 2 to 5 common characters
// (many polyphonic), a third with a Latin word; targets under C:\Apps; every fifth with a remark.
function dataset() {
  let seed = 42;
  const rnd = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return (seed >>> 8) % n; };
  const pool = '中国银行长城音乐播放器计算记事本重庆乐行大学生活地图天气邮件浏览文档项目工具截图设置网络系统管理数据分析开发调试测试发布会议日程视频编辑相机照片' +
    '电脑手机游戏文件夹下载上传云盘备份还原压缩解压翻译词典字体图片画板录音屏幕键盘鼠标打印扫描传真远程桌面终端命令脚本服务器数据库表格演示幻灯片笔记日历时钟闹钟' +
    '计时秒表天文地理历史化学物理生物医学健康运动跑步骑车地铁公交火车飞机酒店旅游购物外卖快递银联支付宝微信朋友家人同事老师学生作业考试成绩报告总结计划目标';
  const latin = ['Pro', 'Studio', 'Code', 'Player', 'Editor', 'Viewer'];
  const groups = [];
  let id = 1000;
  for (let g = 0; g < 10; g++) {
    const items = [];
    for (let i = 0; i < 1000; i++) {
      let n = '';
      const len = 2 + rnd(4);
      for (let k = 0; k < len; k++) n += pool[rnd(pool.length)];
      if (id % 3 === 0) n += ' ' + latin[rnd(latin.length)];
      items.push({ id, n, u: 'C:\\Apps\\tool' + id + '.exe', t: id % 5 === 0 ? '备注' + pool[rnd(pool.length)] + pool[rnd(pool.length)] : '' });
      id++;
    }
    groups.push({ id: 1000 + g, name: 'G' + g, order: g, items });
  }
  return db(groups);
}

const QUERIES = ['z', 'zh', 'zho', 'zhon', 'zhong', 'zg', 'zgy', 'yy', 'yinyue', 'jsq', 'x', 'xi', 'st', 'studio', 'c'];

const median = (a) => { const s = [...a].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const p90 = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.ceil(s.length * 0.9) - 1)]; };

async function main() {
  const load0 = require('os').loadavg()[0];
  const env = await launch();
  const r = { idx: [], ref: [], firstFrame: [], allAtOnce: [], firstSync: [], allSync: [], loadIdx: [], loadPlain: [], hits: 0 };
  try {
    const jdb = dataset();
    const cfg = { searchCondFirstLetter: true, searchCondPinyin: true, searchPath: true, searchRemark: true };
    const p = await openPanel(env, { jdb, cfg, viewport: { width: 600, height: 440 } });
    await p.page.addScriptTag({ path: path.join(ROOT, 'tests', 'ui', 'search_reference.js') });
    // Warm-up, and the sameness of both lists on every query.
    r.hits = await p.page.evaluate((qs) => qs.map((q) => {
      const a = JSON.stringify(Fn.search.items(q).map((e) => [e.cid, e.id]));
      const b = JSON.stringify(window.refSearch(q, true));
      if (a !== b) throw new Error('the lists differ for ' + q);
      return JSON.parse(a).length;
    }), QUERIES);
    for (let i = 0; i < RUNS; i++) {
      // The typing sequence as a block on each side (blocks alternate, so both see the same load and
      // the reference's garbage is collected between blocks, not inside the indexed one).
      const block = (side) => p.page.evaluate(({ qs, side }) => new Promise((resolve) => setTimeout(() => {
        const out = [];
        Fn.search.last = null;
        for (const q of qs) {
          const t0 = performance.now();
          if (side === 'idx') Fn.search.items(q); else window.refSearch(q, true);
          out.push(performance.now() - t0);
        }
        resolve(out);
      }, 50)), { qs: QUERIES, side });
      r.idx.push(...(await block('idx')));
      r.ref.push(...(await block('ref')));
      // Typing "c" (every item matches through its target): from the input to the next frame.
      for (const chunk of [60, Infinity]) {
        const ms = await p.page.evaluate((chunk) => new Promise((resolve) => {
          Fn.menu.top.searchShow();
          $('#searchInput').val('');
          Fn.search.so();
          Fn.search.CHUNK = chunk;
          requestAnimationFrame(() => setTimeout(() => {
            const t0 = performance.now();
            $('#searchInput').val('c');
            Fn.search.so();
            void document.body.offsetHeight;
            const sync = performance.now() - t0;
            requestAnimationFrame(() => setTimeout(() => { Fn.search.CHUNK = 60; Fn.menu.top.searchHide(); resolve([sync, performance.now() - t0]); }, 0));
          }, 0));
        }), chunk === Infinity ? 1e9 : chunk);
        (chunk === 60 ? r.firstFrame : r.allAtOnce).push(ms[1]);
        (chunk === 60 ? r.firstSync : r.allSync).push(ms[0]);
      }
    }
    // Loading the database (cold character cache each time), with and without the index; after
    // the keystrokes, since a load starts the index afresh.
    for (let i = 0; i < RUNS; i++) {
      for (const withIndex of [true, false]) {
        const ms = await p.page.evaluate((withIndex) => {
          const keep = Fn.search.index;
          if (!withIndex) Fn.search.index = function () { return []; };
          Fn.py.known = Object.create(null);
          Fn.py.byCode = [];
          JDB = defaultJDB();
          cID = -1;
          const t0 = performance.now();
          Fn.o.loadJDB();
          const dt = performance.now() - t0;
          Fn.search.index = keep;
          return dt;
        }, withIndex);
        (withIndex ? r.loadIdx : r.loadPlain).push(ms);
      }
    }
    await p.page.close();
  } finally {
    await env.close();
  }
  const f = (x) => (x < 10 ? x.toFixed(2) : x.toFixed(1));
  const rows = [
    ['one keystroke, 10,000 items, both pinyin switches: indexed search (script time of the result list)', r.idx,
      'the rules read straightforwardly, same keystrokes', r.ref],
    ['typing "c" (10,000 results): script and layout until the first 60 entries are laid out', r.firstSync,
      'every entry written at once, same point', r.allSync],
    ['typing "c": input until the frame after it has been drawn', r.firstFrame, 'every entry written at once, same point', r.allAtOnce],
    ['loading 10,000 items with the search index', r.loadIdx, 'loading without the index', r.loadPlain],
  ];
  const table = ['| measure | median ms | p90 ms | reference (same run) | median ms | p90 ms | ratio of medians |', '|---|---|---|---|---|---|---|']
    .concat(rows.map(([a, xa, b, xb]) => `| ${a} | ${f(median(xa))} | ${f(p90(xa))} | ${b} | ${f(median(xb))} | ${f(p90(xb))} | ${(median(xa) / median(xb)).toFixed(3)} |`));
  const section = [
    '<!-- page-search-bench:start -->',
    '## Launcher page search (bench/page/search_bench.js)',
    '',
    `Headless Chromium (Debian's /usr/bin/chromium, software rendering) through the page-test harness, ${RUNS} interleaved runs, ` +
      `${new Date().toISOString().slice(0, 10)}. 10,000 items in 10 groups, names of 2–5 Chinese characters (many polyphonic), a third with a ` +
      `Latin word, every fifth with a Chinese remark; searchPath, searchRemark and both pinyin switches on. Keystrokes: ${QUERIES.map((q) => '"' + q + '"').join(', ')} ` +
      `(${r.hits.join('/')} hits; both implementations gave the same list for each). The load figure is Fn.o.loadJDB() on the 10,000-item text with a cold ` +
      'pinyin cache (parse, index, tab strip, first 300 tiles). Goals: keystroke ≤ 1 ms median; first screenful within one frame (16.7 ms); ' +
      'index ≤ 50 ms extra load. Run: `node bench/page/search_bench.js 15 --write`.',
    '',
    ...table,
    '',
    `Extra load for the index: ${f(median(r.loadIdx) - median(r.loadPlain))} ms (median difference). Machine load average ` +
      `${load0.toFixed(1)} at the start and ${require('os').loadavg()[0].toFixed(1)} at the end of the run (2 cores shared with other builds), ` +
      'so absolute figures are inflated by the same factor on both sides; the ratios are the steadier reading.',
    '',
    'Reading: a keystroke scans prepared strings (upper-case fields; per-character readings, kept as one plain initials and one ' +
      'full-pinyin string when no character is polyphonic), checks the first character\'s initials before any pinyin walk, and ' +
      'typing on scans only the previous matches; the straightforward reading spells out every combination of readings of every ' +
      'field on every key. The first screenful is written in the input event and the rest after each drawn frame, so the work ' +
      'before the first frame does not grow with the number of results.',
    '<!-- page-search-bench:end -->',
  ].join('\n');
  console.log(section);
  if (WRITE) {
    const file = path.join(ROOT, 'bench', 'RESULTS.md');
    let text = fs.readFileSync(file, 'utf8');
    const re = /<!-- page-search-bench:start -->[\s\S]*<!-- page-search-bench:end -->/;
    if (re.test(text)) text = text.replace(re, section);
    else text = text.replace(/\s*$/, '\n\n') + section + '\n';
    fs.writeFileSync(file, text);
  }
}

module.exports = { dataset, QUERIES };

if (require.main === module) main().catch((e) => { console.error(e); process.exit(1); });
