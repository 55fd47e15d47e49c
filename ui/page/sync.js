/* The data folder shared with other programs: taking up items another program wrote, the list of
   backups to restore, and the offer to merge a sync tool's conflict copy. */

// The items on disk changed (another program, a merge of our last save, a restored backup): taken
// up without a restart; the shown group stays shown while it exists. False, keeping the items as
// they are, when the file holds no usable item list.
Fn.o.reloadJDB = function () {
    // Not under an open dialog: an editor confirmed later must save over the items it was opened
    // on, so that the host merges it (and keeps the other version of the same item aside).
    if (Fn.o.modalOpen()) {
        if (!Fn.o.reloadJDB.waiting) {
            Fn.o.reloadJDB.waiting = true;
            var wait = function () {
                if (Fn.o.modalOpen()) return void setTimeout(wait, 250);
                Fn.o.reloadJDB.waiting = false;
                Fn.o.reloadJDB();
            };
            setTimeout(wait, 250);
        }
        return false;
    }
    var text = sendMsg('JDB', 'load');
    if (typeof text !== 'string' || text.length < 25) return false;
    var keep = cID;
    try {
        Fn.db.adopt(JSON.parse(text));
    } catch (e) {
        if (isDebug) console.log(e.name + ':' + e.message, e);
        return false;
    }
    Fn.h.loadTabList();
    if (keep !== -1 && Fn.db.group(keep)) Fn.h.showGroup(keep);
    else {
        cID = -1;
        if (!Fn.o.tabFixed()) Fn.o.tabSelectFirst();
    }
    Fn.h.emptyHint();
    Fn.o.regHotKeyItem();
    return true;
};

// "Restore a backup…": the backups in bak/, newest first, with their date and counts. Picking one
// asks first; the host keeps the current items as a new backup, then the page takes up the
// restored ones.
Fn.menu.top.restoreView = function () {
    var list = [];
    try {
        list = JSON.parse(Fn.c.str(sendMsg('JDB', 'backups')));
    } catch (e) {
        list = [];
    }
    if (!Array.isArray(list)) list = [];
    var dialog = modal({
        type: 'edit',
        title: Fn.c.lang('modal', 'restore'),
        hideBtn: true,
        html: '<div class="listIcon dialogList type-list type-icon-small restoreList" id="restore_{rand}"></div>',
        show: function (rand) {
            var box = document.getElementById('restore_' + rand);
            if (!list.length) {
                var none = document.createElement('p');
                none.className = 'restoreNone';
                none.textContent = Fn.c.lang('tips', 'noBackups');
                box.appendChild(none);
                return;
            }
            list.forEach(function (b) {
                var usable = Number(b.items) >= 0;
                var note = usable ? Fn.c.fill(Fn.c.lang('tips', 'backupCounts'), { groups: b.groups, items: b.items })
                    : Fn.c.lang('tips', 'backupUnusable');
                var row = Fn.h.dialogTile('', '', '', Fn.c.str(b.date) || Fn.c.str(b.name), note);
                row.firstChild.style.backgroundImage = 'none';
                row.setAttribute('data-name', Fn.c.str(b.name));
                row.setAttribute('title', Fn.c.str(b.name));
                if (!usable) row.setAttribute('aria-disabled', 'true');
                box.appendChild(row);
            });
            $(box).on('mouseup', '.list-icon-item', function (e) {
                if (e.button !== 0 || this.getAttribute('aria-disabled') === 'true') return;
                var name = this.getAttribute('data-name');
                var when = $(this).children('p').text();
                Fn.o.alert({
                    msg: Fn.c.fill(Fn.c.lang('tips', 'restoreConfirm'), { date: when }),
                    btnOk: function () {
                        if (!Fn.c.isTrue(sendMsg('JDB', 'restore', name))) {
                            Fn.o.alert({ msg: Fn.c.lang('tips', 'restoreFail') });
                            return;
                        }
                        dialog.close();
                        Fn.o.reloadJDB();
                    }
                });
            });
        }
    });
    return dialog;
};

// A sync tool left a second version of the items beside them (two machines changed them at
// once): offered for merging, once per file.
Fn.o.offerMerge = function (name) {
    name = Fn.c.str(name);
    if (name === '') return null;
    return Fn.o.alert({
        msg: Fn.c.fill(Fn.c.lang('tips', 'syncConflictOffer'), { file: name }),
        btnOk: function () {
            if (Fn.c.isTrue(sendMsg('JDB', 'mergeCopy', name))) Fn.o.reloadJDB();
            else Fn.o.alert({ msg: Fn.c.lang('tips', 'syncConflictFail') });
        }
    });
};
