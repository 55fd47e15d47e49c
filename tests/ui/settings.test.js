// The settings page: built from the settings document, every control writing its key at once,
// captions from the language pack, the hotkey field, the theme list and bad input.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openSettings, langSet } = require('./harness');

let env;
before(async () => { env = await launch(); });
after(async () => { await env.close(); });

// A settings document in the host's order and types with no member at its default.
const DOC = {
  version: '9.8.7', language: '2', autoStart: true, hidePanelStart: true, winTop: false, NotifyIcon: '2',
  hideNotifyIcon: true, newVersionCheck: false, enableActiveMemoryManagement: false, fullScreenMode: false,
  autoBack: true, priorityRelativePath: true, MemoryCache: true, ThreadRun: false, HotKeyEnable: false,
  HotKey: 'Ctrl+Shift+K', mouseMiddleTogglePanel: true, notExitClose: true, hidePanelKillFocus: true,
  hidePanelMouseOut: true, rightDoublelclickHide: true, hidePanelRun: true, edgeHide: true, edgeShowDelay: '321',
  winFollowMouse: true, disableDoubleClick: true, mouseMiddleRunAll: true, mouseWheelTab: true, disableTabHover: true,
  enableTabHoverDelay: true, tabHoverDelay: '77', dblclickNewCategory: false, dblclickReName: false, dblclickShowTask: true,
  mouseNotifyIconShow: true, mouseNotifyIconShowDelay: '42', mouseMiddleDesktopShow: true, deskCornerShow: true,
  mouseHotKeyEnable: true, mouseHotKey: 523, theme: 'b.less', zoomLevel: '150', layoutType: '4', listType: '2',
  listTypeIcon: '1', layoutLeftWidth: '160', winOpacity: '80', winName: 'Mein <b>Tovo</b>', tipTool: false,
  tipToolName: false, tipToolPath: false, tipToolParam: false, tipToolKey: false, tipToolPriority: false,
  tipToolRemark: false, lockPanelPosition: true, lockPanelSize: true, topGroupTip: false, topBtnSearch: false,
  topBtnMenu: false, topBtnMini: false, topBtnClose: false, layouNameLine: -1,
  soList: 'bd|百度|true|bd.png|https://www.baidu.com/s?wd=%s\nzh|知乎 "搜索"|false|zh.png|https://z/?q=%s&x=|',
  searchPath: true, searchRemark: true, searchCondFirstLetter: false, searchCondPinyin: false,
  learnSearch: true,
};
const SETTING_KEYS = Object.keys(DOC).filter((k) => k !== 'version');

// What every control holds: [name, kind, value].
const controls = (p) => p.page.evaluate(() => Array.from(document.querySelectorAll('checkbox, input[type="text"], textarea, select'))
  .map((e) => [e.getAttribute('name'), e.tagName.toLowerCase(), e.tagName === 'CHECKBOX' ? e.getAttribute('check') : (e.tagName === 'SELECT' && e.selectedIndex < 0 ? null : e.value)]));

describe('building from the settings document', () => {
  let p;
  before(async () => { p = await openSettings(env, { cfg: DOC, themes: ['a.less', 'b.less'] }); });
  after(async () => { await p.page.close(); });

  it('has one control per setting and fills each with its value', async () => {
    const got = await controls(p);
    assert.deepEqual(got.map((c) => c[0]).sort(), SETTING_KEYS.slice().sort());
    for (const [name, kind, value] of got) {
      const want = DOC[name];
      if (kind === 'checkbox') assert.equal(value, want ? 'true' : 'false', name);
      else assert.equal(value, String(want), name);
    }
    assert.equal(await p.page.$eval('#version', (e) => e.textContent), '9.8.7');
  });

  it('shows the six tabs in order, the About tab first, and switches them', async () => {
    const tabs = await p.page.$$eval('.list-tab-item', (e) => e.map((t) => t.getAttribute('data-id')));
    assert.deepEqual(tabs, ['1001', '1002', '1003', '1004', '1006', '1005']);
    assert.equal(await p.page.$eval('.tab-content.in', (e) => e.getAttribute('data-id')), 'tab-1001');
    for (const id of ['1004', '1005', '1002']) {
      await p.page.click('.list-tab-item[data-id="' + id + '"]');
      assert.equal(await p.page.$eval('.tab-content.in', (e) => e.getAttribute('data-id')), 'tab-' + id);
      assert.equal(await p.page.$$eval('.tab-content.in', (e) => e.length), 1);
    }
  });

  it('lays rows out with the label left and the field right, indented rows further in', async () => {
    const box = (sel) => p.page.$eval(sel, (e) => { const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, width: r.width, height: r.height }; });
    await p.page.click('.list-tab-item[data-id="1004"]');
    const field = await box('input[name="zoomLevel"]');
    const row = await p.page.$eval('input[name="zoomLevel"]', (e) => { const r = e.closest('.row').getBoundingClientRect(); return { right: r.right, width: r.width, height: r.height }; });
    assert.ok(Math.abs(field.right - row.right) < 1, 'the field ends at the right edge');
    assert.ok(Math.abs(field.width - row.width * 0.349) < 1, 'the field is 34.9 % wide');
    assert.ok(row.height >= 24);
    await p.page.click('.list-tab-item[data-id="1003"]');
    const plain = await box('checkbox[name="mouseWheelTab"]');
    const child = await box('checkbox[name="mouseMiddleTogglePanel"]');
    assert.ok(Math.abs(child.left - plain.left - 50) < 1, 'indented by 50 px');
    assert.equal(plain.width, 17);
  });
});

describe('saving', () => {
  it('every control writes its key with the right text', async () => {
    const p = await openSettings(env, { cfg: DOC, themes: ['a.less', 'b.less'] });
    await p.clearCalls();
    const names = await p.page.$$eval('checkbox', (e) => e.map((c) => c.getAttribute('name')));
    // Controls of every tab, shown or not, as the page's own handlers see them.
    for (const n of names) await p.page.evaluate((x) => document.querySelector('checkbox[name="' + x + '"]').click(), n);
    const texts = await p.page.$$eval('input[type="text"], textarea', (e) => e.map((c) => c.getAttribute('name')));
    for (const n of texts) {
      // A field can take the focus only on the tab that shows it.
      const tab = await p.page.$eval('[name="' + n + '"]', (e) => e.closest('.tab-content').getAttribute('data-id').slice(4));
      await p.page.click('.list-tab-item[data-id="' + tab + '"]');
      await p.page.evaluate((x) => { const el = document.querySelector('[name="' + x + '"]'); el.focus(); el.blur(); }, n);
    }
    const lists = await p.page.$$eval('select', (e) => e.map((s) => [s.getAttribute('name'), s.options[0].value]));
    for (const [n, v] of lists) {
      await p.page.evaluate(([x, val]) => {
        const el = document.querySelector('select[name="' + x + '"]');
        el.value = val;
        el.dispatchEvent(new Event('change', { bubbles: true }));
      }, [n, v]);
    }
    const saves = await p.saves();
    const want = [
      ...names.map((n) => [n, DOC[n] ? '0' : '1']),
      ...texts.map((n) => [n, String(DOC[n])]),
      ...lists.map(([n, v]) => [n, v]),
    ];
    assert.deepEqual(saves, want);
    assert.deepEqual(saves.map((s) => s[0]).sort(), SETTING_KEYS.slice().sort());
    // The only other requests: the hotkey field's capture on and off, and the hotkey's state.
    assert.deepEqual((await p.calls()).filter((c) => !(c[0] === 'cfg' && c[1] === 'save') && c[1] !== 'hotKeyState'),
      [['cmd', 'keyCapture', '1'], ['cmd', 'keyCapture', '0']]);
    await p.page.close();
  });

  it('a check box sends 1 then 0; a caption click toggles it too', async () => {
    const p = await openSettings(env, { cfg: { autoStart: false } });
    await p.page.click('.list-tab-item[data-id="1002"]');
    await p.page.click('checkbox[name="autoStart"]');
    await p.page.click('checkbox[name="autoStart"]');
    await p.page.click('lang[data-lang="autoStart"]');
    assert.deepEqual(await p.saves(), [['autoStart', '1'], ['autoStart', '0'], ['autoStart', '1']]);
    assert.equal(await p.page.$eval('checkbox[name="autoStart"]', (e) => e.getAttribute('check')), 'true');
    await p.page.close();
  });

  it('texts go as typed: engines with "|" and Chinese round-trip, numbers are not checked here', async () => {
    const p = await openSettings(env, { cfg: { soList: '' } });
    await p.page.click('.list-tab-item[data-id="1006"]');
    const engines = 'bd|百度|true|bd.png|https://www.baidu.com/s?wd=%s\r\nzh|知乎|FALSE||https://z/?q=%s\n\n末行|无|x';
    await p.page.fill('textarea[name="soList"]', engines);
    await p.page.click('.list-tab-item[data-id="1003"]');  // leaves the field
    await p.page.fill('input[name="edgeShowDelay"]', '900');
    await p.page.fill('input[name="tabHoverDelay"]', '-5');
    await p.page.fill('input[name="mouseNotifyIconShowDelay"]', 'abc');
    await p.page.click('.tab-content.in h6');
    const saves = await p.saves();
    // The text area keeps what was typed; the browser turns CR LF into LF.
    assert.deepEqual(saves, [['soList', engines.replace(/\r\n/g, '\n')], ['edgeShowDelay', '900'],
      ['tabHoverDelay', '-5'], ['mouseNotifyIconShowDelay', 'abc']]);
    // Unchanged fields are saved again on leaving them.
    await p.clearCalls();
    await p.page.focus('input[name="tabHoverDelay"]');
    await p.page.click('.tab-content.in h6');
    assert.deepEqual(await p.saves(), [['tabHoverDelay', '-5']]);
    await p.page.close();
  });

  it('says so when the host could not store a value, and keeps the entry', async () => {
    const p = await openSettings(env, { cfg: { winName: 'Tovo' }, saveResult: false });
    await p.page.click('.list-tab-item[data-id="1004"]');
    await p.page.fill('input[name="winName"]', 'Neu');
    await p.page.click('.tab-content.in h6');
    assert.equal(await p.page.$eval('input[name="winName"]', (e) => e.closest('.row').classList.contains('save-failed')), true);
    assert.equal(await p.page.$eval('#saveState', (e) => !e.classList.contains('hide') && e.textContent), langSet().saveFail.replace('{key}', langSet().winName));
    assert.equal(await p.page.$eval('input[name="winName"]', (e) => e.value), 'Neu');
    await p.page.evaluate(() => { window.__answers['cfg save'] = true; });
    await p.page.focus('input[name="winName"]');
    await p.page.click('.tab-content.in h6');
    assert.equal(await p.page.$eval('input[name="winName"]', (e) => e.closest('.row').classList.contains('save-failed')), false);
    await p.page.close();
  });
});

describe('language', () => {
  it('labels every control from the pack and re-labels in place half a second after a switch', async () => {
    const p = await openSettings(env, { cfg: { language: '1', layoutType: '1', HotKey: 'Alt+Space' } });
    const cn = langSet(), tw = langSet('zh-TW');
    // The pack's markup, less what the page adds for the keyboard to its links.
    const label = (k) => p.page.$eval('lang[data-lang="' + k + '"]', (e) => e.innerHTML.replace(/ role="link" tabindex="0"/g, ''));
    assert.equal(await label('HotKeyEnable'), cn.HotKeyEnable);
    assert.equal(await p.page.$eval('#title', (e) => e.textContent), cn.Setting);
    assert.equal(await p.page.$$eval('.help-table tr', (e) => e.length), cn.helpAry.length);
    await p.page.evaluate((l) => { window.__answers['LANG get'] = JSON.stringify(l); }, tw);
    await p.page.click('.list-tab-item[data-id="1002"]');
    await p.page.selectOption('select[name="language"]', '2');
    assert.equal(await label('HotKeyEnable'), cn.HotKeyEnable, 'not before the delay');
    await p.page.waitForFunction((t) => document.querySelector('lang[data-lang="HotKeyEnable"]').innerHTML === t, tw.HotKeyEnable, { timeout: 3000 });
    for (const k of ['mouseHotKeyEnable', 'LeftSide', 'autoBack', 'Setting', 'about', 'soList'])
      assert.equal(await label(k), tw[k], k);
    assert.equal(await p.page.$eval('select[name="layoutType"] option:checked', (e) => e.textContent), tw.LeftSide);
    assert.equal(await p.page.$$eval('.help-table tr', (e) => e.length), tw.helpAry.length, 'the help table is shown once');
    // The values stay.
    assert.equal(await p.page.$eval('input[name="HotKey"]', (e) => e.value), 'Alt+Space');
    assert.deepEqual(await p.saves(), [['language', '2']]);
    await p.page.close();
  });

  it('reports a broken pack and keeps the built-in captions', async () => {
    const p = await openSettings(env, { lang: '{broken' });
    assert.equal(p.dialogs.length, 1);
    assert.match(p.dialogs[0], /^错误：LANG加载异常\n\nSyntaxError:/);
    assert.equal(await p.page.$eval('lang[data-lang="autoStart"]', (e) => e.textContent), '开机时自动启动');
    await p.page.close();
  });
});

describe('hotkey field, theme list and page requests', () => {
  it('takes no typing; captured text arrives from the host and is saved on leaving', async () => {
    const p = await openSettings(env, { cfg: { HotKey: 'Alt+Space' } });
    await p.page.click('.list-tab-item[data-id="1003"]');
    await p.clearCalls();
    await p.page.click('input[name="HotKey"]');
    await p.page.keyboard.type('abc');
    await p.page.keyboard.press('Backspace');
    assert.equal(await p.page.$eval('input[name="HotKey"]', (e) => e.value), 'Alt+Space');
    // What the host runs for each captured key.
    await p.page.evaluate(() => { $('input[name="HotKey"]').val('Ctrl+\'K'); });
    await p.page.click('.tab-content.in h6');
    assert.deepEqual((await p.calls()).filter((c) => c[1] !== 'hotKeyState'),
      [['cmd', 'keyCapture', '1'], ['cfg', 'save', 'HotKey', 'Ctrl+\'K'], ['cmd', 'keyCapture', '0']]);
    await p.page.close();
  });

  it('shows whether the panel hotkey works, in the pack\'s words', async () => {
    const state = async (answer) => {
      const p = await openSettings(env, { cfg: { HotKey: 'Alt+Space' }, answers: answer === undefined ? {} : { 'cmd hotKeyState': answer } });
      const got = await p.page.evaluate(() => {
        const s = document.querySelector('input[name="HotKey"] ~ .hotkey-state');
        return s ? [s.textContent, s.classList.contains('ok')] : null;
      });
      await p.page.close();
      return got;
    };
    const words = langSet().hotKeyStates;
    assert.deepEqual(await state('taken'), [words.taken, false]);
    assert.deepEqual(await state('registered'), [words.registered, true]);
    assert.deepEqual(await state('some new state'), ['some new state', false]);
    assert.equal(await state(undefined), null);  // a host that cannot tell shows nothing
  });

  it('lists theme files as text and selects nothing for a theme that is gone', async () => {
    const p = await openSettings(env, { cfg: { theme: 'c.less' }, themes: ['a.less', '<i>b</i>.less'] });
    const r = await p.page.$eval('select[name="theme"]', (s) => ({ values: Array.from(s.options).map((o) => o.textContent), index: s.selectedIndex, markup: s.querySelectorAll('i').length }));
    assert.deepEqual(r, { values: ['a.less', '<i>b</i>.less'], index: -1, markup: 0 });
    const empty = await openSettings(env, { themes: '{}' });
    assert.equal(await empty.page.$$eval('select[name="theme"] option', (o) => o.length), 0);
    await empty.page.close();
    await p.page.close();
  });

  it('sends the window, menu and open requests; the menu button only in debug mode', async () => {
    const p = await openSettings(env, {});
    assert.equal(await p.page.$eval('.list-button-item[data-id="1002"]', (e) => getComputedStyle(e).display), 'none');
    await p.clearCalls();
    await p.page.mouse.move(60, 15);
    await p.page.mouse.down();
    await p.page.mouse.up();
    await p.page.click('.list-button-item[data-id="1001"]');
    await p.page.click('.list-tab-item[data-id="1004"]');
    await p.page.click('input[name="zoomLevel"]', { button: 'right' });
    await p.page.click('.tab-content.in h6', { button: 'right' });
    await p.page.click('.list-tab-item[data-id="1001"]');
    await p.page.click('open.btn >> nth=0');
    const calls = (await p.calls()).filter((c) => !(c[0] === 'cfg' && c[1] === 'save'));
    assert.deepEqual(calls.slice(0, 4), [['resize', 'move'], ['button', '1001'], ['menu', 'text'], ['cmd', 'open', 'https://example.com/tovo/']]);
    await p.page.click('#qqGroupBtn');
    assert.equal(await p.page.$eval('#qqGroup', (e) => getComputedStyle(e).display !== 'none'), true);
    await p.page.close();

    // The licences entry: the notices the program serves, put in as text, shown and hidden again.
    const notices = 'Tovo 1.0 and the software it contains\n\n<b>jquery</b> 3.5.1 & <img src=x onerror="window.__ran=1">\n';
    const lic = await openSettings(env, { notices, lang: langSet('zh-TW') });
    assert.equal(await lic.page.$eval('#licencesBtn', (e) => e.textContent), '關於 / 授權條款');
    assert.equal(await lic.page.$eval('#licences', (e) => getComputedStyle(e).display), 'none');
    await lic.page.click('#licencesBtn');
    assert.deepEqual(await lic.page.$eval('#licences', (e) => [e.textContent, e.childElementCount, getComputedStyle(e).display !== 'none']),
      [notices, 0, true]);
    assert.equal(await lic.page.evaluate(() => window.__ran), undefined);
    await lic.page.click('#licencesBtn');
    assert.equal(await lic.page.$eval('#licences', (e) => getComputedStyle(e).display), 'none');
    assert.deepEqual(lic.requests.filter((u) => /NOTICES/.test(u)).length, 1);
    await lic.page.close();

    const dbg = await openSettings(env, { debug: true });
    assert.notEqual(await dbg.page.$eval('.list-button-item[data-id="1002"]', (e) => getComputedStyle(e).display), 'none');
    await dbg.clearCalls();
    await dbg.page.click('.list-button-item[data-id="1002"]');
    assert.deepEqual(await dbg.calls(), [['button', '1002']]);
    await dbg.page.close();
  });

  it('builds with empty values from a broken settings document', async () => {
    const p = await openSettings(env, { cfg: 'not json' });
    const got = await controls(p);
    assert.equal(got.length, SETTING_KEYS.length);
    for (const [name, kind, value] of got) {
      if (kind === 'checkbox') assert.equal(value, 'false', name);
      else if (kind === 'select') assert.equal(value, null, name);
      else assert.equal(value, '', name);
    }
    assert.equal(await p.page.$eval('#version', (e) => e.textContent), '');
    assert.deepEqual(p.dialogs, []);
    await p.page.close();
  });
});
