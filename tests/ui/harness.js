// Page test harness: Debian's Chromium through playwright-core, the page loaded from its real
// "file:///tova:Index.html" address with every request answered from the work tree, and a fake
// sendMessage that records each call and answers from a table.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..');
const UI = path.join(ROOT, 'ui');
const { chromium } = require(path.join(UI, 'node_modules', 'playwright-core'));

const pageAssets = require(path.join(UI, 'tools', 'page_assets.js'));

// A file the build made under TOVO_UI_BUILD (the build's "ui" folder), when the tests run from a build.
function built(name) {
  const dir = process.env.TOVO_UI_BUILD;
  const file = dir ? path.join(dir, name) : null;
  return file && fs.existsSync(file) ? fs.readFileSync(file) : null;
}

// A joined library file: the build's when given, else joined here as cmake/UiLibs.cmake does (the
// libraries its list names, then what `more` adds).
function joined(file, list, more = []) {
  const b = built(path.join('js', file));
  if (b) return b;
  const cm = fs.readFileSync(path.join(ROOT, 'cmake', 'UiLibs.cmake'), 'utf8');
  const block = new RegExp('set\\(' + list + '([^)]*)\\)').exec(cm)[1];
  const files = block.split(/\s+/).filter(Boolean);
  return Buffer.concat(files.map((f) => fs.readFileSync(path.join(UI, 'node_modules', f)))
    .concat(more).map((b) => Buffer.concat([b, Buffer.from('\n;\n')])));
}
const LIB = joined('lib.js', 'TOVO_UI_LIB_FILES');
// The pinyin table: the build's, else made here as the build makes it.
const PINYIN = built(path.join('js', 'pinyin.txt')) || Buffer.from(pageAssets.pinyinTable());
const ZUI = joined('zui.js', 'TOVO_UI_ZUI_FILES');
const LESS = fs.readFileSync(path.join(UI, 'node_modules', 'less', 'dist', 'less.min.js'));

// The compiled default style sheets: the build's, else compiled here (once per run).
let styleSheets = null;
async function styles() {
  if (!styleSheets) {
    const main = built('main.css'), set = built('set.css');
    styleSheets = main && set ? { main, set } : await pageAssets.styles();
  }
  return styleSheets;
}

// The launcher page's script: the modules under ui/page/ joined in the order cmake/UiLibs.cmake
// names, as the build does. Read afresh for every page so a test run sees the current files.
function mainText() {
  const cm = fs.readFileSync(path.join(ROOT, 'cmake', 'UiLibs.cmake'), 'utf8');
  const block = /set\(TOVO_UI_MAIN_MODULES([^)]*)\)/.exec(cm)[1];
  const files = block.split(/\s+/).filter(Boolean);
  return Buffer.concat(files.map((f) => Buffer.concat([fs.readFileSync(path.join(UI, 'page', f)), Buffer.from('\n;\n')])));
}

// The language the pages are shown in unless a test names one: TOVO_UI_LANG ("en" runs the
// journeys in English), the base pack otherwise.
const LANG_CODE = process.env.TOVO_UI_LANG || 'zh-CN';

// The "main" section of a language pack, or the test fixture until the base pack exists.
function langMain(code = LANG_CODE) {
  const pack = path.join(UI, 'lang', code + '.json');
  if (fs.existsSync(pack)) {
    try {
      const doc = JSON.parse(fs.readFileSync(pack, 'utf8'));
      if (doc && doc.main) return doc.main;
    } catch (e) { /* fall back to the fixture */ }
  }
  if (code !== 'zh-CN') return langMain('zh-CN');
  return JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures', 'lang-main.json'), 'utf8'));
}

// A request for anything but the program's own files. Whatever the page's policy lets through,
// the engine fetches from the web, so it is not refused here: it is recorded in `outside` and
// answered as the web would answer, from `web` ({address or address prefix: body text}, the
// longest matching key) or with "404 Not Found".
function webRoute(route, outside, web = {}) {
  const url = route.request().url();
  outside.push(url);
  const key = Object.keys(web).filter((k) => url === k || url.startsWith(k)).sort((a, b) => b.length - a.length)[0];
  if (key === undefined) return route.fulfill({ status: 404, body: 'Not Found', contentType: 'text/plain' });
  return route.fulfill({ status: 200, body: web[key], contentType: 'application/json', headers: { 'Access-Control-Allow-Origin': '*' } });
}

// A 1×1 PNG served for every icon URL.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

const CHROME_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

async function launch() {
  await styles();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovo-ui-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: '/usr/bin/chromium',
    args: CHROME_ARGS,
    headless: true,
    viewport: { width: 600, height: 420 },
    timeout: 60000,
  });
  const close = async () => {
    await context.close().catch(() => {});
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { context, close };
}

const BASE_CFG = {
  isAdmin: false, getTitle: 'Tovo', listType: 0, layoutType: 1, listTypeIcon: 0,
  tipTool: false, tipToolName: true, tipToolPath: true, tipToolParam: true, tipToolKey: true,
  tipToolPriority: true, tipToolRemark: true, disableDoubleClickRun: false, mouseMiddleRunAll: true,
  disableTabHover: true, mouseWheelTab: true, winOpacity: 100, enableTabHoverDelay: false,
  tabHoverDelay: 150, rightDoublelclickHide: false, layoutLeftWidth: 100, dblclickNewCategory: true,
  dblclickReName: true, topGroupTip: true, topBtnSearch: true, topBtnMenu: true, topBtnMini: true,
  topBtnClose: true, fullScreenMode: false, layouNameLine: 0, searchPath: true, searchRemark: true,
  searchCondFirstLetter: true, searchCondPinyin: true, soList: [],
};

// Builds a database text: groups as [{id, name, order, fixed, items: [{id, ...members}]}].
function db(groups, extra = {}) {
  const data = {};
  let maxC = 1000, maxI = 999;
  for (const g of groups) {
    const item = {};
    (g.items || []).forEach((it, n) => {
      const { id, ...rest } = it;
      item[String(id)] = { o: n, oc: 0, ar: false, n: '', u: '', p: '', d: '', pc: 0, t: '', ico: '', ...rest };
      maxI = Math.max(maxI, id);
    });
    const rec = { order: g.order ?? 0, name: g.name, item };
    if (g.fixed !== undefined) rec.fixed = g.fixed;
    data[String(g.id)] = rec;
    maxC = Math.max(maxC, g.id);
  }
  return JSON.stringify({ CI: maxC + 1, DI: maxI + 1, data, ...extra });
}

// Opens the panel page. opts: cfg (merged over BASE_CFG), jdb (text), lang (object or text),
// theme (LESS text), memKey (text), answers ({"type action": value}), answerFn (page-side source of
// a function (args) => value|undefined), viewport, debug (binds Debug), noWait, icon (a function
// ([cache key, item id, icon spec]) => PNG file to answer an icon URL with, or null), zuiGate (a
// promise the answer to the menu and drag library waits for), saveResult (what "JDB save"
// answers, true by default: false is a data folder the host cannot write), web (see webRoute).
async function openPanel(env, opts = {}) {
  const page = await env.context.newPage();
  if (opts.viewport) await page.setViewportSize(opts.viewport);
  const dialogs = [];
  const iconRequests = [];
  const requests = [];
  const outside = [];
  const messages = [];
  page.on('request', (r) => requests.push(r.url()));
  // A request the page's policy stopped before it went anywhere.
  page.on('requestfailed', (r) => { if (/csp/i.test(r.failure() ? r.failure().errorText : '')) requests.push('csp ' + r.url()); });
  page.on('console', (m) => messages.push(m.text()));
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept().catch(() => {}); });
  page.on('pageerror', (e) => { (page.errors = page.errors || []).push(String(e)); });

  const cfg = { ...BASE_CFG, ...(opts.cfg || {}) };
  const lang = opts.lang === undefined ? JSON.stringify(langMain()) : (typeof opts.lang === 'string' ? opts.lang : JSON.stringify(opts.lang));
  const answers = {
    'loadCfg getJson': JSON.stringify(cfg),
    'LANG get': lang,
    'JDB load': opts.jdb === undefined ? '' : opts.jdb,
    'JDB save': opts.saveResult === undefined ? true : opts.saveResult,
    'loadCfg getMemoryCacheKey': opts.memKey === undefined ? '{}' : opts.memKey,
    'loadCfg newVersionCheck': false,
    'loadCfg getVersion': '1.2.2',
    'listIcon CREATE': true,
    ...(opts.answers || {}),
  };
  const theme = opts.theme === undefined ? '\r\n' : opts.theme;

  await page.addInitScript(({ answers, answerFn, debug }) => {
    window.__calls = [];
    window.__answers = answers;
    const custom = answerFn ? (0, eval)('(' + answerFn + ')') : null;
    window.sendMessage = function () {
      const args = Array.prototype.slice.call(arguments);
      window.__calls.push(args.map((a) => (a === undefined ? '<undefined>' : String(a))));
      if (custom) {
        const r = custom(args);
        if (r !== undefined) return r;
      }
      const key = args[0] + ' ' + args[1];
      return Object.prototype.hasOwnProperty.call(window.__answers, key) ? window.__answers[key] : undefined;
    };
    if (debug) window.Debug = function () { return true; };
  }, { answers, answerFn: opts.answerFn ? String(opts.answerFn) : null, debug: !!opts.debug });

  await page.route(() => true, async (route) => {
    const url = route.request().url();
    const u = new URL(url);
    // "%46" stands for "." in icon URLs; other escapes are decoded where they are valid UTF-8, and
    // a lone "%" (as in "%windir%") stays as it is.
    const p = u.pathname.replace(/%46/g, '.').replace(/(%[0-9a-f]{2})+/gi, (m) => { try { return decodeURIComponent(m); } catch (e) { return m; } });
    const serve = (file, type) => route.fulfill({ body: fs.readFileSync(file), contentType: type });
    if (u.protocol !== 'file:') return webRoute(route, outside, opts.web);
    // Like the host's resource server: everything after the first "tova:" names a page file.
    const at = p.indexOf('tova:');
    if (at >= 0) {
      const name = p.slice(at + 5);
      if (/^index\.html$/i.test(name)) return serve(path.join(UI, 'index.html'), 'text/html; charset=utf-8');
      if (name === 'ui/js/lib.js') return route.fulfill({ body: LIB, contentType: 'text/javascript' });
      if (name === 'ui/js/pinyin.txt') return route.fulfill({ body: PINYIN, contentType: 'text/plain; charset=utf-8' });
      if (name === 'ui/js/zui.js') {
        if (opts.zuiGate) await opts.zuiGate;
        return route.fulfill({ body: ZUI, contentType: 'text/javascript' });
      }
      if (name === 'ui/js/less.js') return route.fulfill({ body: LESS, contentType: 'text/javascript' });
      if (name === 'ui/main.css') return route.fulfill({ body: styleSheets.main, contentType: 'text/css' });
      if (name === 'ui/main.js') return route.fulfill({ body: mainText(), contentType: 'text/javascript; charset=utf-8' });
      if (name === 'ui/main.less') return serve(path.join(UI, 'main.less'), 'text/plain; charset=utf-8');
      if (/^skin\//i.test(name)) return route.fulfill({ body: theme, contentType: 'text/plain; charset=utf-8' });
      return route.abort();
    }
    if (p.startsWith('/images/')) {
      const f = path.join(UI, 'images', p.slice('/images/'.length));
      if (f.startsWith(path.join(UI, 'images')) && fs.existsSync(f)) return serve(f, 'image/png');
      return route.abort();
    }
    if (p.startsWith('/cache/icon/')) {
      iconRequests.push(url);
      const file = opts.icon ? opts.icon(p.slice('/cache/icon/'.length).split('||')) : null;
      return route.fulfill({ body: file ? fs.readFileSync(file) : PNG, contentType: 'image/png' });
    }
    return route.abort();
  });

  // With the menu library held back the load event waits for it.
  await page.goto('file:///tova:Index.html', { waitUntil: opts.zuiGate ? 'domcontentloaded' : 'load' });
  if (!opts.noWait) await page.waitForFunction(() => !document.getElementById('styleInit') && window.Fn && window.cID !== -1 && !window.Fn.h.pending && window.Fn.later && window.Fn.later.done, null, { timeout: 20000 });

  return {
    page,
    dialogs,
    iconRequests,
    requests,
    outside,
    messages,
    calls: () => page.evaluate(() => window.__calls),
    clearCalls: () => page.evaluate(() => { window.__calls = []; }),
    // Calls other than the configuration reads that every start makes.
    // Calls that change something: not the questions the page asks while it draws.
    edits: async () => (await page.evaluate(() => window.__calls)).filter((c) => !/^(loadCfg|LANG)$/.test(c[0]) && !(c[0] === 'cmd' && c[1] === 'trayHost')),
    doc: () => page.evaluate(() => JSON.parse(JSON.stringify(window.JDB))),
  };
}


// The "set" section of a language pack.
function langSet(code = LANG_CODE) {
  return JSON.parse(fs.readFileSync(path.join(UI, 'lang', code + '.json'), 'utf8')).set;
}

// Opens the settings page from its real "tova:set.html" address. opts: cfg (the settings
// document, an object or a text), lang (object or text; the zh-CN "set" section by default),
// themes (array or text answered to "cfg load themeList"), answers ({"type action": value}),
// saveResult (what "cfg save" answers, true by default), debug (binds Debug_set), notices (the
// text served as the third-party notices), noWait.
async function openSettings(env, opts = {}) {
  const page = await env.context.newPage();
  await page.setViewportSize(opts.viewport || { width: 640, height: 470 });
  page.setDefaultTimeout(8000);
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept().catch(() => {}); });
  page.on('pageerror', (e) => { (page.errors = page.errors || []).push(String(e)); });
  const messages = [];
  const requests = [];
  const outside = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('requestfailed', (r) => { if (/csp/i.test(r.failure() ? r.failure().errorText : '')) requests.push('csp ' + r.url()); });
  page.on('console', (m) => messages.push(m.text()));
  const text = (v, def) => (v === undefined ? def : (typeof v === 'string' ? v : JSON.stringify(v)));
  const answers = {
    'cfg loadJson': text(opts.cfg, '{}'),
    'LANG get': text(opts.lang, JSON.stringify(langSet())),
    'cfg load': text(opts.themes, '[]'),
    'cfg save': opts.saveResult === undefined ? true : opts.saveResult,
    ...(opts.answers || {}),
  };
  await page.addInitScript(({ answers, debug }) => {
    window.__calls = [];
    window.__answers = answers;
    window.sendMessage_set = function () {
      const args = Array.prototype.slice.call(arguments);
      window.__calls.push(args.map((a) => (a === undefined ? '<undefined>' : String(a))));
      const key = args[0] + ' ' + args[1];
      return Object.prototype.hasOwnProperty.call(window.__answers, key) ? window.__answers[key] : undefined;
    };
    if (debug) window.Debug_set = function () {};
  }, { answers, debug: !!opts.debug });
  await page.route(() => true, async (route) => {
    const u = new URL(route.request().url());
    const p = decodeURIComponent(u.pathname);
    const serve = (file, type) => route.fulfill({ body: fs.readFileSync(file), contentType: type });
    if (u.protocol !== 'file:' && u.protocol !== 'tova:') return webRoute(route, outside, opts.web);
    const at = p.indexOf('tova:');
    const name = at >= 0 ? p.slice(at + 5) : (u.protocol === 'tova:' ? p : null);
    if (name !== null) {
      if (name === 'set.html') return serve(path.join(UI, 'set.html'), 'text/html; charset=utf-8');
      if (name === 'ui/js/lib.js') return route.fulfill({ body: LIB, contentType: 'text/javascript' });
      if (name === 'ui/set.css') return route.fulfill({ body: styleSheets.set, contentType: 'text/css' });
      if (name === 'THIRD-PARTY-NOTICES.txt') return route.fulfill({ body: opts.notices || '', contentType: 'text/plain' });
      if (/^ui\/(set|main)\.(js|less)$/.test(name)) return serve(path.join(UI, name.slice(3)), name.endsWith('.js') ? 'text/javascript; charset=utf-8' : 'text/plain; charset=utf-8');
      return route.abort();
    }
    if (p.startsWith('/images/')) {
      const f = path.join(UI, 'images', p.slice('/images/'.length));
      if (f.startsWith(path.join(UI, 'images')) && fs.existsSync(f)) return serve(f, 'image/png');
    }
    return route.abort();
  });
  await page.goto('file:///tova:set.html');
  if (!opts.noWait) await page.waitForFunction(() => !document.getElementById('styleInit') && window.SetPage && document.querySelector('[name="autoStart"]'), null, { timeout: 20000 });
  return {
    page,
    dialogs,
    messages,
    requests,
    outside,
    calls: () => page.evaluate(() => window.__calls),
    clearCalls: () => page.evaluate(() => { window.__calls = []; }),
    saves: async () => (await page.evaluate(() => window.__calls)).filter((c) => c[0] === 'cfg' && c[1] === 'save').map((c) => [c[2], c[3]]),
  };
}

// The serious and critical axe-core findings on a page as it is now, as "rule: target" lines. The
// library is evaluated through the debugging protocol, which the page's script policy does not
// govern.
let axeSource = null;
async function axeFaults(page) {
  if (axeSource === null) axeSource = fs.readFileSync(path.join(UI, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .flatMap((v) => v.nodes.map((n) => v.id + ': ' + n.target.join(' ')));
  });
}

module.exports = { mainText, launch, openPanel, db, langMain, BASE_CFG, ROOT, UI, langSet, openSettings, LANG_CODE, axeFaults };
