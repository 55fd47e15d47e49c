/* What assistive technology reads: roles and names of the panel's parts, the selected tile or
 * search entry as the active descendant of its list, and a polite status line. Names and
 * descriptions are set as attribute text, never as markup. */

// ---------------------------------------------------------------------------------------------
// Accessibility

Fn.a11y = {};

// A caption of the "a11y" section of the language pack.
Fn.a11y.text = function (key) {
    return Fn.c.lang('a11y', key);
};

// Names of the fixed parts of the panel, once the language pack is known.
Fn.a11y.label = function () {
    var names = { '1004': 'search', '1001': 'menu', '1002': 'mini', '1003': 'close' };
    $('#listButton').attr({ role: 'toolbar', 'aria-label': Fn.a11y.text('toolbar') });
    $('#listButton .list-button-item').each(function () {
        $(this).attr({ role: 'button', tabindex: '0', 'aria-label': Fn.a11y.text(names[this.getAttribute('data-id')] || '') });
    });
    $('#listTab').attr({ role: 'tablist', 'aria-label': Fn.a11y.text('groups') });
    $('#right').attr('role', 'tabpanel');
    $('#listIcon').attr({ role: 'listbox', tabindex: '0' });
    $('#searchInput').attr({
        role: 'combobox', 'aria-label': Fn.a11y.text('searchBox'), 'aria-autocomplete': 'list',
        'aria-expanded': 'false', 'aria-controls': 'listIconSearch'
    });
    $('#listIconSearch').attr({ role: 'listbox', 'aria-label': Fn.a11y.text('results') });
    $('#a11yStatus').attr({ role: 'status', 'aria-live': 'polite' });
};

// The tab of the shown group marked selected, and the tile list named by it. Only that tab
// controls the item area: WebKit takes every tab controlling a panel that holds the focus for a
// selected one.
Fn.a11y.tabs = function () {
    var active = null;
    $('#listTab .list-tab-item').each(function () {
        var on = $(this).hasClass('active');
        this.setAttribute('aria-selected', on ? 'true' : 'false');
        if (on) this.setAttribute('aria-controls', 'right');
        else this.removeAttribute('aria-controls');
        if (on) active = this;
    });
    var $panel = $('#right, #listIcon');
    if (active) $panel.attr('aria-labelledby', active.id);
    else $panel.removeAttr('aria-labelledby');
    $('#listIcon').removeAttr('aria-activedescendant');
};

// Roles of one entry of a list: its position among `total` and, for a tile, the remark as its
// description.
Fn.a11y.option = function (el, id, pos, total, remark) {
    el.id = id;
    el.setAttribute('role', 'option');
    el.setAttribute('aria-selected', 'false');
    el.setAttribute('aria-posinset', String(pos));
    el.setAttribute('aria-setsize', String(total));
    if (remark) Fn.a11y.describe(el, remark);
};

// The description of `el` (a tile's remark): the text of a note in the hidden #a11yNotes that
// aria-describedby points at, which WebKitGTK hands to the accessibility bus (it drops
// aria-description). The note lives outside the tile, so the tile's text stays its name. An
// empty text removes it.
Fn.a11y.describe = function (el, text) {
    var id = el.id + '_note';
    var note = document.getElementById(id);
    if (!text) {
        if (note) note.remove();
        el.removeAttribute('aria-describedby');
        return;
    }
    if (!note) {
        note = document.createElement('span');
        note.id = id;
        document.getElementById('a11yNotes').appendChild(note);
    }
    note.textContent = text;
    el.setAttribute('aria-describedby', id);
};

// Positions again after entries were added, removed or dragged.
Fn.a11y.renumber = function (list) {
    var all = list.children, n = String(all.length);
    for (var i = 0; i < all.length; i++) {
        all[i].setAttribute('aria-posinset', String(i + 1));
        all[i].setAttribute('aria-setsize', n);
    }
};

// `el` becomes the selected entry of its list (the list's active descendant).
Fn.a11y.select = function (el) {
    if (!el || !el.parentNode) return;
    var list = el.parentNode;
    var old = list.querySelectorAll('[aria-selected="true"]');
    for (var i = 0; i < old.length; i++) old[i].setAttribute('aria-selected', 'false');
    el.setAttribute('aria-selected', 'true');
    if (!el.id || list.getAttribute('role') !== 'listbox') return;
    list.setAttribute('aria-activedescendant', el.id);
    // The search field keeps the focus while its list is stepped through.
    if (list.id === 'listIconSearch') document.getElementById('searchInput').setAttribute('aria-activedescendant', el.id);
};

// The search list emptied or refilled: nothing selected yet, and how many entries it holds.
Fn.a11y.results = function (total) {
    var input = document.getElementById('searchInput');
    input.removeAttribute('aria-activedescendant');
    document.getElementById('listIconSearch').removeAttribute('aria-activedescendant');
    input.setAttribute('aria-expanded', total > 0 ? 'true' : 'false');
    var key = total === 1 ? 'foundOne' : total > 0 ? 'found' : 'none';
    Fn.a11y.say(total === null ? '' : Fn.c.fill(Fn.a11y.text(key), { n: total }));
};

// Moving by keys, as dragging does: the selected tile one place back or on in its group, the
// shown group's tab one place up or down; saved at once and announced with the new place.
Fn.a11y.move = function (el, forward, save) {
    if (!el) return false;
    var other = forward ? el.nextElementSibling : el.previousElementSibling;
    if (!other) return false;
    el.parentNode.insertBefore(el, forward ? other.nextElementSibling : other);
    save();
    var all = Array.prototype.indexOf.call(el.parentNode.children, el);
    Fn.a11y.say(Fn.c.fill(Fn.a11y.text('moved'), { name: el.textContent, n: all + 1, m: el.parentNode.children.length }));
    if (el.scrollIntoView) el.scrollIntoView({ block: 'nearest' });
    return true;
};

Fn.a11y.moveTile = function (forward) {
    Fn.h.flushTiles();
    return Fn.a11y.move($('#listIcon .list-icon-item.hover')[0], forward, Fn.o.sortItems);
};

Fn.a11y.moveTab = function (forward) {
    return Fn.a11y.move($('#listTab .list-tab-item.active')[0], forward, Fn.o.sortTabs);
};

// A polite announcement (the status line is not drawn). Each one is a new line element in place
// of the last: WebKitGTK tells the accessibility bus when a child is added to the live region, but
// says nothing when only its text changes, and a screen reader reads what a live region adds.
Fn.a11y.say = function (text) {
    var s = document.getElementById('a11yStatus');
    if (!s || s.textContent === text) return;
    s.textContent = '';
    if (text === '') return;
    var line = document.createElement('p');
    line.textContent = text;
    s.appendChild(line);
};

// ---------------------------------------------------------------------------------------------
// Motion: with the desktop's reduced-motion setting, dialogs and menus appear and go at once.

Fn.motion = {
    query: window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : null
};

Fn.motion.reduced = function () {
    return !!(Fn.motion.query && Fn.motion.query.matches);
};

Fn.motion.apply = function () {
    $.fx.off = Fn.motion.reduced();
};

Fn.motion.apply();
if (Fn.motion.query && Fn.motion.query.addEventListener) Fn.motion.query.addEventListener('change', Fn.motion.apply);

// ---------------------------------------------------------------------------------------------
// Dialogs: Tab and Shift+Tab go round the dialog's own controls and never leave it.

Fn.a11y.FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
    'textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

Fn.a11y.trap = function (box, e) {
    var all = $(box).find(Fn.a11y.FOCUSABLE).filter(':visible').get();
    if (!all.length) {
        e.preventDefault();
        return;
    }
    var first = all[0], last = all[all.length - 1];
    var inside = box.contains(document.activeElement) && document.activeElement !== box;
    if (e.shiftKey && (!inside || document.activeElement === first)) {
        e.preventDefault();
        last.focus();
    } else if (!e.shiftKey && (!inside || document.activeElement === last)) {
        e.preventDefault();
        first.focus();
    }
};

// The focus from `from` to the next control (the previous one with `back`) of its dialog, round
// its ends, or of the page outside a dialog.
Fn.a11y.step = function (from, back) {
    var box = $(from).closest('.modal .content')[0] || document.body;
    var all = $(box).find(Fn.a11y.FOCUSABLE).filter(':visible').get();
    if (!all.length) return;
    var at = all.indexOf(from);
    if (at < 0) at = back ? 0 : all.length - 1;
    all[(at + (back ? all.length - 1 : 1)) % all.length].focus();
};
