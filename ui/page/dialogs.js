/* Dialogs other than the item editor: rename, confirmations, Run, built-in items, hotkey overview. */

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
        html: '<input type="text" id="reName_{rand}" maxlength="256" aria-labelledby="modalTitle_{rand}">',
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

// The Run dialog: runs what is typed, as typed (no "URL:" rule). Also the tray's Run command.
function modalExecute() {
    var m = function (k) { return Fn.c.esc(Fn.c.lang('modal', k)); };
    return modal({
        type: 'edit',
        title: Fn.c.lang('modal', 'run'),
        style: 'height: auto;',
        html: '<div class="editor">' +
            '<label for="rTarget_{rand}">' + m('target') + '</label><input type="text" id="rTarget_{rand}">' +
            '<label for="rDir_{rand}">' + m('startingPosition') + '</label><textarea rows="1" id="rDir_{rand}" placeholder="' +
            Fn.c.esc(Fn.c.lang('tips', 'startPoint')) + '"></textarea>' +
            '<label for="rParam_{rand}">' + m('startupParameter') + '</label><textarea rows="2" id="rParam_{rand}"></textarea>' +
            '<label class="check"><input type="checkbox" id="rAdmin_{rand}">' + m('adminStartup') + '</label></div>',
        shown: function (rand) { $('#rTarget_' + rand).trigger('focus').trigger('select'); },
        btnc: function (btn, rand) {
            if (btn !== 1000) return;
            sendMsg('listIcon', 'RUN', $('#rAdmin_' + rand).prop('checked') ? 'admin' : 'null', Fn.c.str($('#rTarget_' + rand).val()),
                Fn.c.str($('#rParam_' + rand).val()), Fn.c.str($('#rDir_' + rand).val()));
        }
    });
}

// A tile for a dialog (the immediate picture form): [data-cid, data-id], its picture URL, its name
// (in attribute np, as text) and an optional right-aligned note.
Fn.h.dialogTile = function (cid, id, url, name, note) {
    var d = document.createElement('div');
    d.className = 'list-icon-item';
    d.setAttribute('data-cid', cid);
    d.setAttribute('data-id', id);
    d.setAttribute('role', 'button');
    d.setAttribute('tabindex', '0');
    var i = document.createElement('i');
    i.style.backgroundImage = Fn.c.cssUrl(Fn.h.fetchUrl(url));
    var p = document.createElement('p');
    p.setAttribute('np', '');
    p.textContent = Fn.c.str(name);
    d.appendChild(i);
    d.appendChild(p);
    if (note !== undefined) {
        var s = document.createElement('span');
        s.className = 'note';
        s.textContent = note;
        d.appendChild(s);
    }
    return d;
};

// Built-in items: a click adds one to the shown group at once; the tile then fades and stays inert.
Fn.menu.top.addBuiltItems = function () {
    var cid = cID;
    if (!Fn.db.group(cid)) return null;
    return modal({
        type: 'edit',
        title: Fn.c.lang('modal', 'addBuiltItems'),
        hideBtn: true,
        html: '<div class="listIcon dialogList" id="built_{rand}"></div>',
        show: function (rand) {
            var box = document.getElementById('built_' + rand);
            builtItems.forEach(function (b, n) {
                var tile = Fn.h.dialogTile('', String(n), 'file:/cache/icon/||0||' + b.u + '/', b.n);
                box.appendChild(tile);
            });
            $(box).on('mouseup', '.list-icon-item', function (e) {
                if (e.button !== 0 || this.getAttribute('data-added')) return;
                this.setAttribute('data-added', '1');
                var b = builtItems[Number(this.getAttribute('data-id'))];
                var rec = { n: Fn.c.str(b.n), u: b.u, p: Fn.c.str(b.p), d: Fn.c.str(b.d), t: Fn.c.str(b.t) };
                Fn.h.addIconItem(rec, true, cid);
                saveCfg();
                $(this).animate({ opacity: 0.5 }, 100);
            });
        }
    });
};

// Items with a hotkey, by group and item identifier. A click edits one; the row follows the edit.
Fn.menu.top.HotKeyView = function () {
    return modal({
        type: 'edit',
        title: Fn.c.lang('modal', 'viewHotKeys'),
        hideBtn: true,
        html: '<div class="listIcon dialogList type-list type-icon-small" id="hk_{rand}"></div>',
        show: function (rand) {
            var box = document.getElementById('hk_' + rand);
            Fn.db.groups().forEach(function (g) {
                Fn.db.items(g[0]).forEach(function (it) {
                    if (Fn.c.str(it[1].key) === '') return;
                    box.appendChild(Fn.h.dialogTile(g[0], it[0], Fn.o.getItemIconPath({ cid: g[0], id: it[0] }), it[1].n, Fn.c.str(it[1].key)));
                });
            });
            $(box).on('mouseup', '.list-icon-item', function (e) {
                if (e.button !== 0) return;
                var row = this, cid = row.getAttribute('data-cid'), id = row.getAttribute('data-id');
                Fn.menu.right.edit({
                    cid: cid, id: id, okFnc: function () {
                        var rec = Fn.db.item(cid, id);
                        var key = rec ? Fn.c.str(rec.key) : '';
                        if (key === '') $(row).remove();
                        else {
                            $(row).children('.note').text(key);
                            $(row).children('p').text(Fn.c.str(rec.n));
                        }
                    }
                });
            });
        }
    });
};

