// A straightforward reading of the search rules, injected into the page by the search tests and
// the page benchmark: every pinyin string of every field is spelled out on every call, exactly as
// the rules describe, and compared with the page's indexed search.
'use strict';
window.refSearch = (function () {
  function strings(text, initials) {
    const runs = String(text).match(/[\u4e00-\u9fa5]+/g);
    if (!runs) return [];
    let combos = [''];
    for (const ch of runs.join('')) {
      const r = Fn.py.readings(ch);
      const list = initials ? r.ini : r.full;
      const next = [];
      for (const c of combos) for (const x of list) next.push(c + x);
      combos = next;
    }
    return [...new Set(combos)];
  }
  const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
  function highlight(name, t, P) {
    if (!P) {
      const at = name.indexOf(t);
      return at < 0 ? esc(name) : esc(name.slice(0, at)) + '<b>' + esc(t) + '</b>' + esc(name.slice(at + t.length));
    }
    const g = new RegExp(P.source, 'gi');
    let out = '', last = 0, m;
    while ((m = g.exec(name)) !== null) {
      if (m[0] === '') { g.lastIndex++; continue; }
      out += esc(name.slice(last, m.index)) + '<b>' + esc(m[0]) + '</b>';
      last = m.index + m[0].length;
    }
    return out + esc(name.slice(last));
  }
  // The matching items of a text as [cid, id, markup of the caption] (without the markup when
  // noMarkup is given: the benchmark times the list alone).
  return function (t, noMarkup) {
    if (/^[<>《》]/.test(t)) return [];
    const TU = t.toUpperCase(), TL = t.toLowerCase();
    let P = null;
    try { P = new RegExp('(' + t + ')', 'i'); } catch (e) { P = null; }
    const out = [];
    for (const cid of Object.keys(JDB.data).sort((a, b) => a - b)) {
      const g = JDB.data[cid];
      for (const id of Object.keys(g.item).sort((a, b) => a - b)) {
        const rec = g.item[id];
        const fields = [rec.n];
        if (cfg.searchPath === true) fields.push(rec.u);
        if (cfg.searchRemark === true) fields.push(rec.t);
        const hit = fields.some((f) => {
          f = f === undefined || f === null ? '' : String(f);
          if (f === '') return false;
          if (cfg.searchCondFirstLetter === true && strings(f, true).some((s) => s.startsWith(TU))) return true;
          if (cfg.searchCondPinyin === true && strings(f, false).some((s) => s.startsWith(TL))) return true;
          if (P && P.test(f)) return true;
          return f.toUpperCase().includes(TU);
        });
        if (hit) out.push(noMarkup ? [cid, id] : [cid, id, highlight(String(rec.n), t, P) + ' <en>[' + esc(String(g.name)) + ']</en>']);
      }
    }
    return out;
  };
})();
