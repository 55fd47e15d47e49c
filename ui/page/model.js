/* The item database: groups and items, identifiers, targets, icon sources and every edit of the
 * document with the host calls it makes. */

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
    Fn.search.touch();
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
            alert(Fn.c.lang('tips', 'jdbLoadFail') + '\n\n' + e.name + ':' + e.message);
        }
    }
    itemIconSuffix = Fn.c.parseObj(sendMsg('loadCfg', 'getMemoryCacheKey'));
    Fn.h.loadTabList();
    if (!Fn.o.tabFixed()) Fn.o.tabSelectFirst();
    // The search index is built with the database, so the first keystroke finds it ready (a search
    // before that builds it itself).
    Fn.later.add(function () {
        Fn.search.index();
        Fn.o.regHotKeyItem();
    });
};

// A target counts as a local path when its first three characters hold a drive ("C:\", "c:/",
// "C:|"), begin with "%" or "$", or contain "." or "\"; a text beginning with "/" or "~/" (a
// Unix path, or a rooted path on Windows) is one too. Anything else is a web target.
Fn.o.isLocalPath = function (text) {
    text = String(text);
    var h = text.substr(0, 3);
    return /^[a-z]:[\/|\\]/i.test(h) || h.charAt(0) === '%' || h.charAt(0) === '$' || /[.\\]/.test(h) ||
        text.charAt(0) === '/' || text.substr(0, 2) === '~/';
};

Fn.o.toTarget = function (text) {
    text = String(text);
    return Fn.o.isLocalPath(text) ? text : 'URL:' + text;
};

// New item in group `cid` (the shown group when not given) from the defaults, overridden by the
// given members. Its tile is drawn only when that group is the one shown.
Fn.h.addIconItem = function (members, noSave, cid) {
    cid = cid === undefined ? cID : cid;
    var g = Fn.db.group(cid);
    if (!g) return -1;
    var shown = String(cid) === String(cID);
    if (shown) Fn.h.flushTiles();
    var id = Fn.db.nextItemId();
    var rec = { o: Date.now(), oc: 0, ar: false, n: '', u: '', p: '', d: '', pc: 0, t: '', ico: '' };
    if (Fn.c.isObj(members)) {
        Object.keys(members).forEach(function (k) {
            if (k !== '__proto__') rec[k] = members[k];
        });
    }
    Fn.db.itemsOf(g)[String(id)] = rec;
    Fn.search.touch();
    if (shown) {
        var list = document.getElementById('listIcon');
        list.appendChild(Fn.h.tile(String(cid), String(id), rec, list.children.length, list.children.length + 1));
        Fn.a11y.renumber(list);
        Fn.h.observeLazy(list);
    }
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

// Asks the host to make the item's icon cache file again and shows the tile's new picture. False
// when the host refused at once; with o.report, a failure found when the host's work ends is
// reported too (the host calls Fn.o.iconCacheDone).
Fn.o.reIconCache = function (o) {
    var src = Fn.o.getItemIconPath({ cid: o.cid, id: o.id, retPath: true });
    var ok = Fn.c.isTrue(sendMsg('listIcon', 'CREATE', 'iconCache', String(o.id), src));
    if (ok && o.report === true) Fn.o.iconReport[String(o.id)] = true;
    Fn.h.flushTiles();
    var $tile = $('#listIcon .list-icon-item[data-id="' + Number(o.id) + '"]');
    if ($tile.length) Fn.h.setPic($tile.children('i')[0], Fn.o.getItemIconPath({ cid: o.cid, id: o.id, reCache: true }));
    return ok || src === 'URL:|';
};

// Items whose rebuild the user asked for, until the host says how it ended.
Fn.o.iconReport = {};

// Called by the host when the making of an item's icon cache file has ended.
Fn.o.iconCacheDone = function (id, written) {
    id = String(id);
    if (!Fn.c.has(Fn.o.iconReport, id)) return;
    delete Fn.o.iconReport[id];
    if (written !== true) Fn.o.alert({ msg: Fn.c.lang('tips', 'reIconCacheFail') });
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
    Fn.usage.forget(Fn.db.items(cid).map(function (it) { return it[0]; }));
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

// The tile of item `id` leaves the shown list, with its description; the others are renumbered.
Fn.h.removeTile = function (id) {
    $('#listIcon .list-icon-item[data-id="' + Number(id) + '"]').each(function () { Fn.a11y.describe(this, ''); }).remove();
    Fn.a11y.renumber(document.getElementById('listIcon'));
};

Fn.o.delItem = function (cid, id) {
    var g = Fn.db.group(cid);
    if (!Fn.db.item(cid, id)) return false;
    sendMsg('listIcon', 'DEL', 'iconCache', String(id));
    Fn.usage.forget([id]);
    Fn.h.flushTiles();
    delete g.item[String(id)];
    Fn.h.removeTile(id);
    saveCfg();
    Fn.o.regHotKeyItem();
    return true;
};

Fn.o.delAllItems = function (cid) {
    var g = Fn.db.group(cid);
    if (!g) return false;
    Fn.db.items(cid).forEach(function (it) { sendMsg('listIcon', 'DEL', 'iconCache', it[0]); });
    Fn.usage.forget(Fn.db.items(cid).map(function (it) { return it[0]; }));
    g.item = {};
    if (String(cid) === String(cID)) {
        Fn.h.pending = null;
        Fn.h.clearTiles(document.getElementById('listIcon'));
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
    Fn.h.removeTile(id);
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
    Fn.a11y.renumber(document.getElementById('listIcon'));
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

