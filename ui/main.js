/* Launcher panel page: the item database, the tab strip and the tiles, and every mouse and key
 * action on them. The native host is reached only through sendMsg (one synchronous call per
 * action); the host calls back through loadCfg(), saveCfg(), getCacheKey() and the Fn table. */
'use strict';

// ---------------------------------------------------------------------------------------------
// Page-wide state

var cfg = {};
var LANG = { menu: {}, modal: {}, btn: {}, tips: {}, tipTool: {}, builtItems: {} };
var JDB = defaultJDB();
var cID = -1;
var itemIconSuffix = {};
var rTime = { tab: null, tip: null };
var sortableLeftStart = false;
var sortableRightStart = false;
var isDebug = typeof window.Debug === 'function';

// Where the update check reads the latest-release record ({id, draft, prerelease, tag_name,
// published_at, body}) and where its OK button leads. Empty: no check is made.
var UPDATE_RECORD_URL = '';
var UPDATE_DOWNLOAD_URL = '';

var builtItems = [
    { l: 'shutdown', u: '$$shutdown' },
    { l: 'reboot', u: '$$reboot' },
    { l: 'dormancy', u: '$$dormancy' },
    { l: 'sleep', u: '$$sleep' },
    { l: 'cancellation', u: '$$cancellation' },
    { l: 'lockscreen', u: '$$lockscreen' },
    { l: 'closescreen', u: '$$closescreen' },
    { l: 'disableCloseScreen', u: '$$disableCloseScreen', t: '屏幕常亮，阻止显示器息屏' },
    { l: 'enableCloseScreen', u: '$$enableCloseScreen', t: '关闭屏幕常亮，允许显示器息屏' },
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
    if (Fn.c.isTrue(sendMsg('JDB', 'save', JSON.stringify(JDB)))) return true;
    alert('配置保存失败！');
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

// ---------------------------------------------------------------------------------------------
// Item database

// Groups as [id, record] pairs in ascending identifier order; broken members are skipped.
Fn.db.groups = function () {
    var out = [];
    var keys = Object.keys(JDB.data).sort(Fn.c.byNum);
    for (var i = 0; i < keys.length; i++) {
        if (Fn.c.isObj(JDB.data[keys[i]])) out.push([keys[i], JDB.data[keys[i]]]);
    }
    return out;
};

Fn.db.group = function (cid) {
    var g = JDB.data[String(cid)];
    return Fn.c.isObj(g) && Fn.c.has(JDB.data, String(cid)) ? g : null;
};

Fn.db.itemsOf = function (g) {
    if (!g) return {};
    if (!Fn.c.isObj(g.item)) g.item = {};
    return g.item;
};

// Items of a group as [id, record] pairs in ascending identifier order.
Fn.db.items = function (cid) {
    var g = Fn.db.group(cid);
    if (!g || !Fn.c.isObj(g.item)) return [];
    var out = [];
    var keys = Object.keys(g.item).sort(Fn.c.byNum);
    for (var i = 0; i < keys.length; i++) {
        if (Fn.c.isObj(g.item[keys[i]])) out.push([keys[i], g.item[keys[i]]]);
    }
    return out;
};

Fn.db.item = function (cid, id) {
    var g = Fn.db.group(cid);
    if (!g || !Fn.c.isObj(g.item)) return null;
    var r = g.item[String(id)];
    return Fn.c.isObj(r) && Fn.c.has(g.item, String(id)) ? r : null;
};

Fn.db.sortKey = function (v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
};

// Display order: by key ascending, equal keys by identifier.
Fn.db.sorted = function (pairs, key) {
    return pairs.sort(function (a, b) {
        var d = Fn.db.sortKey(a[1][key]) - Fn.db.sortKey(b[1][key]);
        return d !== 0 ? d : Number(a[0]) - Number(b[0]);
    });
};

// Takes a parsed document into use. Throws for a text that is no document at all. Missing
// counters start past the largest identifier; a document without groups gets one new group (not
// saved until the next change).
Fn.db.adopt = function (doc) {
    if (!Fn.c.isObj(doc)) throw new TypeError('the database is not a JSON object');
    if (!Fn.c.isObj(doc.data)) throw new TypeError('the database has no "data" object');
    var maxC = 1000, maxI = 999;
    Object.keys(doc.data).forEach(function (k) {
        if (Number(k) > maxC) maxC = Number(k);
        var g = doc.data[k];
        if (Fn.c.isObj(g) && Fn.c.isObj(g.item)) {
            Object.keys(g.item).forEach(function (i) {
                if (Number(i) > maxI) maxI = Number(i);
            });
        }
    });
    if (typeof doc.CI !== 'number' || !isFinite(doc.CI)) doc.CI = maxC + 1;
    if (typeof doc.DI !== 'number' || !isFinite(doc.DI)) doc.DI = maxI + 1;
    JDB = doc;
    if (Fn.db.groups().length === 0) Fn.h.addTabItem('Group-1', true, true);
    return JDB;
};

// The next identifier of a counter. Counters are taken as they stand, but one that has fallen
// behind (an edited or merged file) skips identifiers already in use instead of overwriting them.
Fn.db.nextGroupId = function () {
    var id = Math.floor(Number(JDB.CI));
    while (Fn.c.has(JDB.data, String(id))) id++;
    JDB.CI = id + 1;
    return id;
};

Fn.db.itemIdInUse = function (id) {
    var k = String(id);
    return Object.keys(JDB.data).some(function (c) {
        var g = JDB.data[c];
        return Fn.c.isObj(g) && Fn.c.isObj(g.item) && Fn.c.has(g.item, k);
    });
};

Fn.db.nextItemId = function () {
    var id = Math.floor(Number(JDB.DI));
    while (Fn.db.itemIdInUse(id)) id++;
    JDB.DI = id + 1;
    return id;
};

Fn.o.loadJDB = function () {
    var text = sendMsg('JDB', 'load');
    if (typeof text === 'string' && text.length >= 25) {
        try {
            Fn.db.adopt(JSON.parse(text));
        } catch (e) {
            JDB = defaultJDB();
            if (isDebug) console.log(e.name + ':' + e.message, e);
            alert('错误：JDB加载异常\n\n' + e.name + ':' + e.message);
        }
    }
    itemIconSuffix = Fn.c.parseObj(sendMsg('loadCfg', 'getMemoryCacheKey'));
    Fn.h.loadTabList();
    if (!Fn.o.tabFixed()) Fn.o.tabSelectFirst();
    Fn.o.regHotKeyItem();
};

// A target counts as a local path when its first three characters hold a drive ("C:\", "c:/",
// "C:|"), begin with "%" or "$", or contain "." or "\"; anything else is a web target.
Fn.o.isLocalPath = function (text) {
    var h = String(text).substr(0, 3);
    return /^[a-z]:[\/|\\]/i.test(h) || h.charAt(0) === '%' || h.charAt(0) === '$' || /[.\\]/.test(h);
};

Fn.o.toTarget = function (text) {
    text = String(text);
    return Fn.o.isLocalPath(text) ? text : 'URL:' + text;
};

// New item in the shown group from the defaults, overridden by the given members.
Fn.h.addIconItem = function (members, noSave) {
    var g = Fn.db.group(cID);
    if (!g) return -1;
    Fn.h.flushTiles();
    var id = Fn.db.nextItemId();
    var rec = { o: Date.now(), oc: 0, ar: false, n: '', u: '', p: '', d: '', pc: 0, t: '', ico: '' };
    if (Fn.c.isObj(members)) {
        Object.keys(members).forEach(function (k) {
            if (k !== '__proto__') rec[k] = members[k];
        });
    }
    Fn.db.itemsOf(g)[String(id)] = rec;
    var list = document.getElementById('listIcon');
    list.appendChild(Fn.h.tile(cID, String(id), rec, list.children.length));
    Fn.h.observeLazy(list);
    if (noSave !== true) saveCfg();
    return id;
};

Fn.h.addTabItem = function (name, noSave, noRender) {
    var id = Fn.db.nextGroupId();
    JDB.data[String(id)] = { order: Date.now(), name: String(name), item: {} };
    if (noRender !== true) {
        var list = document.getElementById('listTab');
        list.appendChild(Fn.h.tab(String(id), JDB.data[String(id)], list.children.length));
    }
    if (noSave !== true) saveCfg();
    return id;
};

Fn.o.regHotKeyItem = function () {
    var list = [];
    Fn.db.groups().forEach(function (g) {
        Fn.db.items(g[0]).forEach(function (it) {
            if (typeof it[1].key === 'string' && it[1].key.length >= 1) list.push({ key: it[1].key, cid: g[0], id: it[0] });
        });
    });
    sendMsg('cmd', 'RegHotKeyItem', JSON.stringify(list));
};

// Replaces u and ico by their portable (en) or absolute form. A missing answer (no host) keeps
// the stored text instead of blanking it.
Fn.o.pathConvert = function (o) {
    var rec = Fn.db.item(o.cid, o.id);
    if (!rec) return false;
    var action = o.en ? 'enEnvironmentPath' : 'deEnvironmentPath';
    var u = sendMsg('cmd', action, Fn.c.str(rec.u));
    if (typeof u === 'string' && (u !== '' || Fn.c.str(rec.u) === '')) rec.u = u;
    var ico = sendMsg('cmd', action, Fn.c.str(rec.ico));
    if (typeof ico === 'string' && (ico !== '' || Fn.c.str(rec.ico) === '') && (Fn.c.has(rec, 'ico') || ico !== '')) rec.ico = ico;
    if (o.notSave !== true) saveCfg();
    return true;
};

Fn.o.getItemIconPath = function (o) {
    var rec = Fn.db.item(o.cid, o.id) || {};
    var u = Fn.c.str(rec.u);
    var src;
    if (u.indexOf('URL:') === 0) src = 'URL:|' + Fn.c.str(rec.ico);
    else if (Fn.c.has(rec, 'ico') && rec.ico !== undefined) src = u + '|' + Fn.c.str(rec.ico);
    else src = u;
    if (o.retPath === true) return src;
    var url = 'file:/cache/icon/' + Fn.c.MemoryCacheKey(o.id, o.reCache === true) + '||' +
        (o.noCache === true ? '0' : String(o.id)) + '||' + src.replace(/\\/g, '/') + '/';
    if (o.en !== false) url = url.replace(/'/g, "\\'").replace(/"/g, '\\"').replace(/#/g, '%23');
    return url;
};

Fn.o.reIconCache = function (o) {
    var src = Fn.o.getItemIconPath({ cid: o.cid, id: o.id, retPath: true });
    var ok = Fn.c.isTrue(sendMsg('listIcon', 'CREATE', 'iconCache', String(o.id), src));
    Fn.h.flushTiles();
    var $tile = $('#listIcon .list-icon-item[data-id="' + Number(o.id) + '"]');
    if ($tile.length) Fn.h.setPic($tile.children('i')[0], Fn.o.getItemIconPath({ cid: o.cid, id: o.id, reCache: true }));
    return ok || src === 'URL:|';
};

Fn.o.tabFixed = function () {
    var gs = Fn.db.groups();
    for (var i = 0; i < gs.length; i++) {
        if (gs[i][1].fixed === true) {
            var $t = Fn.h.tabEl(gs[i][0]);
            if ($t.length) {
                Fn.h.tabRelease($t);
                return true;
            }
        }
    }
    return false;
};

Fn.o.tabSelectFirst = function () {
    var $t = $('#listTab .list-tab-item').first();
    if ($t.length) Fn.h.tabRelease($t);
};

// --- document edits ---------------------------------------------------------------------------

Fn.o.newCategory = function () {
    return Fn.h.addTabItem('Group-' + (Fn.db.groups().length + 1));
};

Fn.o.renameTab = function (cid, name) {
    var g = Fn.db.group(cid);
    name = Fn.c.str(name);
    if (!g || name === '' || name === g.name) return false;
    g.name = name;
    Fn.h.tabEl(cid).text(name);
    saveCfg();
    return true;
};

Fn.o.delTab = function (cid) {
    var g = Fn.db.group(cid);
    if (!g) return false;
    Fn.db.items(cid).forEach(function (it) { sendMsg('listIcon', 'DEL', 'iconCache', it[0]); });
    delete JDB.data[String(cid)];
    Fn.h.tabEl(cid).remove();
    if (Fn.db.groups().length === 0) Fn.h.addTabItem('Group-1', true);
    saveCfg();
    Fn.o.regHotKeyItem();
    if (String(cid) === String(cID) || !Fn.h.tabEl(cID).length) {
        cID = -1;
        if (!Fn.o.tabFixed()) Fn.o.tabSelectFirst();
    }
    return true;
};

Fn.o.fixTab = function (cid, fixed) {
    if (!Fn.db.group(cid)) return false;
    Fn.db.groups().forEach(function (g) { g[1].fixed = false; });
    Fn.db.group(cid).fixed = fixed === true;
    saveCfg();
    return true;
};

Fn.o.delItem = function (cid, id) {
    var g = Fn.db.group(cid);
    if (!Fn.db.item(cid, id)) return false;
    sendMsg('listIcon', 'DEL', 'iconCache', String(id));
    Fn.h.flushTiles();
    delete g.item[String(id)];
    $('#listIcon .list-icon-item[data-id="' + Number(id) + '"]').remove();
    saveCfg();
    Fn.o.regHotKeyItem();
    return true;
};

Fn.o.delAllItems = function (cid) {
    var g = Fn.db.group(cid);
    if (!g) return false;
    Fn.db.items(cid).forEach(function (it) { sendMsg('listIcon', 'DEL', 'iconCache', it[0]); });
    g.item = {};
    if (String(cid) === String(cID)) {
        Fn.h.pending = null;
        $('#listIcon').empty();
    }
    saveCfg();
    Fn.o.regHotKeyItem();
    return true;
};

Fn.o.moveItem = function (cid, id, toCid) {
    var from = Fn.db.group(cid), to = Fn.db.group(toCid);
    var rec = Fn.db.item(cid, id);
    if (!rec || !to || String(cid) === String(toCid)) return false;
    Fn.h.flushTiles();
    delete from.item[String(id)];
    rec.o = Date.now();
    Fn.db.itemsOf(to)[String(id)] = rec;
    $('#listIcon .list-icon-item[data-id="' + Number(id) + '"]').remove();
    saveCfg();
    Fn.o.regHotKeyItem();
    return true;
};

// Keys from the positions of the elements after a drag: data-id and data-order of each.
Fn.o.sortTabs = function () {
    $('#listTab .list-tab-item').each(function (i) {
        var g = Fn.db.group(this.getAttribute('data-id'));
        if (g) g.order = i;
    });
    saveCfg();
};

Fn.o.sortItems = function () {
    Fn.h.flushTiles();
    $('#listIcon .list-icon-item').each(function (i) {
        var rec = Fn.db.item(cID, this.getAttribute('data-id'));
        if (rec) rec.o = i;
    });
    saveCfg();
};

Fn.o.convertAllPaths = function (en) {
    Fn.db.groups().forEach(function (g) {
        Fn.db.items(g[0]).forEach(function (it) {
            Fn.o.pathConvert({ cid: g[0], id: it[0], en: en, notSave: true });
        });
    });
    saveCfg();
    Fn.o.alert({ msg: Fn.c.lang('tips', en ? 'globalToShortPathSuccess' : 'globalToLongPathSuccess') });
};

// ---------------------------------------------------------------------------------------------
// Rendering

Fn.h.tabEl = function (cid) {
    return $('#listTab .list-tab-item').filter(function () { return this.getAttribute('data-id') === String(cid); });
};

Fn.h.tab = function (cid, g, order) {
    var li = document.createElement('li');
    li.className = 'list-tab-item';
    li.setAttribute('data-id', cid);
    li.setAttribute('data-order', order);
    li.textContent = Fn.c.str(g.name);
    return li;
};

Fn.h.tile = function (cid, id, rec, order) {
    var d = document.createElement('div');
    d.className = 'list-icon-item';
    d.setAttribute('data-cid', cid);
    d.setAttribute('data-id', id);
    d.setAttribute('data-order', order);
    var i = document.createElement('i');
    i.setAttribute('lazy', 'true');
    i.className = 'load';
    i.setAttribute('data-url', Fn.o.getItemIconPath({ cid: cid, id: id }));
    var p = document.createElement('p');
    p.textContent = Fn.c.str(rec.n);
    d.appendChild(i);
    d.appendChild(p);
    return d;
};

Fn.h.loadTabList = function () {
    var frag = document.createDocumentFragment();
    Fn.db.sorted(Fn.db.groups(), 'order').forEach(function (g, n) {
        frag.appendChild(Fn.h.tab(g[0], g[1], n));
    });
    var list = document.getElementById('listTab');
    list.textContent = '';
    list.appendChild(frag);
    if (cID !== -1) Fn.h.tabEl(cID).addClass('active');
};

// The tiles of the shown group. The first screenfuls are built at once, the rest in the following
// tasks, so a group of thousands of items shows without delay; anything that needs every tile
// (keys, drags, edits) calls flushTiles() first.
Fn.h.TILE_CHUNK = 300;
Fn.h.pending = null;

Fn.h.loadIconList = function () {
    var pairs = Fn.db.sorted(Fn.db.items(cID), 'o');
    var list = document.getElementById('listIcon');
    list.textContent = '';
    Fn.h.pending = { cid: String(cID), pairs: pairs, next: 0, list: list };
    Fn.h.renderTiles(Fn.h.TILE_CHUNK);
};

Fn.h.renderTiles = function (count) {
    var job = Fn.h.pending;
    if (!job) return;
    var end = Math.min(job.pairs.length, job.next + count);
    var frag = document.createDocumentFragment();
    for (var n = job.next; n < end; n++) frag.appendChild(Fn.h.tile(job.cid, job.pairs[n][0], job.pairs[n][1], n));
    job.next = end;
    job.list.appendChild(frag);
    Fn.h.observeLazy(job.list);
    if (end >= job.pairs.length) {
        Fn.h.pending = null;
        return;
    }
    setTimeout(function () {
        if (Fn.h.pending === job) Fn.h.renderTiles(Fn.h.TILE_CHUNK * 2);
    }, 0);
};

Fn.h.flushTiles = function () {
    if (Fn.h.pending) Fn.h.renderTiles(Infinity);
};

// The release of the left button on a tab, also synthesised by hover, wheel, start-up and the
// pinned-group selection.
Fn.h.tabRelease = function ($tab) {
    if (!$tab.length || $tab.hasClass('active')) return;
    $('#listTab .list-tab-item.active').removeClass('active');
    $tab.addClass('active');
    Fn.h.showGroup($tab.attr('data-id'));
};

Fn.h.showGroup = function (cid) {
    cID = String(cid);
    Fn.tip.hide();
    Fn.h.loadIconList();
    document.getElementById('right').scrollTop = 0;
};

// --- lazy pictures -------------------------------------------------------------------------------

Fn.h.lazyObserver = null;

Fn.h.observeLazy = function (root) {
    var pics = root.querySelectorAll('i[lazy="true"]');
    if (!window.IntersectionObserver) {
        for (var k = 0; k < pics.length; k++) Fn.h.loadLazy(pics[k]);
        return;
    }
    if (!Fn.h.lazyObserver) {
        Fn.h.lazyObserver = new IntersectionObserver(function (entries, obs) {
            entries.forEach(function (en) {
                if (en.isIntersecting) {
                    obs.unobserve(en.target);
                    Fn.h.loadLazy(en.target);
                }
            });
        }, { rootMargin: '200px' });
    }
    for (var i = 0; i < pics.length; i++) {
        if (!pics[i].__lazyWatched) {
            pics[i].__lazyWatched = true;
            Fn.h.lazyObserver.observe(pics[i]);
        }
    }
};

// The URL as the engine should fetch it: the script-string escapes of the stored form undone,
// every "." written as "%46".
Fn.h.fetchUrl = function (url) {
    return String(url).replace(/\\(['"])/g, '$1').replace(/\./g, '%46');
};

Fn.h.loadLazy = function (pic) {
    var url = pic.getAttribute('data-url');
    if (url === null) return;
    var src = Fn.h.fetchUrl(url);
    var img = new Image();
    img.onload = function () {
        if (pic.getAttribute('data-url') !== url) return;
        pic.removeAttribute('lazy');
        pic.removeAttribute('data-url');
        pic.classList.remove('load');
        pic.style.backgroundImage = Fn.c.cssUrl(src);
    };
    img.onerror = function () {
        if (pic.getAttribute('data-url') !== url) return;
        pic.removeAttribute('lazy');
        pic.classList.remove('load');
    };
    img.src = src;
};

// A picture shown at once with a new URL (after its icon was rebuilt).
Fn.h.setPic = function (pic, url) {
    if (!pic) return;
    pic.removeAttribute('lazy');
    pic.removeAttribute('data-url');
    pic.classList.remove('load');
    pic.style.backgroundImage = Fn.c.cssUrl(Fn.h.fetchUrl(url));
};

// ---------------------------------------------------------------------------------------------
// Configuration, language and theme

function loadCfg() {
    $.extend(cfg, Fn.c.parseObj(sendMsg('loadCfg', 'getJson')));

    var lang = sendMsg('LANG', 'get');
    if (typeof lang === 'string' && lang !== '') {
        try {
            var l = JSON.parse(lang);
            if (!Fn.c.isObj(l)) throw new TypeError('the language pack is not a JSON object');
            ['menu', 'modal', 'btn', 'tips', 'tipTool', 'builtItems'].forEach(function (k) {
                if (!Fn.c.isObj(l[k])) l[k] = {};
            });
            LANG = l;
        } catch (e) {
            alert('错误：LANG加载异常\n\n' + e.name + ':' + e.message);
        }
    }

    builtItems.forEach(function (b) {
        if (b.l) b.n = Fn.c.lang('builtItems', b.l);
    });
    $('#searchInput').attr('placeholder', Fn.c.lang('tips', 'search'));
    soList = soListPreset.concat(Array.isArray(cfg.soList) ? cfg.soList.filter(Fn.c.isObj) : []);

    $('#listButton .list-button-item').each(function () {
        var key = { '1004': 'topBtnSearch', '1001': 'topBtnMenu', '1002': 'topBtnMini', '1003': 'topBtnClose' }[this.getAttribute('data-id')];
        $(this).toggleClass('hide', cfg[key] !== true);
    });

    // The caption ends in one vertical tab, kept in an element of its own so it is not drawn.
    var vt = document.createElement('s');
    vt.className = 'vt';
    vt.textContent = '\u000B';
    $('#title span').text(Fn.c.str(cfg.getTitle) + (cfg.topGroupTip === true && cfg.isAdmin === true ? ' - Admin' : '') +
        (isDebug ? ' - Dev' : '')).append(vt);

    var lt = Number(cfg.layoutType);
    $('#main').removeClass('type-none type-right type-top type-bottom')
        .addClass({ 0: 'type-none', 2: 'type-right', 3: 'type-top', 4: 'type-bottom' }[lt] || '');
    var ls = Number(cfg.listType), li = Number(cfg.listTypeIcon), nl = Number(cfg.layouNameLine);
    var cls = [];
    if (ls === 1) cls.push('type-list');
    if (ls === 2) cls.push('type-autolist');
    if (li === 1) cls.push('type-icon-small');
    if (li === 2) cls.push('type-icon-big');
    if (ls === 0 || !(ls === 1 || ls === 2)) {
        if (nl === -1) cls.push('type-name0x');
        if (nl === 1) cls.push('type-name2x');
        if (nl === 2) cls.push('type-name3x');
    }
    $('#listIcon').removeClass('type-list type-autolist type-icon-small type-icon-big type-name0x type-name2x type-name3x')
        .addClass(cls.join(' '));

    var op = Number(cfg.winOpacity);
    if (!isFinite(op) || cfg.winOpacity === null || cfg.winOpacity === '' || typeof cfg.winOpacity === 'boolean') op = 100;
    op = Math.min(100, Math.max(30, op));
    cfg.winOpacity = op;
    document.body.style.opacity = String(op / 100);

    Fn.c.loadCss();
}

// The tab-width rules of the top and bottom layouts: n tabs per row from n × 100 px on (one
// below 200 px), at most 45.
Fn.c.tabRowRules = function () {
    var out = '';
    for (var n = 1; n <= 45; n++) {
        out += '@media (' + (n === 1 ? 'max-width: 200px' : 'min-width: ' + n * 100 + 'px') + ') {' +
            ' .type-top .list-tab-item, .type-bottom .list-tab-item { width: calc((100% - ' + 8 * n + 'px) / ' + n + '); } }\n';
    }
    return out;
};

Fn.c.loadCss = function () {
    var w = Number(cfg.layoutLeftWidth);
    if (cfg.layoutLeftWidth === undefined || cfg.layoutLeftWidth === null || cfg.layoutLeftWidth === '' || !isFinite(w)) w = 100;
    var src = '@import "file:tova:ui/main.less";\n' +
        '@import "file:tova:skin/theme.less?' + Date.now() + '";\n' +
        '@layoutLeftWidth: ' + w + 'px;\n';
    var lt = Number(cfg.layoutType);
    if (lt === 3 || lt === 4) src += Fn.c.tabRowRules();
    var done = function (err, out) {
        if (err || !out) {
            alert('主题文件无法解析');
            return;
        }
        document.getElementById('themeStyle').textContent = out.css;
        $('#styleInit').remove();
    };
    try {
        less.render(src, { syncImport: true, javascriptEnabled: false }, done);
    } catch (e) {
        done(e);
    }
};

// ---------------------------------------------------------------------------------------------
// Running items

Fn.menu.right.run = function (o) {
    var rec = Fn.db.item(o.cid, o.id);
    if (!rec) return false;
    var mode = o.ar ? String(o.ar) : (rec.ar === true || rec.ar === 'true' ? 'admin' : 'null');
    if (o.noHide === true) mode += '|noHide';
    var pc = Number(rec.pc);
    if (pc > 0) mode += '|pc-' + pc;
    return sendMsg('listIcon', 'RUN', mode, Fn.c.str(rec.u), Fn.c.str(rec.p), Fn.c.str(rec.d));
};

Fn.menu.right.runAll = function (cid) {
    Fn.db.items(cid).forEach(function (it) {
        Fn.menu.right.run({ cid: cid, id: it[0], noHide: true });
    });
};

Fn.h.runTile = function (tile, noHide) {
    Fn.menu.right.run({ cid: tile.getAttribute('data-cid'), id: tile.getAttribute('data-id'), noHide: noHide === true });
};

// ---------------------------------------------------------------------------------------------
// Selection movement (the "hover" mark on tiles and search entries, "active" on tabs)

Fn.sel.follow = function (el, box, forward) {
    if (!el || !box) return;
    var b = box.getBoundingClientRect(), r = el.getBoundingClientRect();
    if (!forward && r.top < b.top) box.scrollTop -= b.top - r.top;
    if (forward && r.bottom > b.bottom) box.scrollTop += r.bottom - b.bottom;
};

// One step backward or forward, wrapping at both ends. Returns the newly marked element.
Fn.sel.step = function ($items, mark, forward, box) {
    Fn.floats.close();
    if (!$items.length) return null;
    var $cur = $items.filter('.' + mark).first();
    var idx = $cur.length ? $items.index($cur) : -1;
    var cand = idx === -1 ? -1 : (forward ? idx + 1 : idx - 1);
    var dir = forward;
    if (cand < 0 || cand >= $items.length) {
        cand = forward ? 0 : $items.length - 1;
        dir = !forward;
    }
    $items.removeClass(mark);
    var el = $items.eq(cand).addClass(mark)[0];
    Fn.sel.follow(el, box, dir);
    return el;
};

// One row up or down in a grid; no wrap.
Fn.sel.row = function ($items, mark, down, box) {
    Fn.floats.close();
    if (!$items.length) return null;
    var list = $items.parent();
    var perRow = Math.max(1, Math.floor(list.width() / $items.first().outerWidth(true)));
    var $cur = $items.filter('.' + mark).first();
    var target;
    if (!$cur.length) {
        target = down ? 0 : $items.length - 1;
    } else {
        target = $items.index($cur) + (down ? perRow : -perRow);
        if (target < 0 || target >= $items.length) return $cur[0];
    }
    $items.removeClass(mark);
    var el = $items.eq(target).addClass(mark)[0];
    Fn.sel.follow(el, box, down);
    return el;
};

// ---------------------------------------------------------------------------------------------
// Floats: context menu and tooltip

Fn.floats = {
    close: function () {
        Fn.menu.hide();
        Fn.tip.hide();
    }
};

Fn.tip.mark = null;

Fn.tip.enter = function (tile) {
    if (cfg.tipTool !== true || $(tile).hasClass('drag-shadow')) return;
    Fn.tip.mark = tile;
    clearTimeout(rTime.tip);
    rTime.tip = setTimeout(function () {
        if (Fn.tip.mark === tile && document.body.contains(tile) && !sortableRightStart) Fn.tip.show(tile);
    }, 500);
};

Fn.tip.hide = function () {
    Fn.tip.mark = null;
    clearTimeout(rTime.tip);
    $('.itemTip').remove();
};

Fn.tip.lines = function (rec) {
    var lines = [];
    var u = Fn.c.str(rec.u);
    if (cfg.tipToolName === true) lines.push(Fn.c.str(rec.n));
    if (cfg.tipToolPath === true) lines.push(u.indexOf('URL:') === 0 ? u.substr(4) : u);
    if (cfg.tipToolParam === true && Fn.c.str(rec.p) !== '') lines.push(Fn.c.fill(Fn.c.lang('tipTool', 'startupParameter'), { p: rec.p }));
    if (cfg.tipToolKey === true && Fn.c.str(rec.key) !== '') lines.push(Fn.c.fill(Fn.c.lang('tipTool', 'hotKeys'), { key: rec.key }));
    if (cfg.tipToolPriority === true && u.charAt(0) !== '$') {
        var pc = Number(rec.pc);
        lines.push(Fn.c.fill(Fn.c.lang('tipTool', 'processPriority'), { level: Fn.c.lang('tipTool', 'pp' + (isFinite(pc) ? pc : 0)) }));
    }
    if (cfg.tipToolRemark === true && Fn.c.str(rec.t) !== '') lines.push(Fn.c.str(rec.t));
    return lines;
};

Fn.tip.show = function (tile) {
    var rec = Fn.db.item(tile.getAttribute('data-cid'), tile.getAttribute('data-id'));
    $('.itemTip').remove();
    if (!rec) return;
    var lines = Fn.tip.lines(rec);
    if (!lines.length) return;
    var box = document.createElement('div');
    box.className = 'itemTip';
    lines.forEach(function (line) {
        var div = document.createElement('div');
        String(line).split(/\r\n|\r|\n/).forEach(function (part, i) {
            if (i) div.appendChild(document.createElement('br'));
            div.appendChild(document.createTextNode(part));
        });
        box.appendChild(div);
    });
    box.style.left = '0px';
    box.style.top = '0px';
    document.body.appendChild(box);
    var pos = Fn.tip.place(tile.getBoundingClientRect(), box.offsetWidth, box.offsetHeight,
        document.documentElement.clientWidth, document.documentElement.clientHeight);
    box.style.left = pos.left + 'px';
    box.style.top = pos.top + 'px';
};

// Below the tile, left edges aligned; flipped to end at the tile's right or top edge when it
// would leave the page, and against the page's own edge when even that does not fit.
Fn.tip.place = function (r, w, h, pageW, pageH) {
    var left = r.left, top = r.bottom;
    if (left + w > pageW) {
        left = r.right - w;
        if (left < 0) left = Math.max(0, pageW - w);
    }
    if (top + h > pageH) {
        top = r.top - h;
        if (top < 0) top = Math.max(0, pageH - h);
    }
    return { left: left, top: top };
};

// --- context menus -------------------------------------------------------------------------------

// At the mouse; moved left (up) by its own size plus 2 px when it would cross the right (bottom)
// edge, or to the page edge when that would go below 0.
Fn.menu.placeAt = function (x, y, w, h, pageW, pageH) {
    if (x + w > pageW) {
        x = x - w - 2;
        if (x < 0) x = 0;
    }
    if (y + h > pageH) {
        y = y - h - 2;
        if (y < 0) y = 0;
    }
    return { x: x, y: y };
};

// Below a button, right edges aligned (left edge at 5 px when that would be negative).
Fn.menu.placeBelow = function (btnRect, w) {
    var x = btnRect.right - w;
    return { x: x < 0 ? 5 : x, y: btnRect.bottom };
};

Fn.menu.marked = null;

// Shows a menu. entries: [{aID, label} or '-'], opts: {x, y} or {below: element}, onPick(aID),
// mark (element that keeps the "hover" class while the menu is open).
Fn.menu.open = function (entries, opts) {
    Fn.tip.hide();
    Fn.menu.hide();
    if (!entries || !entries.length) return;
    var items = entries.map(function (e) {
        return e === '-' ? 'divider' : { label: Fn.c.str(e.label), aID: e.aID };
    });
    if (opts.mark) {
        Fn.menu.marked = opts.mark;
        $(opts.mark).addClass('hover');
    }
    $.zui.ContextMenu.show(items, {
        x: opts.x,
        y: opts.y,
        limitInsideWindow: false,
        className: 'tovo-menu',
        position: function (pos) {
            var pw = document.documentElement.clientWidth, ph = document.documentElement.clientHeight;
            if (opts.below) return Fn.menu.placeBelow(opts.below.getBoundingClientRect(), pos.width);
            return Fn.menu.placeAt(pos.x, pos.y, pos.width, pos.height, pw, ph);
        },
        onClickItem: function (item) {
            if (item && opts.onPick) setTimeout(function () { opts.onPick(item.aID); }, 0);
        },
        onHide: function () {
            if (Fn.menu.marked) $(Fn.menu.marked).removeClass('hover');
            Fn.menu.marked = null;
        }
    });
};

Fn.menu.hide = function () {
    if ($.zui && $.zui.ContextMenu && $.zui.ContextMenu.isShow()) $.zui.ContextMenu.hide();
    if (Fn.menu.marked) $(Fn.menu.marked).removeClass('hover');
    Fn.menu.marked = null;
};

// Menu entries by place. Each returns [{aID, label}, '-', ...]; the actions go through pick().
Fn.menu.entries = {
    top: function () {
        var m = function (id, key) { return { aID: id, label: Fn.c.lang('menu', key) }; };
        var out = [];
        if (isDebug) out.push(m(6001, 'refresh'), m(6002, 'openDebug'), '-', '-');
        return out.concat([m(3000, 'run'), m(3007, 'viewHotKeys'), '-', m(3005, 'toShortPath'), m(3006, 'toLongPath'), '-', m(3001, 'set'), m(3003, 'exit')]);
    },
    tabColumn: function () {
        return [{ aID: 1001, label: Fn.c.lang('menu', 'creatCategory') }];
    },
    tab: function (cid) {
        var g = Fn.db.group(cid) || {};
        var m = function (id, key) { return { aID: id, label: Fn.c.lang('menu', key) }; };
        return [m(1001, 'creatCategory'), m(1002, 'reName'), '-', g.fixed === true ? m(1005, 'unfix') : m(1004, 'fix'), '-', m(1003, 'del')];
    },
    itemArea: function () {
        var m = function (id, key) { return { aID: id, label: Fn.c.lang('menu', key) }; };
        return [m(1002, 'creatBlankItem'), m(1003, 'addBuiltItems'), '-', m(1001, 'runAll'), '-', m(1004, 'reIconCacheAll'), m(1005, 'delAll')];
    },
    tile: function (cid, id) {
        var rec = Fn.db.item(cid, id) || {};
        var u = Fn.c.str(rec.u);
        var m = function (n, key) { return { aID: n, label: Fn.c.lang('menu', key) }; };
        var out = [];
        if (u.indexOf('URL:') !== 0 && u.charAt(0) !== '$') out.push(m(2001, 'adminRun'), m(2002, 'miniRun'), m(2003, 'openMode'), m(2004, 'openFileLocation'), '-');
        if (u.charAt(0) !== '$') out.push(m(2006, 'reIconCache'), m(2011, 'customIcon'), m(2007, 'copyPath'), m(2008, 'creatDesktopLnk'), '-');
        return out.concat([m(2005, 'edit'), m(2010, 'del')]);
    }
};

// What a picked entry does. Entries whose dialogs are not part of this page yet do nothing.
Fn.menu.pick = {
    top: function (aID) {
        if (aID === 6001 || aID === 6002) { if (isDebug) window.Debug('debug', String(aID)); }
        else if (aID === 3000) modalExecute();
        else if (aID === 3007) Fn.menu.top.HotKeyView();
        else if (aID === 3005) Fn.o.convertAllPaths(true);
        else if (aID === 3006) Fn.o.convertAllPaths(false);
        else if (aID === 3001) sendMsg('button-menu', 'setting');
        else if (aID === 3003) sendMsg('button-menu', 'exit');
    },
    tab: function (aID, cid) {
        if (aID === 1001) Fn.menu.left.newCategory();
        else if (aID === 1002) Fn.menu.left.reName(cid);
        else if (aID === 1004) Fn.o.fixTab(cid, true);
        else if (aID === 1005) Fn.o.fixTab(cid, false);
        else if (aID === 1003) Fn.menu.left.del(cid);
    },
    itemArea: function (aID) {
        if (aID === 1002) {
            var id = Fn.h.addIconItem({ n: 'newItem' });
            if (id >= 0) Fn.menu.right.edit({ cid: cID, id: id });
        } else if (aID === 1003) Fn.menu.top.addBuiltItems();
        else if (aID === 1001) Fn.menu.right.runAll(cID);
        else if (aID === 1004) Fn.db.items(cID).forEach(function (it) { Fn.o.reIconCache({ cid: cID, id: it[0] }); });
        else if (aID === 1005) Fn.menu.right.delAll(cID);
    },
    tile: function (aID, cid, id) {
        var rec = Fn.db.item(cid, id);
        if (!rec) return;
        if (aID === 2001) Fn.menu.right.run({ cid: cid, id: id, ar: 'admin' });
        else if (aID === 2002) Fn.menu.right.run({ cid: cid, id: id, ar: 'mini' });
        else if (aID === 2003) Fn.menu.right.run({ cid: cid, id: id, ar: 'free' });
        else if (aID === 2004) sendMsg('listIcon', 'OPEN', 'fileLocation', Fn.c.str(rec.u));
        else if (aID === 2006) { if (!Fn.o.reIconCache({ cid: cid, id: id })) Fn.o.alert({ msg: Fn.c.lang('tips', 'reIconCacheFail') }); }
        else if (aID === 2011) {
            var ico = sendMsg('listIcon', 'editIcon', String(id), Fn.c.str(rec.u));
            if (typeof ico === 'string' && ico !== '') {
                rec.ico = ico;
                Fn.h.setPic($('#listIcon .list-icon-item[data-id="' + Number(id) + '"] > i')[0], Fn.o.getItemIconPath({ cid: cid, id: id, reCache: true }));
                saveCfg();
            }
        }
        else if (aID === 2007) { if (!Fn.c.isTrue(sendMsg('listIcon', 'COPY', 'CompletePath', Fn.c.str(rec.u)))) Fn.o.alert({ msg: Fn.c.lang('tips', 'copyFail') }); }
        else if (aID === 2008) { if (!Fn.c.isTrue(sendMsg('listIcon', 'CREATE', 'desktopShortcuts', Fn.c.str(rec.u), Fn.c.str(rec.n), Fn.c.str(rec.p)))) Fn.o.alert({ msg: Fn.c.lang('tips', 'creatLnkFail') }); }
        else if (aID === 2005) Fn.menu.right.edit({ cid: cid, id: id });
        else if (aID === 2010) Fn.menu.right.delItem(cid, id);
    }
};

Fn.menu.top.show = function () {
    var btn = $('#listButton .list-button-item[data-id="1001"]')[0];
    Fn.menu.open(Fn.menu.entries.top(), { below: btn, mark: btn, onPick: Fn.menu.pick.top });
};

// Dialog openers. The rename dialog and the confirmations live here; the item editor, the Run
// dialog, the built-in items and the hotkey overview are filled in with the search layer.
Fn.menu.left.newCategory = function (fromDblclick) {
    var id = Fn.o.newCategory();
    if (fromDblclick !== true) Fn.menu.left.reName(id);
    return id;
};

Fn.menu.left.reName = function (cid) {
    var g = Fn.db.group(cid);
    if (!g) return;
    modal({
        type: 'input',
        title: Fn.c.lang('modal', 'newCategoryName'),
        html: '<input type="text" id="reName_{rand}" maxlength="256">',
        show: function (rand) { $('#reName_' + rand).val(Fn.c.str(g.name)); },
        shown: function (rand) { $('#reName_' + rand).trigger('focus').trigger('select'); },
        btnc: function (btn, rand) {
            if (btn === 1000) Fn.o.renameTab(cid, $('#reName_' + rand).val());
        }
    });
};

Fn.menu.left.del = function (cid) {
    var g = Fn.db.group(cid);
    if (!g) return;
    Fn.o.alert({ msg: Fn.c.fill(Fn.c.lang('tips', 'delCategory'), { name: Fn.c.str(g.name) }), btnOk: function () { Fn.o.delTab(cid); } });
};

Fn.menu.right.delItem = function (cid, id) {
    var rec = Fn.db.item(cid, id);
    if (!rec) return;
    Fn.o.alert({ msg: Fn.c.fill(Fn.c.lang('tips', 'delItem'), { name: Fn.c.str(rec.n) }), btnOk: function () { Fn.o.delItem(cid, id); } });
};

Fn.menu.right.delAll = function (cid) {
    var g = Fn.db.group(cid);
    if (!g) return;
    Fn.o.alert({ msg: Fn.c.fill(Fn.c.lang('tips', 'delItemAll'), { name: Fn.c.str(g.name) }), btnOk: function () { Fn.o.delAllItems(cid); } });
};

Fn.menu.right.edit = function () {};
Fn.menu.top.addBuiltItems = function () {};
Fn.menu.top.HotKeyView = function () {};
function modalExecute() {}

// --- search layer (the result list is built by Fn.search.so) -------------------------------------

Fn.menu.top.isSearch = function () {
    return $('#search').hasClass('show');
};

Fn.menu.top.searchShow = function () {
    Fn.floats.close();
    $('#search').addClass('show');
    $('#listButton .list-button-item[data-id="1004"]').addClass('hover');
    $('#searchInput').trigger('focus');
};

Fn.menu.top.searchHide = function () {
    $('#search').removeClass('show');
    $('#listButton .list-button-item[data-id="1004"]').removeClass('hover');
    $('#searchInput').val('').trigger('blur');
    $('#listIconSearch').empty();
};

Fn.menu.top.searchBtn = function () {
    if (Fn.menu.top.isSearch()) Fn.menu.top.searchHide();
    else Fn.menu.top.searchShow();
};

Fn.search.so = function () {};

// ---------------------------------------------------------------------------------------------
// Dialog component

var modalCount = 0;

function modal(o) {
    o = o || {};
    var rand = String(Date.now());
    var withRand = function (t) { return Fn.c.str(t).replace(/\{rand\}/gi, rand); };
    var $layer = $('<div class="modal"></div>').attr('id', 'modalIndex_' + $('.modal').length);
    var $box = $('<div tabindex="-1"></div>').attr('class', 'content type-' + Fn.c.str(o.type))
        .attr('style', 'opacity: 0; top: 55%; ' + Fn.c.str(o.style));
    var $head = $('<div class="header"><span class="text"></span><span class="closeBtn" data-id="1002">×</span></div>');
    $head.children('.text').text(withRand(o.title));
    var $body = $('<div class="body"></div>').toggleClass('heightFull', o.hideBtn === true);
    if (o.html !== undefined) $body.html(withRand(o.html));
    if (o.text !== undefined) $body.css('white-space', 'pre-wrap').text(o.text);
    $box.append($head, $body);
    if (o.hideBtn !== true) {
        var $foot = $('<div class="footer"><button class="btn btn-primary" data-id="1000"></button><button class="btn" data-id="1001"></button></div>');
        $foot.children('[data-id="1000"]').text(Fn.c.lang('btn', 'ok'));
        $foot.children('[data-id="1001"]').text(Fn.c.lang('btn', 'cancel'));
        $box.append($foot);
    }
    $layer.append($box).appendTo('body');
    modalCount++;
    Fn.floats.close();

    var closed = false;
    var close = function (btn) {
        if (closed) return;
        closed = true;
        modalCount--;
        if (o.hide) o.hide(rand);
        $box.stop(true).animate({ opacity: 0 }, 200);
        $layer.fadeOut(200, function () { $layer.remove(); });
        if (btn !== undefined && o.btnc) o.btnc(btn, rand);
    };

    $box.on('mouseup', '.header [data-id], .footer [data-id]', function (e) {
        if (e.button !== 0) return;
        close(Number($(this).attr('data-id')));
    });
    $layer.on('click', function (e) {
        if (e.target === $layer[0]) close();
    });
    $box.on('keydown', function (e) {
        if (e.which === 13 && e.target.tagName !== 'TEXTAREA') e.preventDefault();
    });
    $box.on('keyup', function (e) {
        if (e.which === 27) {
            e.stopPropagation();
            close();
        } else if (e.which === 13 && e.target.tagName !== 'TEXTAREA') {
            e.stopPropagation();
            close(1000);
        }
    });

    if (o.show) o.show(rand);
    $box.trigger('focus');
    $box.animate({ top: '50%', opacity: 1 }, 200, function () {
        if (o.shown) o.shown(rand);
    });
    return { id: $layer.attr('id'), rand: rand, close: close };
}

Fn.o.alert = function (o) {
    return modal({
        type: 'alert',
        title: Fn.c.str(o.title),
        text: Fn.c.str(o.msg),
        btnc: function (btn) {
            if (btn === 1000 && o.btnOk) o.btnOk();
        }
    });
};

Fn.o.modalOpen = function () {
    return modalCount > 0;
};

// ---------------------------------------------------------------------------------------------
// Update check

Fn.update.dateText = function (t) {
    var d = new Date(t);
    if (isNaN(d.getTime())) return Fn.c.str(t);
    var p = function (n) { return (n < 10 ? '0' : '') + n; };
    return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()) + ' ' + p(d.getHours()) + ':' + p(d.getMinutes()) + ':' + p(d.getSeconds());
};

// True when the record is a published, newer release.
Fn.update.usable = function (rec, version) {
    return Fn.c.isObj(rec) && rec.id !== undefined && rec.id !== null && rec.draft !== true && rec.prerelease !== true &&
        typeof rec.tag_name === 'string' && rec.tag_name > Fn.c.str(version);
};

Fn.update.check = function () {
    if (!UPDATE_RECORD_URL) return;
    if (!Fn.c.isTrue(sendMsg('loadCfg', 'newVersionCheck'))) return;
    if (!Fn.c.isTrue(sendMsg('loadCfg', 'isAllowUpdates'))) return;
    $.ajax({ url: UPDATE_RECORD_URL, dataType: 'text', timeout: 15000, cache: false }).done(function (text) {
        var rec;
        try { rec = JSON.parse(text); } catch (e) { return; }
        if (!Fn.update.usable(rec, sendMsg('loadCfg', 'getVersion'))) return;
        Fn.update.show(rec);
    });
};

Fn.update.show = function (rec) {
    modal({
        type: 'edit',
        title: Fn.c.lang('modal', 'newVersion'),
        html: '<input type="text" readonly id="upTag_{rand}"><input type="text" readonly id="upDate_{rand}" style="margin-top: 6px">' +
            '<textarea readonly rows="8" id="upBody_{rand}" style="margin-top: 6px"></textarea>',
        show: function (rand) {
            $('#upTag_' + rand).val(Fn.c.str(rec.tag_name));
            $('#upDate_' + rand).val(Fn.update.dateText(rec.published_at));
            $('#upBody_' + rand).val(Fn.c.str(rec.body));
        },
        btnc: function (btn) {
            if (btn === 1000 && UPDATE_DOWNLOAD_URL) sendMsg('cmd', 'open', UPDATE_DOWNLOAD_URL);
        }
    });
};

// ---------------------------------------------------------------------------------------------
// Events

Fn.winEvent.show = function () {};

Fn.winEvent.hide = function () {
    Fn.menu.top.searchHide();
    Fn.floats.close();
    Fn.o.tabFixed();
};

Fn.h.icons = {
    '1004': '<svg viewBox="0 0 16 16"><circle cx="7" cy="7" r="4.6"/><path d="M10.4 10.4 14 14"/></svg>',
    '1001': '<svg viewBox="0 0 16 16"><path d="M2.5 4h11M2.5 8h11M2.5 12h11"/></svg>',
    '1002': '<svg viewBox="0 0 16 16"><path d="M3 8.5h10"/></svg>',
    '1003': '<svg viewBox="0 0 16 16"><path d="M3.5 3.5 12.5 12.5M12.5 3.5 3.5 12.5"/></svg>'
};

// Key codes that open the search layer when pressed without Alt or Ctrl.
Fn.h.isSearchKey = function (k) {
    return (k >= 48 && k <= 57) || (k >= 65 && k <= 90) || (k >= 96 && k <= 105) ||
        k === 106 || k === 107 || k === 109 || k === 110 || k === 111 ||
        (k >= 186 && k <= 192) || (k >= 219 && k <= 222) || k === 32 || k === 229;
};

Fn.h.selectTabStep = function (forward) {
    var el = Fn.sel.step($('#listTab .list-tab-item'), 'active', forward, document.getElementById('left'));
    if (el) Fn.h.showGroup(el.getAttribute('data-id'));
};

Fn.h.bind = function () {
    $('#listButton .list-button-item').each(function () {
        this.innerHTML = Fn.h.icons[this.getAttribute('data-id')] || '';
    });

    var $doc = $(document);

    // The page's own browser menu never shows.
    $doc.on('contextmenu', function (e) { e.preventDefault(); });
    $doc.on('mouseup', 'input, textarea', function (e) {
        if (e.button === 2) sendMsg('menu', 'text');
    });
    $doc.on('mousedown', function (e) {
        if (!$(e.target).closest('.contextmenu').length && e.button !== 0) Fn.menu.hide();
    });
    $doc.on('click', 'open', function (e) {
        e.preventDefault();
        sendMsg('cmd', 'open', Fn.c.str($(this).attr('href')));
    });
    $doc.on('focus', 'input[name="HotKey"]', function () { sendMsg('cmd', 'keyCapture', '1', this.id); });
    $doc.on('blur', 'input[name="HotKey"]', function () { sendMsg('cmd', 'keyCapture', '0'); });
    $doc.on('keydown keyup', 'input[name="HotKey"]', function (e) {
        e.preventDefault();
        e.stopPropagation();
    });

    // Title and top buttons
    $('#title').on('mousedown', function (e) {
        if (e.button === 0) sendMsg('resize', 'move');
    });
    $('#listButton').on('mouseup', '.list-button-item', function (e) {
        if (e.button !== 0) return;
        var id = this.getAttribute('data-id');
        if (id === '1001') Fn.menu.top.show();
        else if (id === '1004') Fn.menu.top.searchBtn();
        else sendMsg('button', id);
    });

    // Tabs
    var $tabs = $('#listTab');
    var $left = $('#left');
    $tabs.on('mousedown', '.list-tab-item', function (e) {
        if (e.button === 1) e.preventDefault();
    });
    $tabs.on('mouseup', '.list-tab-item', function (e) {
        if (sortableLeftStart || sortableRightStart) return;
        var cid = this.getAttribute('data-id');
        if (e.button === 0) Fn.h.tabRelease($(this));
        else if (e.button === 1 && cfg.mouseMiddleRunAll === true) Fn.menu.right.runAll(cid);
        else if (e.button === 2) {
            e.stopPropagation();
            Fn.menu.open(Fn.menu.entries.tab(cid), { x: e.clientX, y: e.clientY, mark: this, onPick: function (a) { Fn.menu.pick.tab(a, cid); } });
        }
    });
    $tabs.on('dblclick', '.list-tab-item', function () {
        if (cfg.dblclickReName === true) Fn.menu.left.reName(this.getAttribute('data-id'));
    });
    $left.on('mouseup', function (e) {
        if (e.button === 2 && !$(e.target).closest('.list-tab-item').length && !sortableLeftStart) {
            Fn.menu.open(Fn.menu.entries.tabColumn(), { x: e.clientX, y: e.clientY, onPick: function () { Fn.menu.left.newCategory(); } });
        }
    });
    $left.on('dblclick', function (e) {
        if (!$(e.target).closest('.list-tab-item').length && cfg.dblclickNewCategory === true) Fn.menu.left.newCategory(true);
    });

    var hoverTab = null;
    $tabs.on('mouseenter', '.list-tab-item', function () {
        var tab = this;
        hoverTab = tab;
        if (sortableRightStart) {
            $(tab).addClass('hover');
            return;
        }
        clearTimeout(rTime.tab);
        if (cfg.disableTabHover === true) return;
        var text = tab.textContent;
        if (text === $('#listTab .list-tab-item.active').text()) return;
        var delay = Number(cfg.tabHoverDelay);
        rTime.tab = setTimeout(function () {
            if (hoverTab && hoverTab.textContent === text && !sortableLeftStart && !sortableRightStart) Fn.h.tabRelease($(hoverTab));
        }, isFinite(delay) && delay > 0 ? delay : 0);
    });
    $tabs.on('mouseleave', '.list-tab-item', function () {
        if (hoverTab === this) hoverTab = null;
        if (sortableRightStart) $(this).removeClass('hover');
    });

    $left.on('wheel', function (e) {
        if (cfg.mouseWheelTab !== true) return;
        var dy = e.originalEvent.deltaY;
        if (!dy) return;
        e.preventDefault();
        var $all = $('#listTab .list-tab-item');
        var idx = $all.index($all.filter('.active'));
        var $t = dy < 0 ? (idx > 0 ? $all.eq(idx - 1) : $()) : (idx >= 0 && idx < $all.length - 1 ? $all.eq(idx + 1) : $());
        if ($t.length) Fn.h.tabRelease($t);
    });

    // Tiles
    var $icons = $('#listIcon');
    var $right = $('#right');
    $icons.on('mousedown', '.list-icon-item', function (e) {
        if (e.button === 1) e.preventDefault();
    });
    $icons.on('mouseup', '.list-icon-item', function (e) {
        if (sortableRightStart || $(this).hasClass('drag-shadow')) return;
        if (e.button === 0) {
            $(this).removeClass('hover');
            if (cfg.disableDoubleClickRun !== true) Fn.h.runTile(this);
        } else if (e.button === 1) {
            Fn.h.runTile(this, true);
        } else if (e.button === 2) {
            e.stopPropagation();
            var cid = this.getAttribute('data-cid'), id = this.getAttribute('data-id');
            Fn.menu.open(Fn.menu.entries.tile(cid, id), { x: e.clientX, y: e.clientY, mark: this, onPick: function (a) { Fn.menu.pick.tile(a, cid, id); } });
        }
    });
    $icons.on('dblclick', '.list-icon-item', function () {
        if (cfg.disableDoubleClickRun === true) Fn.h.runTile(this);
    });
    $icons.on('mouseenter', '.list-icon-item', function () { Fn.tip.enter(this); });
    $icons.on('mouseleave', '.list-icon-item', function () { Fn.tip.hide(); });
    $right.on('mouseup', function (e) {
        if (e.button === 2 && !sortableRightStart && !$(e.target).closest('.list-icon-item').length) {
            Fn.menu.open(Fn.menu.entries.itemArea(), { x: e.clientX, y: e.clientY, onPick: Fn.menu.pick.itemArea });
        }
    });
    $right.on('dblclick', function (e) {
        if (!$(e.target).closest('.list-icon-item').length && cfg.rightDoublelclickHide === true) sendMsg('button', '1002');
    });

    // Drag-sorting
    $tabs.sortable({
        selector: '.list-tab-item',
        dragCssClass: '',
        mouseButton: 'left',
        start: function () {
            sortableLeftStart = true;
            clearTimeout(rTime.tab);
            Fn.floats.close();
        },
        finish: function (e) {
            sortableLeftStart = false;
            if (e.changed) Fn.o.sortTabs();
        }
    });
    $icons.sortable({
        selector: '.list-icon-item',
        dragCssClass: '',
        mouseButton: 'left',
        before: function () { Fn.h.flushTiles(); },
        start: function () {
            sortableRightStart = true;
            Fn.floats.close();
        },
        finish: function (e) {
            sortableRightStart = false;
            var ev = e.event;
            var under = ev ? document.elementFromPoint(ev.clientX, ev.clientY) : null;
            var $tab = $(under).closest('.list-tab-item');
            if (!$tab.length) $tab = $('#listTab .list-tab-item.hover').first();
            $('#listTab .list-tab-item.hover').removeClass('hover');
            var $el = e.element;
            if ($tab.length && $el && $tab.attr('data-id') !== String(cID)) {
                var top = document.getElementById('right').scrollTop;
                if (Fn.o.moveItem(cID, $el.attr('data-id'), $tab.attr('data-id'))) {
                    Fn.h.loadIconList();
                    document.getElementById('right').scrollTop = top;
                }
            } else if (e.changed) {
                Fn.o.sortItems();
            }
        }
    });

    // Keyboard
    $doc.on('keydown', function (e) {
        if (Fn.o.modalOpen()) return;
        var k = e.which;
        if (k === 9 || ((k >= 37 && k <= 40) && !Fn.menu.top.isSearch())) e.preventDefault();
        if (!Fn.menu.top.isSearch() && !e.altKey && !e.ctrlKey && Fn.h.isSearchKey(k) &&
            !$(e.target).is('input, textarea, select')) {
            Fn.menu.top.searchShow();
        }
    });
    $doc.on('keyup', function (e) {
        if (Fn.o.modalOpen()) return;
        var k = e.which;
        var search = Fn.menu.top.isSearch();
        if (k === 27) {
            if (search) Fn.menu.top.searchHide();
            else sendMsg('button', '1002');
            return;
        }
        if (search) return;
        if (k >= 37 && k <= 40) Fn.h.flushTiles();
        var $items = $('#listIcon .list-icon-item');
        var box = document.getElementById('right');
        var isList = $('#listIcon').hasClass('type-list');
        if (k === 9) Fn.h.selectTabStep(!e.shiftKey);
        else if (k === 37) Fn.sel.step($items, 'hover', false, box);
        else if (k === 39) Fn.sel.step($items, 'hover', true, box);
        else if (k === 38) { if (isList) Fn.sel.step($items, 'hover', false, box); else Fn.sel.row($items, 'hover', false, box); }
        else if (k === 40) { if (isList) Fn.sel.step($items, 'hover', true, box); else Fn.sel.row($items, 'hover', true, box); }
        else if (k === 13) {
            var sel = $items.filter('.hover')[0];
            if (sel) Fn.h.runTile(sel);
        }
    });

    $('#searchInput').on('input', function () { Fn.search.so(); });
    $(window).on('blur', function () { Fn.tip.hide(); });
};

// ---------------------------------------------------------------------------------------------
// Start-up

Fn.h.bind();
loadCfg();
Fn.o.loadJDB();
setTimeout(Fn.update.check, 3000);
