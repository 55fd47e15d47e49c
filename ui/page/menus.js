/* Context menus: the top button, the tab column, tabs, the item area and tiles. */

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
    if (!Fn.later.done || !$.zui) {
        // Asked for in the first moments, before the menu library has loaded: shown once it has.
        Fn.later.withZui(function () { Fn.menu.open(entries, opts); });
        return;
    }
    var items = entries.map(function (e) {
        return e === '-' ? 'divider' : { label: Fn.c.str(e.label), aID: e.aID };
    });
    if (opts.mark) {
        Fn.menu.marked = opts.mark;
        $(opts.mark).addClass('hover');
    }
    Fn.menu.back = opts.focus ? document.activeElement : null;
    Fn.motion.apply();
    $.zui.ContextMenu.show(items, {
        x: opts.x,
        y: opts.y,
        limitInsideWindow: false,
        className: 'tovo-menu',
        animation: Fn.motion.reduced() ? false : 'fade',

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
    Fn.menu.roles(opts.focus === true);
};

// The shown menu as a menu of entries for assistive technology; opened by a key, its first entry
// takes the focus.
Fn.menu.roles = function (focus) {
    var $list = $('.contextmenu.contextmenu-show .tovo-menu > ul');
    $list.attr('role', 'menu').children('li').attr('role', 'none');
    $list.children('li.divider').attr('role', 'separator');
    var $entries = $list.find('> li > a').attr({ role: 'menuitem', tabindex: '-1' });
    // Taken here, before the menu library's own handler of keys in menus, which closes this one.
    $list.closest('.contextmenu').off('keydown.tovo').on('keydown.tovo', function (e) {
        if (Fn.menu.takeKey(e)) e.stopPropagation();
    });
    if (focus) $entries.first().trigger('focus');
};

// A key the open menu used: its default action stopped, its release not a panel key.
Fn.menu.takeKey = function (e) {
    if (!Fn.menu.key(e)) return false;
    e.preventDefault();
    keyTaken = e.which;
    return true;
};

// Keys while a menu is open: Up and Down move between its entries, Enter and Space pick one, Esc
// closes it (and only it). True when the key was the menu's.
Fn.menu.key = function (e) {
    if (!$.zui || !$.zui.ContextMenu || !$.zui.ContextMenu.isShow()) return false;
    var k = e.which;
    var $entries = $('.contextmenu.contextmenu-show .tovo-menu a[role="menuitem"]');
    var at = $entries.index(document.activeElement);
    if (k === 38 || k === 40 || k === 36 || k === 35) {
        var next = k === 36 ? 0 : k === 35 ? $entries.length - 1 : at < 0 ? (k === 40 ? 0 : $entries.length - 1) : (at + (k === 40 ? 1 : -1) + $entries.length) % $entries.length;
        $entries.eq(next).trigger('focus');
        return true;
    }
    if ((k === 13 || k === 32) && at >= 0) {
        $entries.eq(at).trigger('click');
        Fn.menu.refocus();
        return true;
    }
    if (k === 27 || k === 9) {
        Fn.menu.hide();
        Fn.menu.refocus();
        return true;
    }
    return false;
};

// The focus back where it was before a menu opened by a key.
Fn.menu.refocus = function () {
    var el = Fn.menu.back;
    Fn.menu.back = null;
    if (el && el !== document.body && document.contains(el) && !Fn.o.modalOpen()) el.focus({ preventScroll: true });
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
        return out.concat([m(3000, 'run'), m(3008, 'importApps'), m(3007, 'viewHotKeys'), m(3009, 'restore'), '-', m(3005, 'toShortPath'), m(3006, 'toLongPath'), '-', m(3001, 'set'), m(3003, 'exit')]);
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

// What a picked entry does.
Fn.menu.pick = {
    top: function (aID) {
        if (aID === 6001 || aID === 6002) { if (isDebug) window.Debug('debug', String(aID)); }
        else if (aID === 3000) modalExecute();
        else if (aID === 3007) Fn.menu.top.HotKeyView();
        else if (aID === 3008) Fn.o.importApps();
        else if (aID === 3009) Fn.menu.top.restoreView();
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
        // A new blank item exists only once its editor is confirmed with a target.
        if (aID === 1002) Fn.menu.right.edit({ cid: cID, isNew: true });
        else if (aID === 1003) Fn.menu.top.addBuiltItems();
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
        else if (aID === 2006) { if (!Fn.o.reIconCache({ cid: cid, id: id, report: true })) Fn.o.alert({ msg: Fn.c.lang('tips', 'reIconCacheFail') }); }
        else if (aID === 2011) {
            var ico = sendMsg('listIcon', 'editIcon', String(id), Fn.c.str(rec.u));
            // No answer at all: this host has no icon chooser; say so rather than do nothing.
            if (typeof ico !== 'string') Fn.o.alert({ msg: Fn.c.lang('tips', 'iconUnavailable') });
            else if (ico !== '') {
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

