/* Launcher panel page: the item database, the tab strip and the tiles, search, menus and dialogs.
 * The page is joined from the modules under ui/page/ (order in cmake/UiLibs.cmake); this one comes
 * first: page-wide state, the bridge and small helpers. The native host is reached only through
 * sendMsg (one synchronous call per action); the host calls back through loadCfg(), saveCfg(),
 * getCacheKey(), modalExecute() and the Fn table. */
'use strict';

// ---------------------------------------------------------------------------------------------
// Page-wide state

var cfg = {};
var LANG = { menu: {}, modal: {}, btn: {}, tips: {}, tipTool: {}, builtItems: {}, a11y: {} };
var JDB = defaultJDB();
var cID = -1;
var itemIconSuffix = {};
var rTime = { tab: null, tip: null };
var sortableLeftStart = false;
var sortableRightStart = false;
var isDebug = typeof window.Debug === 'function';

// Where the update check reads the project's latest-release record ({id, draft, prerelease,
// tag_name, published_at, body}) and where its OK button leads. The record's address is the only
// one outside the program that the page's policy and the engines let a page reach. Empty: no
// check is made.
var UPDATE_RECORD_URL = 'https://example.com/tovo/releases/latest.json';
var UPDATE_DOWNLOAD_URL = 'https://example.com/tovo/releases';

var builtItems = [
    { l: 'shutdown', u: '$$shutdown' },
    { l: 'reboot', u: '$$reboot' },
    { l: 'dormancy', u: '$$dormancy' },
    { l: 'sleep', u: '$$sleep' },
    { l: 'cancellation', u: '$$cancellation' },
    { l: 'lockscreen', u: '$$lockscreen' },
    { l: 'closescreen', u: '$$closescreen' },
    { l: 'disableCloseScreen', u: '$$disableCloseScreen', tl: 'disableCloseScreenNote' },
    { l: 'enableCloseScreen', u: '$$enableCloseScreen', tl: 'enableCloseScreenNote' },
    { l: 'volumeUp', u: '$$volumeUp' },
    { l: 'volumeDown', u: '$$volumeDown' },
    { l: 'volumeMute', u: '$$volumeMute' },
    { l: 'mediaLast', u: '$$mediaLast' },
    { l: 'mediaPlay', u: '$$mediaPlay' },
    { l: 'mediaNext', u: '$$mediaNext' },
    { l: 'computer', u: '$computer' },
    { l: 'recycle', u: '$recycle' },
    { l: 'controls', u: '$controls' },
    { l: 'connections', u: '$connections' },
    { l: 'network', u: '$network' },
    { l: 'printers', u: '$printers' },
    { l: 'startup', u: '$startup' },
    { l: 'altstartup', u: '$altstartup' },
    { l: 'ComSpec', u: '%ComSpec%', d: '%HOMEDRIVE%%HOMEPATH%' },
    { l: 'calc', u: '%windir%/System32/calc.exe' },
    { l: 'mspaint', u: '%windir%/System32/mspaint.exe' },
    { l: 'notepad', u: '%windir%/System32/notepad.exe' },
    { n: 'hosts', u: '%windir%/System32/notepad.exe', p: '%windir%/system32/drivers/etc/hosts' },
    { l: 'mstsc', u: '%windir%/System32/mstsc.exe' },
    { l: 'SndVol', u: '%windir%/System32/SndVol.exe', p: '-m 50726205' },
    { l: 'regedit', u: '%windir%/regedit.exe' },
    { l: 'gpedit', u: '%windir%/System32/gpedit.msc' },
    { l: 'services', u: '%windir%/System32/services.msc', d: '%HOMEDRIVE%%HOMEPATH%' },
    { l: 'perfmon', u: '%windir%/System32/perfmon.exe', p: '/res' },
    { l: 'compmgmt', u: '%windir%/System32/compmgmt.msc', d: '%HOMEDRIVE%%HOMEPATH%', p: '/s' }
];

var soListPreset = [
    { key: 'bd', action: '@baidu', name: 'BaiDu', encode: true, url: 'https://www.baidu.com/s?wd=%s' },
    { key: 'b', action: '@bing', name: 'Bing', encode: true, url: 'https://cn.bing.com/search?q=%s' },
    { key: 'g', action: '@google', name: 'Google', encode: true, url: 'https://www.google.com/search?q=%s' },
    { key: 'd', action: '@duckduckgo', name: 'DuckDuckGo', encode: true, url: 'https://duckduckgo.com/?q=%s' }
];
var soList = soListPreset.slice();

function defaultJDB() {
    return { CI: 1001, DI: 1000, data: { '1000': { order: 0, fixed: false, name: 'Group-1', item: {} } } };
}

// ---------------------------------------------------------------------------------------------
// Bridge

function sendMsg() {
    var args = Array.prototype.slice.call(arguments);
    if (typeof window.sendMessage === 'function') return window.sendMessage.apply(window, args);
    console.log('sendMessage', args);
    return '';
}

function saveCfg() {
    // Every change of the document ends here: the search order is taken afresh before the next key.
    if (Fn.search.touch) Fn.search.touch();
    Fn.h.emptyHint();
    if (Fn.c.isTrue(sendMsg('JDB', 'save', JSON.stringify(JDB)))) return true;
    alert(Fn.c.lang('tips', 'saveCfgFail'));
    return false;
}

function getCacheKey() {
    return JSON.stringify(itemIconSuffix);
}

// ---------------------------------------------------------------------------------------------

var Fn = {
    c: {}, h: {}, o: {}, db: {}, sel: {}, tip: {}, update: {}, search: {},
    menu: { top: {}, left: {}, right: {} },
    winEvent: {}
};

// --- small helpers ---------------------------------------------------------------------------

Fn.c.isTrue = function (r) { return r === true || r === 'true'; };
Fn.c.isObj = function (v) { return v !== null && typeof v === 'object' && !Array.isArray(v); };
Fn.c.str = function (v) { return v === undefined || v === null ? '' : String(v); };
Fn.c.has = function (o, k) { return Object.prototype.hasOwnProperty.call(o, k); };
Fn.c.byNum = function (a, b) { return Number(a) - Number(b); };

// A language text by group and key ('tips', 'search'); '' when missing.
Fn.c.lang = function (group, key) {
    var g = LANG[group];
    return Fn.c.isObj(g) && typeof g[key] === 'string' ? g[key] : '';
};

// Replaces every "{name}" of a text; placeholders not supplied stay as they are.
Fn.c.fill = function (text, values) {
    return String(text).replace(/\{(\w+)\}/g, function (m, k) {
        return Fn.c.has(values, k) ? String(values[k]) : m;
    });
};

Fn.c.parseObj = function (text) {
    if (typeof text !== 'string' || text === '') return {};
    try {
        var v = JSON.parse(text);
        return Fn.c.isObj(v) ? v : {};
    } catch (e) {
        return {};
    }
};

// The cache-busting key of an item's icon URL; created (or renewed) as the identifier followed by
// the current time in milliseconds.
Fn.c.MemoryCacheKey = function (id, renew) {
    id = String(id);
    if (renew || !Fn.c.has(itemIconSuffix, id)) itemIconSuffix[id] = id + Date.now();
    return String(itemIconSuffix[id]);
};

// A text for a CSS url("...") value: quotes, backslashes and line breaks cannot end the string.
Fn.c.cssUrl = function (url) {
    return 'url("' + String(url).replace(/["\\\n\r\f]/g, function (c) {
        return '\\' + c.charCodeAt(0).toString(16) + ' ';
    }) + '")';
};


// --- after the first frame -----------------------------------------------------------------------
// The first frame needs neither the menu and drag library (ZUI) nor the search index nor the item
// hotkeys: they come right after it. A page that starts hidden draws no frame; a timer stands in.

Fn.later = { started: false, done: false, jobs: [], zui: [] };

// Runs fn after the first frame, or at once when that has passed.
Fn.later.add = function (fn) {
    if (Fn.later.started) fn();
    else Fn.later.jobs.push(fn);
};

// Runs fn once ZUI has loaded.
Fn.later.withZui = function (fn) {
    if (Fn.later.done && $.zui) fn();
    else Fn.later.zui.push(fn);
};

Fn.later.start = function () {
    var go = function () {
        if (Fn.later.started) return;
        Fn.later.started = true;
        var jobs = Fn.later.jobs;
        Fn.later.jobs = [];
        jobs.forEach(function (fn) { fn(); });
        var s = document.createElement('script');
        s.src = 'file:tova:ui/js/zui.js';
        s.onload = s.onerror = function () {
            Fn.later.done = true;
            var waiting = Fn.later.zui;
            Fn.later.zui = [];
            if ($.zui) waiting.forEach(function (fn) { fn(); });
            else if (isDebug) console.log('ui/js/zui.js did not load: no menus, no dragging');
        };
        document.head.appendChild(s);
    };
    requestAnimationFrame(function () { setTimeout(go, 0); });
    setTimeout(go, 300);
};
