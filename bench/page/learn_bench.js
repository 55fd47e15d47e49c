#!/usr/bin/env node
// What learning costs a keystroke: the items of each text of the search benchmark (10,000 items,
// both pinyin switches, paths and remarks searched) in the order the list shows them, with
// learnSearch on (reasons worked out for every match, a learned score looked up, the list sorted;
// 2,000 learned records) against learnSearch off (the search order as it is), blocks interleaved.
// Run: node bench/page/learn_bench.js [runs]
'use strict';
const { launch, openPanel } = require('../../tests/ui/harness');
const { dataset, QUERIES } = require('./search_bench');

const RUNS = Number(process.argv.find((a) => /^\d+$/.test(a)) || 15);
const median = (a) => { const s = [...a].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const p90 = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.ceil(s.length * 0.9) - 1)]; };

async function main() {
  const env = await launch();
  const r = { on: [], off: [] };
  try {
    const cfg = { searchCondFirstLetter: true, searchCondPinyin: true, searchPath: true, searchRemark: true };
    const p = await openPanel(env, { jdb: dataset(), cfg, answerFn: (args) => (args[0] === 'usage' ? (args[1] === 'save' ? true : '') : undefined) });
    await p.page.evaluate(() => {
      const ids = Fn.search.index().map((e) => e.id);
      Fn.usage.reset();
      for (let i = 0; i < 500; i++) Fn.usage.pick(['zhon', 'jsq', 'yinyue', 'studio'][i % 4], ids[(i * 7919) % ids.length]);
    });
    for (let i = 0; i < RUNS; i++) {
      for (const learn of [true, false]) {
        const times = await p.page.evaluate(({ qs, learn }) => new Promise((resolve) => setTimeout(() => {
          cfg.learnSearch = learn;
          const out = [];
          Fn.search.last = null;
          for (const q of qs) {
            const t0 = performance.now();
            Fn.search.rank(q, Fn.search.items(q), null, false);
            out.push(performance.now() - t0);
          }
          resolve(out);
        }, 50)), { qs: QUERIES, learn });
        (learn ? r.on : r.off).push(...times);
      }
    }
    await p.page.close();
  } finally {
    await env.close();
  }
  const f = (x) => x.toFixed(2);
  console.log(`keystroke, 10,000 items, learnSearch on: median ${f(median(r.on))} ms, p90 ${f(p90(r.on))} ms`);
  console.log(`keystroke, 10,000 items, learnSearch off (same run): median ${f(median(r.off))} ms, p90 ${f(p90(r.off))} ms`);
  console.log(`ratio of medians: ${f(median(r.on) / median(r.off))}; load average ${require('os').loadavg()[0].toFixed(1)}`);
}

main().catch((e) => { console.error(e); process.exit(1); });
