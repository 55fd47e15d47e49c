#!/usr/bin/env node
// Launcher page benchmark in headless Chromium (the page tests' harness):
//   1. first paint of the panel with 1,000 items in the shown group, against an empty panel;
//   2. switching to a group of 2,000 items, against switching to an empty group.
// Each figure is the median (and p90) of interleaved runs, so both sides see the same machine load.
// Run: node bench/page/bench.js [runs] [--write]   (--write updates bench/RESULTS.md)
'use strict';
const fs = require('fs');
const path = require('path');
const { launch, openPanel, db, ROOT } = require('../../tests/ui/harness');

const RUNS = Number(process.argv.find((a) => /^\d+$/.test(a)) || 15);
const WRITE = process.argv.includes('--write');

const items = (n, id0) => Array.from({ length: n }, (_, i) => ({ id: id0 + i, n: 'Item ' + i, u: 'C:\\Apps\\tool' + i + '.exe' }));
const EMPTY = db([{ id: 1000, name: 'Empty' }]);
const FULL = db([{ id: 1000, name: 'Work', items: items(1000, 1000) }]);
const SWITCH = db([{ id: 1000, name: 'Empty' }, { id: 1001, name: 'Big', order: 1, items: items(2000, 1000) }, { id: 1002, name: 'Empty2', order: 2 }]);

const median = (a) => { const s = [...a].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const p90 = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.ceil(s.length * 0.9) - 1)]; };

async function firstPaint(env, jdb) {
  const p = await openPanel(env, { jdb, viewport: { width: 600, height: 440 } });
  const t = await p.page.evaluate(() => new Promise((resolve) => {
    const done = () => {
      const fcp = performance.getEntriesByName('first-contentful-paint')[0];
      if (fcp) resolve(fcp.startTime);
      else setTimeout(done, 10);
    };
    done();
  }));
  await p.page.close();
  return t;
}

// Time from the tab release until the first tiles are built and laid out (what the next frame
// shows), and until every tile is built and drawn.
async function switchTo(page, cid) {
  return page.evaluate((cid) => new Promise((resolve) => {
    const t0 = performance.now();
    Fn.h.tabRelease(Fn.h.tabEl(cid));
    void document.body.offsetHeight;
    const first = performance.now() - t0;
    const all = () => {
      if (Fn.h.pending) return setTimeout(all, 0);
      requestAnimationFrame(() => setTimeout(() => resolve({ first, all: performance.now() - t0 }), 0));
    };
    all();
  }), cid);
}

async function main() {
  const env = await launch();
  const r = { emptyPaint: [], fullPaint: [], switchEmpty: [], switchEmptyAll: [], switchBig: [], switchBigAll: [] };
  try {
    await firstPaint(env, EMPTY); // warm-up
    for (let i = 0; i < RUNS; i++) {
      r.emptyPaint.push(await firstPaint(env, EMPTY));
      r.fullPaint.push(await firstPaint(env, FULL));
    }
    const p = await openPanel(env, { jdb: SWITCH, viewport: { width: 600, height: 440 } });
    await switchTo(p.page, 1001);
    for (let i = 0; i < RUNS; i++) {
      await switchTo(p.page, 1000);
      const big = await switchTo(p.page, 1001);
      r.switchBig.push(big.first);
      r.switchBigAll.push(big.all);
      const empty = await switchTo(p.page, 1002);
      r.switchEmpty.push(empty.first);
      r.switchEmptyAll.push(empty.all);
    }
    await p.page.close();
  } finally {
    await env.close();
  }
  const f = (x) => x.toFixed(1);
  const rows = [
    ['first paint, 1,000 items in the shown group', r.fullPaint, 'first paint, empty panel', r.emptyPaint],
    ['switch to a group of 2,000 items: first 300 tiles built and laid out', r.switchBig, 'switch to an empty group, same point', r.switchEmpty],
    ['switch to a group of 2,000 items: every tile built and drawn', r.switchBigAll, 'switch to an empty group, drawn', r.switchEmptyAll],
  ];
  const table = ['| measure | median ms | p90 ms | reference (same run) | median ms | p90 ms | ratio of medians |', '|---|---|---|---|---|---|---|']
    .concat(rows.map(([a, xa, b, xb]) => `| ${a} | ${f(median(xa))} | ${f(p90(xa))} | ${b} | ${f(median(xb))} | ${f(p90(xb))} | ${(median(xa) / median(xb)).toFixed(2)} |`));
  const section = [
    '<!-- page-bench:start -->',
    '## Launcher page (bench/page)',
    '',
    `Headless Chromium (Debian's /usr/bin/chromium, software rendering) through the page-test harness, ${RUNS} interleaved runs each, ` +
      `${new Date().toISOString().slice(0, 10)}. First paint is the page's first-contentful-paint entry (the page stays hidden until its ` +
      'theme has compiled, so this includes the LESS compile, the database load and the first tiles); the switch is timed from the tab ' +
      'release until the first 300 tiles are built and laid out (the rest follow in later tasks) and until the frame after the last tile. Run: `node bench/page/bench.js 15 --write`.',
    '',
    ...table,
    '<!-- page-bench:end -->',
  ].join('\n');
  console.log(section);
  if (WRITE) {
    const file = path.join(ROOT, 'bench', 'RESULTS.md');
    let text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '# Benchmark results\n';
    if (/<!-- page-bench:start -->[\s\S]*<!-- page-bench:end -->/.test(text)) text = text.replace(/<!-- page-bench:start -->[\s\S]*<!-- page-bench:end -->/, section);
    else text = text.replace(/\s*$/, '\n\n') + section + '\n';
    fs.writeFileSync(file, text);
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
