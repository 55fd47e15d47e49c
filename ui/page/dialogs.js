/* Dialogs other than the item editor: rename, confirmations, Run, built-in items, hotkey overview. */

// Dialog openers. The rename dialog and the confirmations live here; the item editor, the Run
// dialog, the built-in items and the hotkey overview are filled in with the search layer.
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
        html: '<input type="text" id="reName_{rand}" maxlength="256">',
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

Fn.menu.right.edit = function () {};
Fn.menu.top.addBuiltItems = function () {};
Fn.menu.top.HotKeyView = function () {};
function modalExecute() {}

