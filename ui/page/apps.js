/* "Add my applications": the applications the desktop lists in its menu become items, one group
 * per menu category named in the chosen language (or per start menu folder, named as it is). The host finds them and works out each item's
 * texts as for a drop; the page adds what it does not hold yet and saves once. */

// ---------------------------------------------------------------------------------------------
// Installed applications

Fn.apps = {};

// The members an imported item may bring; everything else comes from the defaults.
Fn.apps.FIELDS = ['n', 'u', 'p', 'd', 't', 'ico'];

// The same target with the same parameters counts as the same application, in whichever group
// the user has put it since.
Fn.apps.key = function (rec) {
    return Fn.c.str(rec.u) + '\u0000' + Fn.c.str(rec.p);
};

// The group of that name, or null.
Fn.apps.groupNamed = function (name) {
    var found = null;
    Fn.db.groups().forEach(function (g) {
        if (found === null && Fn.c.str(g[1].name) === name) found = g[0];
    });
    return found;
};

// Adds the applications the host lists. Returns how many items were added, or -1 when the host
// cannot list them; the user is told either way.
Fn.o.importApps = function () {
    var groups = null;
    try {
        groups = JSON.parse(Fn.c.str(sendMsg('cmd', 'installedApps')));
    } catch (e) {
        groups = null;
    }
    if (!Array.isArray(groups)) {
        Fn.o.alert({ msg: Fn.c.lang('tips', 'importAppsNone') });
        return -1;
    }
    Fn.h.flushTiles();
    var had = {}, before = 0;
    Fn.db.groups().forEach(function (g) {
        Fn.db.items(g[0]).forEach(function (it) {
            had[Fn.apps.key(it[1])] = true;
            before++;
        });
    });
    // A database that held no item has only the empty group it was started with: the imported
    // groups take its place.
    var starter = before === 0 && Fn.db.groups().length === 1 ? Fn.db.groups()[0][0] : null;
    var added = 0, first = null, now = Date.now();
    groups.forEach(function (grp) {
        if (!Fn.c.isObj(grp) || !Array.isArray(grp.items)) return;
        // A start menu folder keeps its own name; a menu category is worded by the language pack.
        var name = typeof grp.g === 'string' && grp.g !== '' ? grp.g : Fn.c.lang('appGroups', Fn.c.str(grp.c)) || Fn.c.str(grp.c);
        var cid = null;
        grp.items.forEach(function (it) {
            if (!Fn.c.isObj(it) || typeof it.n !== 'string' || typeof it.u !== 'string' || it.n === '' || it.u === '') return;
            if (had[Fn.apps.key(it)]) return;
            if (cid === null) cid = Fn.apps.groupNamed(name) || String(Fn.h.addTabItem(name, true, true));
            if (first === null) first = cid;
            var rec = { o: now + added, oc: 0, ar: false, n: '', u: '', p: '', d: '', pc: 0, t: '', ico: '' };
            Fn.apps.FIELDS.forEach(function (f) {
                if (typeof it[f] === 'string') rec[f] = it[f];
            });
            Fn.db.itemsOf(Fn.db.group(cid))[String(Fn.db.nextItemId())] = rec;
            had[Fn.apps.key(rec)] = true;
            added++;
        });
    });
    if (added > 0) {
        if (starter !== null && starter !== first && Fn.db.items(starter).length === 0) delete JDB.data[starter];
        cID = -1;
        saveCfg();
        Fn.h.loadTabList();
        Fn.h.tabRelease(Fn.h.tabEl(first));
    }
    Fn.o.alert({ msg: added > 0 ? Fn.c.fill(Fn.c.lang('tips', 'importAppsDone'), { n: added }) : Fn.c.lang('tips', 'importAppsNothing') });
    return added;
};
