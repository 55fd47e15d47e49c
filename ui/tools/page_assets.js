#!/usr/bin/env node
// Assets made from the page libraries when the program is built, so the pages do not make them
// at every start:
//   main.css      the launcher style with the default theme; the left column's width comes from
//                 the custom property --tovo-left-width (the page sets it from the configuration),
//                 and its font families may come from --tovo-font-family (the host names those the
//                 system has)
//   set.css       the settings window's style
//   js/pinyin.txt the toneless readings of U+4E00…U+9FA5 for the search, one string (plain
//                 text: the page fetches it when the search first needs it, after the first frame)
// Usage: node page_assets.js OUTDIR. The page tests require this file and call the same functions.
'use strict';
const fs = require('fs');
const path = require('path');

const UI = path.join(__dirname, '..');
const modules = path.join(UI, 'node_modules');

// Readings of every character from U+4E00 to U+9FA5 in code order, ";" between characters and
// "," between readings (toneless, lower case, "v" for "ü"); empty for a character without any.
function pinyinTable() {
  const { polyphonic } = require(path.join(modules, 'pinyin-pro'));
  const entries = [];
  for (let c = 0x4e00; c <= 0x9fa5; c++) {
    const list = polyphonic(String.fromCharCode(c), { toneType: 'none', type: 'array', v: true })[0] || [];
    const readings = [];
    for (const r of list) {
      const s = String(r).toLowerCase();
      if (/^[a-z]+$/.test(s) && !readings.includes(s)) readings.push(s);
    }
    entries.push(readings.join(','));
  }
  return entries.join(';');
}

// The two style sheets, compiled as the pages would compile them at run time.
async function styles() {
  const less = require(path.join(modules, 'less'));
  const main = fs.readFileSync(path.join(UI, 'main.less'), 'utf8');
  const set = fs.readFileSync(path.join(UI, 'set.less'), 'utf8');
  // As the page compiles a theme: no script, no plugin, "@a / 2" divides.
  const options = { javascriptEnabled: false, disablePluginRule: true, math: 'always' };
  const launcher = await less.render(main + '\n@layoutLeftWidth: ~"var(--tovo-left-width, 100px)";\n', options);
  const settings = await less.render(main + '\n' + set + '\n', options);
  return { main: launcher.css, set: settings.css };
}

// Writes a file through a temporary sibling, so a stopped build never leaves half a file.
function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file + '.part', text);
  fs.renameSync(file + '.part', file);
}

async function main() {
  const out = process.argv[2];
  if (!out) {
    process.stderr.write('usage: page_assets.js OUTDIR\n');
    process.exit(2);
  }
  const css = await styles();
  write(path.join(out, 'main.css'), css.main);
  write(path.join(out, 'set.css'), css.set);
  write(path.join(out, 'js', 'pinyin.txt'), pinyinTable());
}

if (require.main === module) {
  main().catch((e) => {
    process.stderr.write('page_assets: ' + (e && e.message ? e.message : e) + '\n');
    process.exit(1);
  });
}

module.exports = { pinyinTable, styles };
