/* The item tooltip and closing the floats (context menu and tooltip). */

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

