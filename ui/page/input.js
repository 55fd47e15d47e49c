/* Mouse, wheel and keyboard handlers of the whole page. */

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

// The key that opened or worked a menu, whose release is not a panel key.
var keyTaken = null;

// The menu key (or Shift+F10): the menu of the selected tile, or of the shown group when no tile
// is selected, placed at it.
Fn.h.menuByKey = function () {
    var tile = $('#listIcon .list-icon-item.hover')[0];
    var at = function (el) {
        var r = el.getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), focus: true };
    };
    if (tile) {
        var cid = tile.getAttribute('data-cid'), id = tile.getAttribute('data-id');
        Fn.menu.open(Fn.menu.entries.tile(cid, id), $.extend(at(tile), { onPick: function (a) { Fn.menu.pick.tile(a, cid, id); } }));
        return;
    }
    var tab = $('#listTab .list-tab-item.active')[0];
    if (!tab) return;
    var gid = tab.getAttribute('data-id');
    Fn.menu.open(Fn.menu.entries.tab(gid), $.extend(at(tab), { mark: tab, onPick: function (a) { Fn.menu.pick.tab(a, gid); } }));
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
        if (e.type === 'keydown') {
            var text = Fn.hk.format(e.originalEvent || e);
            if (Fn.hk.step(text)) Fn.a11y.step(this, Fn.hk.step(text) < 0);
            else if (text !== null) this.value = text;
        }
    });

    // Title and top buttons
    $('#title').on('mousedown', function (e) {
        if (e.button === 0) sendMsg('resize', 'move');
    });
    var pressButton = function (el) {
        var id = el.getAttribute('data-id');
        if (id === '1001') Fn.menu.top.show();
        else if (id === '1004') Fn.menu.top.searchBtn();
        else sendMsg('button', id);
    };
    $('#listButton').on('mouseup', '.list-button-item', function (e) {
        if (e.button === 0) pressButton(this);
    });
    // By key: Enter or Space presses the focused button.
    $('#listButton').on('keydown', '.list-button-item', function (e) {
        if (e.which !== 13 && e.which !== 32) return;
        e.preventDefault();
        e.stopPropagation();
        keyTaken = e.which;
        pressButton(this);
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
        // The delay applies only when it is switched on; otherwise a hovered tab is taken at once.
        var delay = cfg.enableTabHoverDelay === true ? Number(cfg.tabHoverDelay) : 0;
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

    // Drag-sorting, once the library that does it has loaded (right after the first frame)
    Fn.later.withZui(function () {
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
                // The tab the tile was dropped on is the one marked while the drag went over it.
                var $tab = $('#listTab .list-tab-item.hover').first();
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
    });

    // Keyboard
    $doc.on('keydown', function (e) {
        if (e.target.id !== 'searchInput') Fn.search.enterDown = false;
        if (Fn.o.modalOpen()) return;
        var k = e.which;
        // An open menu takes the keys; the release of a key it used does nothing more.
        if (Fn.menu.takeKey(e)) return;
        // F6 goes between the item area and the title-bar buttons; among the buttons Tab and
        // Shift+Tab go from one to the next, and on from the last to the item area.
        if (k === 117 && !e.altKey && !e.ctrlKey) {
            e.preventDefault();
            keyTaken = k;
            var onBar = $(e.target).closest('#listButton').length > 0;
            var first = $('#listButton .list-button-item:visible')[0];
            if (onBar || !first) document.getElementById('listIcon').focus({ preventScroll: true });
            else first.focus();
            return;
        }
        if (k === 9 && $(e.target).closest('#listButton').length) {
            keyTaken = k;
            var $bar = $('#listButton .list-button-item:visible');
            if (e.target === $bar[e.shiftKey ? 0 : $bar.length - 1]) {
                e.preventDefault();
                document.getElementById('listIcon').focus({ preventScroll: true });
            }
            return;
        }
        if (k === 93 || (k === 121 && e.shiftKey)) {
            e.preventDefault();
            keyTaken = k;
            if (!Fn.menu.top.isSearch()) Fn.h.menuByKey();
            return;
        }
        // Alt with an arrow moves the selected tile, Alt with Page Up or Page Down the shown group.
        if (e.altKey && !e.ctrlKey && !e.metaKey && ((k >= 37 && k <= 40) || k === 33 || k === 34) && !Fn.menu.top.isSearch()) {
            e.preventDefault();
            keyTaken = k;
            if (k === 33 || k === 34) Fn.a11y.moveTab(k === 34);
            else Fn.a11y.moveTile(k === 39 || k === 40);
            return;
        }
        if (k === 9 || ((k >= 37 && k <= 40) && !Fn.menu.top.isSearch())) e.preventDefault();
        // Arrows move the selection of the tile list, which then holds the focus so that the
        // selected tile is read out.
        if (k >= 37 && k <= 40 && !Fn.menu.top.isSearch() && (!document.activeElement || document.activeElement === document.body)) {
            document.getElementById('listIcon').focus({ preventScroll: true });
        }
        if (!Fn.menu.top.isSearch() && !e.altKey && !e.ctrlKey && Fn.h.isSearchKey(k) &&
            !$(e.target).is('input, textarea, select')) {
            Fn.menu.top.searchShow();
        }
    });
    $doc.on('keyup', function (e) {
        if (Fn.o.modalOpen()) return;
        var k = e.which;
        if (keyTaken === k) {
            keyTaken = null;
            return;
        }
        var search = Fn.menu.top.isSearch();
        if (k === 13 && Fn.search.enterDown) {
            Fn.search.enterDown = false;
            return;
        }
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
        if (k === 9) {
            Fn.h.selectTabStep(!e.shiftKey);
            Fn.a11y.say($('#listTab .list-tab-item.active').text());
        }
        else if (k === 37) Fn.sel.step($items, 'hover', false, box);
        else if (k === 39) Fn.sel.step($items, 'hover', true, box);
        else if (k === 38) { if (isList) Fn.sel.step($items, 'hover', false, box); else Fn.sel.row($items, 'hover', false, box); }
        else if (k === 40) { if (isList) Fn.sel.step($items, 'hover', true, box); else Fn.sel.row($items, 'hover', true, box); }
        else if (k === 13) {
            var sel = $items.filter('.hover')[0];
            if (sel) Fn.h.runTile(sel);
        }
    });

    Fn.search.bind();
    $(window).on('blur', function () { Fn.tip.hide(); });
};

