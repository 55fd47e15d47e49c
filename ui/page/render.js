/* Drawing the tab strip and the tiles (built in chunks), tab selection and lazy pictures. */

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
    li.id = 'tab_' + cid;
    li.setAttribute('role', 'tab');
    return li;
};

Fn.h.tile = function (cid, id, rec, order, total) {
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
    Fn.a11y.option(d, 'tile_' + cid + '_' + id, order + 1, total, Fn.c.str(rec.t));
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
    Fn.a11y.tabs();
};

// The first-start hint in the empty item area, while the database holds no item at all: how to
// add items and how to call the panel up. Texts from the language pack, inserted as text; the
// hint lets clicks and drops through to the area below it.
Fn.h.emptyHint = function () {
    var old = document.getElementById('emptyHint');
    var empty = !Fn.db.groups().some(function (g) { return Fn.db.items(g[0]).length > 0; });
    if (!empty) {
        if (old) old.remove();
        return;
    }
    var t = function (key, values) { return Fn.c.fill(Fn.c.lang('tips', key), values || {}); };
    var box = document.createElement('div');
    box.id = 'emptyHint';
    box.className = 'empty-hint';
    var section = function (title, lines) {
        var h = document.createElement('h4');
        h.textContent = title;
        var ul = document.createElement('ul');
        lines.forEach(function (line) {
            if (!line) return;
            var li = document.createElement('li');
            li.textContent = line;
            ul.appendChild(li);
        });
        box.appendChild(h);
        box.appendChild(ul);
    };
    section(t('hintAddTitle'), [t('hintDrop'), t('hintMenu', { item: Fn.c.lang('menu', 'creatBlankItem') }),
        t('hintRun', { run: Fn.c.lang('menu', 'run') })]);
    // The one active line: the desktop's applications in one go.
    var apps = document.createElement('button');
    apps.type = 'button';
    apps.className = 'hint-action';
    apps.textContent = t('hintApps');
    apps.addEventListener('click', function () { Fn.o.importApps(); });
    box.querySelector('ul').appendChild(document.createElement('li')).appendChild(apps);
    var key = Fn.c.str(cfg.panelHotKey);
    section(t('hintShowTitle'), [key ? t('hintHotkey', { key: key }) : '', Fn.h.trayLine(t),
        t('hintToggle', { cmd: 'tovo --toggle' })]);
    var right = document.getElementById('right');
    if (old) right.replaceChild(box, old);
    else right.appendChild(box);
};

// How the tray icon calls the panel up: nothing when the user hid it; where the desktop has no
// tray to show it in (the host says so, asked once a page), that the other ways remain. A host
// that cannot tell is taken to have one.
Fn.h.trayLine = function (t) {
    if (cfg.notifyIcon === false) return '';
    if (!Fn.h.trayAsked) {
        Fn.h.trayAsked = true;
        Fn.h.trayHost = sendMsg('cmd', 'trayHost');
    }
    return Fn.h.trayHost === false || Fn.h.trayHost === 'false' ? t('hintNoTray', { cmd: 'tovo --toggle' }) : t('hintTray');
};

// The tiles of the shown group. What the list shows is built at once, the rest in the following
// tasks, so a group of thousands of items shows without delay; anything that needs every tile
// (keys, drags, edits) calls flushTiles() first.
Fn.h.TILE_CHUNK = 300;
Fn.h.pending = null;

Fn.h.loadIconList = function () {
    var pairs = Fn.db.sorted(Fn.db.items(cID), 'o');
    var list = document.getElementById('listIcon');
    Fn.h.clearTiles(list);
    Fn.h.emptyHint();
    Fn.h.pending = { cid: String(cID), pairs: pairs, next: 0, list: list };
    // A few tiles first, to learn how many fill the visible part of the list; the rest of that
    // screenful at once, everything below it in the following tasks.
    Fn.h.renderTiles(Fn.h.TILE_PROBE, true);
    if (Fn.h.pending === null) return;
    Fn.h.renderTiles(Math.min(Fn.h.TILE_CHUNK, Fn.h.tilesInView(list)) - Fn.h.TILE_PROBE);
};
Fn.h.TILE_PROBE = 12;

// How many tiles the visible part of the list holds (one row more), from the first tile's box;
// a whole chunk when nothing is laid out yet (a hidden page).
Fn.h.tilesInView = function (list) {
    var first = list.firstElementChild;
    var view = document.getElementById('right');
    var w = first ? first.offsetWidth : 0, h = first ? first.offsetHeight : 0;
    if (!w || !h || !view || !view.clientWidth || !view.clientHeight) return Fn.h.TILE_CHUNK;
    return (Math.floor(view.clientWidth / w) || 1) * (Math.ceil(view.clientHeight / h) + 1);
};

Fn.h.renderTiles = function (count, more) {
    var job = Fn.h.pending;
    if (!job) return;
    count = Math.max(0, count);
    var end = Math.min(job.pairs.length, job.next + count);
    var frag = document.createDocumentFragment();
    for (var n = job.next; n < end; n++) frag.appendChild(Fn.h.tile(job.cid, job.pairs[n][0], job.pairs[n][1], n, job.pairs.length));
    job.next = end;
    job.list.appendChild(frag);
    Fn.h.observeLazy(job.list);
    if (end >= job.pairs.length) {
        Fn.h.pending = null;
        return;
    }
    if (more) return;  // the caller goes on at once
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
    Fn.a11y.tabs();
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

// Empties a list of tiles. Pictures still waiting to come into view are no longer watched: the
// engine holds every watched element until it has looked at it once, which a hidden panel never
// does, so tiles replaced while hidden would otherwise stay in memory.
Fn.h.clearTiles = function (list) {
    if (!list) return;
    if (Fn.h.lazyObserver) {
        var pics = list.querySelectorAll('i[lazy="true"]');
        for (var i = 0; i < pics.length; i++) {
            if (pics[i].__lazyWatched) Fn.h.lazyObserver.unobserve(pics[i]);
        }
    }
    list.textContent = '';
    // The tiles' descriptions go with them.
    if (list.id === 'listIcon') document.getElementById('a11yNotes').textContent = '';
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

