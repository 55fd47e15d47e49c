/* Running items, and moving the selection mark over tabs, tiles and search entries. */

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
    Fn.a11y.select(el);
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
    Fn.a11y.select(el);
    Fn.sel.follow(el, box, down);
    return el;
};

