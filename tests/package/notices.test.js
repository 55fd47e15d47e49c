// The licence and the third-party notices: every library the pages carry (ui/package.json's
// dependencies, and whatever cmake/UiLibs.cmake and ui/tools/page_assets.js take from
// ui/node_modules) has its entry in the notices the build wrote, with its installed version, its
// licence and its copyright lines; the project's licence file is there and named in the README.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..', '..');
const MODULES = path.join(ROOT, 'ui', 'node_modules');
const NOTICES = process.env.TOVO_NOTICES;

const packageOf = (file) => file.split('/')[0];

// The packages the bundle takes files or data from, read from the files that decide it.
function bundledPackages() {
  const cm = fs.readFileSync(path.join(ROOT, 'cmake', 'UiLibs.cmake'), 'utf8');
  const names = new Set();
  for (const list of ['TOVO_UI_LIB_FILES', 'TOVO_UI_ZUI_FILES']) {
    const m = cm.match(new RegExp('set\\(' + list + '([^)]*)\\)'));
    assert.ok(m, list + ' not found in cmake/UiLibs.cmake');
    m[1].split(/\s+/).filter(Boolean).forEach((f) => names.add(packageOf(f)));
  }
  for (const m of cm.matchAll(/\$\{_tovo_ui_modules\}\/([\w.-]+)\//g)) names.add(m[1]);
  const assets = fs.readFileSync(path.join(ROOT, 'ui', 'tools', 'page_assets.js'), 'utf8');
  for (const m of assets.matchAll(/require\(path\.join\(modules, '([\w.-]+)'\)\)/g)) names.add(m[1]);
  return names;
}

function dependencies() {
  return Object.keys(JSON.parse(fs.readFileSync(path.join(ROOT, 'ui', 'package.json'), 'utf8')).dependencies);
}

// What is wrong with `notices` for the package `name`; empty when its entry is complete.
function entryFaults(notices, name) {
  const pkg = JSON.parse(fs.readFileSync(path.join(MODULES, name, 'package.json'), 'utf8'));
  const lines = notices.split('\n');
  const at = lines.indexOf(name + ' ' + pkg.version);
  if (at < 0) return [name + ' ' + pkg.version + ' has no entry'];
  const end = lines.findIndex((l, i) => i > at + 1 && /^-{20,}$/.test(l) && lines[i + 2] && /^-{20,}$/.test(lines[i + 2]));
  const entry = lines.slice(at, end < 0 ? undefined : end).join('\n');
  const faults = [];
  if (!new RegExp('^Licence: .*\\b' + pkg.license.replace(/[.-]/g, '\\$&') + '\\b', 'm').test(entry)) {
    faults.push(name + ': licence ' + pkg.license + ' not named');
  }
  const file = fs.readdirSync(path.join(MODULES, name)).find((n) => /^(licen[sc]e|copying)(\.(md|txt))?$/i.test(n));
  if (file) {
    const own = fs.readFileSync(path.join(MODULES, name, file), 'utf8');
    const copyright = own.split('\n').map((l) => l.trim()).find((l) => /^copyright\b/i.test(l));
    if (copyright && !entry.includes(copyright)) faults.push(name + ': copyright line "' + copyright + '" missing');
    if (!entry.includes(own.trim().split('\n').slice(-1)[0].trim())) faults.push(name + ': licence text missing');
  }
  return faults;
}

function faults(notices) {
  const names = new Set([...dependencies(), ...bundledPackages()]);
  return [...names].flatMap((name) => entryFaults(notices, name));
}

const readNotices = () => {
  assert.ok(NOTICES && fs.existsSync(NOTICES), 'the build wrote no notices (TOVO_NOTICES=' + NOTICES + ')');
  return fs.readFileSync(NOTICES, 'utf8');
};

test('every bundled library has a complete entry in the notices', () => {
  const bundled = bundledPackages();
  // The lists were read: the libraries the pages cannot do without are among them.
  for (const name of ['jquery', 'jsep', 'zui', 'less', 'pinyin-pro']) assert.ok(bundled.has(name), name);
  for (const name of bundled) assert.ok(dependencies().includes(name), name + ' is bundled but not pinned in ui/package.json');
  assert.deepStrictEqual(faults(readNotices()), []);
});

test('a library left out of the notices, or without its licence text, is found', () => {
  const notices = readNotices();
  const pkg = JSON.parse(fs.readFileSync(path.join(MODULES, 'jsep', 'package.json'), 'utf8'));
  const without = notices.replace(new RegExp('^jsep ' + pkg.version.replace(/\./g, '\\.') + '$', 'm'), 'something else');
  assert.deepStrictEqual(faults(without), ['jsep ' + pkg.version + ' has no entry']);
  const noText = notices.replace(/WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE\.\n/, '');
  assert.ok(faults(noText).some((f) => f === 'jquery: licence text missing'), faults(noText).join('; '));
});

test('the JSON library compiled into the host is listed with its version', () => {
  const abi = fs.readFileSync('/usr/include/nlohmann/detail/abi_macros.hpp', 'utf8');
  const v = ['MAJOR', 'MINOR', 'PATCH'].map((k) => abi.match(new RegExp('NLOHMANN_JSON_VERSION_' + k + '\\s+(\\d+)'))[1]);
  const notices = readNotices();
  assert.match(notices, new RegExp('^nlohmann/json ' + v.join('\\.') + '$', 'm'));
  assert.match(notices, /Niels Lohmann/);
});

test('the project has its licence file, named in the README and carried by the notices', () => {
  const file = path.join(ROOT, 'LICENSE');
  assert.ok(fs.existsSync(file), 'LICENSE is missing');
  const text = fs.readFileSync(file, 'utf8');
  assert.match(text, /^MIT License\n\nCopyright \(c\) \d{4} The Tovo developers\n/);
  assert.ok(/\bLICENSE\b/.test(fs.readFileSync(path.join(ROOT, 'README.md'), 'utf8')), 'the README does not name LICENSE');
  assert.ok(readNotices().includes(text.trim()), 'the notices do not carry the licence');
});
