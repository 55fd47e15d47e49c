/* The item editor: one dialog for a stored item and for a new one (added only when the dialog is
 * confirmed, never with an empty target), the hotkey field and the icon buttons. */

// Markup text for captions from the language pack.
Fn.c.esc = function (s) {
    return Fn.c.str(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
};

// A typed target as stored: a local path as typed, a text already carrying "URL:" as it is,
// anything else with "URL:" in front.
Fn.o.storeTarget = function (text) {
    text = Fn.c.str(text);
    return text.indexOf('URL:') === 0 ? text : Fn.o.toTarget(text);
};

// The identifier the next new item will get, without taking it.
Fn.db.peekItemId = function () {
    var id = Math.floor(Number(JDB.DI));
    while (Fn.db.itemIdInUse(id)) id++;
    return id;
};

Fn.edit = {};

// The editor's markup; every caption escaped, every value set later through val().
Fn.edit.html = function () {
    var m = function (k) { return Fn.c.esc(Fn.c.lang('modal', k)); };
    var pp = [2, 1, 0, 4, 5].map(function (v) {
        return '<option value="' + v + '">' + m('pp' + v) + '</option>';
    }).join('');
    return '<div class="editor">' +
        '<label for="eName_{rand}">' + m('name') + '</label><input type="text" id="eName_{rand}">' +
        '<label for="eTarget_{rand}">' + m('target') + '</label><textarea rows="2" id="eTarget_{rand}"></textarea>' +
        '<div class="notice" id="eNotice_{rand}"></div>' +
        '<label for="eDir_{rand}">' + m('startingPosition') + '</label><textarea rows="1" id="eDir_{rand}" placeholder="' +
        Fn.c.esc(Fn.c.lang('tips', 'startPoint')) + '"></textarea>' +
        '<label for="eParam_{rand}">' + m('startupParameter') + '</label><textarea rows="2" id="eParam_{rand}"></textarea>' +
        '<label class="check"><input type="checkbox" id="eAdmin_{rand}">' + m('adminStartupEver') + '</label>' +
        '<hr>' +
        '<label for="eKey_{rand}">' + m('hotKeys') + '</label><input type="text" name="HotKey" id="eKey_{rand}" autocomplete="off">' +
        '<label for="eRemark_{rand}">' + m('remarks') + '</label><textarea rows="1" id="eRemark_{rand}"></textarea>' +
        '<label for="ePc_{rand}">' + m('processPriority') + '</label><select id="ePc_{rand}">' + pp + '</select>' +
        '<label for="eIco_{rand}">' + m('icon') + '</label>' +
        '<div class="iconField"><textarea rows="4" id="eIco_{rand}" class="resizable"></textarea>' +
        '<div class="iconBtns"><button class="btn" type="button" data-icon="select">' + m('select') + '</button>' +
        '<button class="btn" type="button" data-icon="browse">' + m('browse') + '</button>' +
        '<button class="btn" type="button" data-icon="clean">' + m('clean') + '</button></div></div>' +
        '<div class="notice" id="eIcoNotice_{rand}"></div>' +
        '</div>';
};

// Opens the editor. o: {cid, id, okFnc} for a stored item; {cid, isNew: true, okFnc} for a new one.
Fn.menu.right.edit = function (o) {
    o = o || {};
    var isNew = o.isNew === true;
    var rec = isNew ? { n: 'newItem', u: '', p: '', d: '', ar: false, pc: 0, t: '', ico: '' } : Fn.db.item(o.cid, o.id);
    if (!rec || (isNew && !Fn.db.group(o.cid))) return null;
    var id = isNew ? Fn.db.peekItemId() : Number(o.id);
    var $f = function (name, rand) { return $('#' + name + '_' + rand); };
    var shownName = '';
    var notice = function (rand, text, where) { $f(where || 'eNotice', rand).text(text).toggleClass('show', text !== ''); };

    return modal({
        type: 'edit',
        title: Fn.c.fill(Fn.c.lang('modal', 'edit'), { id: id }),
        html: Fn.edit.html(),
        show: function (rand) {
            var u = Fn.c.str(rec.u);
            $f('eName', rand).val(Fn.c.str(rec.n));
            // A one-line field drops line breaks; an untouched field must not rewrite the stored text.
            shownName = $f('eName', rand).val();
            $f('eTarget', rand).val(u.indexOf('URL:') === 0 ? u.substr(4) : u);
            $f('eDir', rand).val(Fn.c.str(rec.d));
            $f('eParam', rand).val(Fn.c.str(rec.p));
            $f('eAdmin', rand).prop('checked', rec.ar === true || rec.ar === 'true');
            $f('eKey', rand).val(Fn.c.str(rec.key));
            $f('eRemark', rand).val(Fn.c.str(rec.t));
            var pc = String(Number(rec.pc) || 0);
            var $pc = $f('ePc', rand);
            // Real-time (3) is never offered, but an item that has it keeps it.
            if (pc === '3') $pc.append($('<option value="3"></option>').text(Fn.c.lang('modal', 'pp3')));
            $pc.val($pc.children('option[value="' + pc + '"]').length ? pc : '0');
            $f('eIco', rand).val(Fn.c.str(rec.ico));
            $('#eIco_' + rand).closest('.iconField').on('click', 'button[data-icon]', function () {
                Fn.edit.iconButton(this.getAttribute('data-icon'), id, Fn.c.str(rec.u), rand, notice);
            });
        },
        // A new item starts at its target (the name has a default), a stored one at its name.
        shown: function (rand) {
            var $field = $f(isNew ? 'eTarget' : 'eName', rand);
            // Unless a field already has the focus (a quick click or Tab during the fade-in).
            if (!$(document.activeElement).closest('.modal .body').length) $field.trigger('focus');
        },
        check: function (rand) {
            var target = Fn.c.str($f('eTarget', rand).val());
            // A stored item keeps its target when the field is left empty (even an empty one), so
            // its other fields can still change; only a new item needs one.
            if (isNew && target.trim() === '') {
                notice(rand, Fn.c.lang('tips', 'emptyTarget') || 'Target?');
                $f('eTarget', rand).trigger('focus');
                return false;
            }
            return true;
        },
        btnc: function (btn, rand) {
            if (btn !== 1000) return;
            var name = Fn.c.str($f('eName', rand).val());
            var v = {
                n: !isNew && name === shownName ? Fn.c.str(rec.n) : name, u: Fn.c.str($f('eTarget', rand).val()), p: Fn.c.str($f('eParam', rand).val()),
                ar: $f('eAdmin', rand).prop('checked') === true, d: Fn.c.str($f('eDir', rand).val()), pc: Fn.c.str($f('ePc', rand).val()),
                t: Fn.c.str($f('eRemark', rand).val()), key: Fn.c.str($f('eKey', rand).val()), ico: Fn.c.str($f('eIco', rand).val())
            };
            if (isNew) Fn.edit.saveNew(o.cid, v);
            else Fn.edit.save(o.cid, o.id, rec, v);
            if (typeof o.okFnc === 'function') o.okFnc();
        }
    });
};

// The icon buttons. A request the host does not answer (no value) is reported in the dialog.
Fn.edit.iconButton = function (which, id, target, rand, notice) {
    var $ico = $('#eIco_' + rand);
    if (which === 'clean') {
        $ico.val('');
        return;
    }
    var r = which === 'select' ? sendMsg('listIcon', 'editIcon', String(id)) : sendMsg('listIcon', 'editIconView', target + '|' + Fn.c.str($ico.val()));
    if (typeof r !== 'string') {
        notice(rand, Fn.c.lang('tips', 'iconUnavailable'), 'eIcoNotice');
        return;
    }
    notice(rand, '', 'eIcoNotice');
    if (r !== '') $ico.val(r);
};

// OK on a stored item, in the documented order.
Fn.edit.save = function (cid, id, rec, v) {
    Fn.h.flushTiles();
    var $tile = $('#listIcon .list-icon-item').filter(function () {
        return this.getAttribute('data-id') === String(id) && this.getAttribute('data-cid') === String(cid);
    });
    if (v.n !== '') {
        rec.n = v.n;
        $tile.children('p').text(v.n);
    }
    var targetChanged = false;
    if (v.u !== '') {
        var u = Fn.o.storeTarget(v.u);
        targetChanged = u !== Fn.c.str(rec.u);
        rec.u = u;
    }
    rec.p = v.p;
    rec.ar = v.ar;
    if (v.d !== '') rec.d = v.d;
    rec.pc = v.pc;
    rec.t = v.t;
    if ($tile.length) Fn.a11y.describe($tile[0], v.t);
    var keyChanged = v.key !== Fn.c.str(rec.key);
    rec.key = v.key;
    var icoChanged = v.ico !== Fn.c.str(rec.ico);
    rec.ico = v.ico;
    // One re-cache covers a changed target and a changed icon alike.
    if (targetChanged || icoChanged) Fn.o.reIconCache({ cid: cid, id: id });
    if (keyChanged) Fn.o.regHotKeyItem();
    saveCfg();
};

// OK on a new item: added to its group with every field, then its icon, hotkeys and one save.
Fn.edit.saveNew = function (cid, v) {
    var rec = {
        n: v.n !== '' ? v.n : 'newItem', u: Fn.o.storeTarget(v.u), p: v.p, d: v.d, ar: v.ar, pc: v.pc, t: v.t, ico: v.ico, key: v.key
    };
    var id = Fn.h.addIconItem(rec, true, cid);
    if (id < 0) return -1;
    Fn.o.reIconCache({ cid: cid, id: id });
    if (v.key !== '') Fn.o.regHotKeyItem();
    saveCfg();
    return id;
};

// --- hotkey fields ---------------------------------------------------------------------------------
// The host captures keys while a field named HotKey has the focus and writes the text itself; the
// page then never sees the keys. When it does see one (no capture in this host), it writes the
// same text from the key event, so the field still works.
// Tab and Shift+Tab alone are no hotkey anyone sets (they would take Tab from every program): in a
// hotkey field they move the focus on as in any other field, so a keyboard user is never held
// there.

Fn.hk = {};

// True for a text that moves the focus on: 1 forward, -1 back; false for any other.
Fn.hk.step = function (text) {
    return text === 'Tab' ? 1 : text === 'Shift+Tab' ? -1 : false;
};

// The host writes a captured text with val() into the focused field (no library sets hooks for
// text fields): Tab and Shift+Tab leave the field instead. A stored "Tab" is still shown.
$.valHooks.text = {
    set: function (el, value) {
        var step = el.name === 'HotKey' && el === document.activeElement && Fn.hk.step(value);
        if (!step) return undefined;  // val() writes the value
        Fn.a11y.step(el, step < 0);
        return true;
    }
};

Fn.hk.NAMES = { 8: 'Backspace', 9: 'Tab', 13: 'Enter', 32: 'Space', 37: 'Left', 38: 'Up', 39: 'Right', 40: 'Down',
    106: 'Num*', 107: 'Num+', 109: 'Num-', 110: 'Num.', 111: 'Num/', 186: ';', 187: '=', 188: ',', 189: '-', 190: '.',
    191: '/', 192: '~', 219: '[', 220: '\\', 221: ']', 222: "'" };

// The hotkey text of a key event; null for a modifier alone; '' for a key without a name.
Fn.hk.format = function (e) {
    var k = e.keyCode;
    if (k === 16 || k === 17 || k === 18 || k === 91 || k === 92 || k === 93 || k === 225) return null;
    var name = '';
    if (k >= 48 && k <= 57) name = 'D' + (k - 48);
    else if (k >= 65 && k <= 90) name = String.fromCharCode(k);
    else if (k >= 96 && k <= 105) name = 'Num' + (k - 96);
    else if (k >= 112 && k <= 123) name = 'F' + (k - 111);
    else if (Fn.hk.NAMES[k]) name = Fn.hk.NAMES[k];
    if (name === '') return '';
    return (e.metaKey ? 'Win+' : '') + (e.ctrlKey ? 'Ctrl+' : '') + (e.shiftKey ? 'Shift+' : '') + (e.altKey ? 'Alt+' : '') + name;
};
