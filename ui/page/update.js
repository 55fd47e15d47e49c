/* The new-version check 3 s after start. */

// ---------------------------------------------------------------------------------------------
// Update check

Fn.update.dateText = function (t) {
    var d = new Date(t);
    if (isNaN(d.getTime())) return Fn.c.str(t);
    var p = function (n) { return (n < 10 ? '0' : '') + n; };
    return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()) + ' ' + p(d.getHours()) + ':' + p(d.getMinutes()) + ':' + p(d.getSeconds());
};

// True when the record is a published, newer release.
Fn.update.usable = function (rec, version) {
    return Fn.c.isObj(rec) && rec.id !== undefined && rec.id !== null && rec.draft !== true && rec.prerelease !== true &&
        typeof rec.tag_name === 'string' && rec.tag_name > Fn.c.str(version);
};

Fn.update.check = function () {
    if (!UPDATE_RECORD_URL) return;
    if (!Fn.c.isTrue(sendMsg('loadCfg', 'newVersionCheck'))) return;
    if (!Fn.c.isTrue(sendMsg('loadCfg', 'isAllowUpdates'))) return;
    $.ajax({ url: UPDATE_RECORD_URL, dataType: 'text', timeout: 15000, cache: false }).done(function (text) {
        var rec;
        try { rec = JSON.parse(text); } catch (e) { return; }
        if (!Fn.update.usable(rec, sendMsg('loadCfg', 'getVersion'))) return;
        Fn.update.show(rec);
    });
};

Fn.update.show = function (rec) {
    modal({
        type: 'edit',
        title: Fn.c.lang('modal', 'newVersion'),
        html: '<input type="text" readonly id="upTag_{rand}"><input type="text" readonly id="upDate_{rand}" style="margin-top: 6px">' +
            '<textarea readonly rows="8" id="upBody_{rand}" style="margin-top: 6px"></textarea>',
        show: function (rand) {
            $('#upTag_' + rand).val(Fn.c.str(rec.tag_name));
            $('#upDate_' + rand).val(Fn.update.dateText(rec.published_at));
            $('#upBody_' + rand).val(Fn.c.str(rec.body));
        },
        btnc: function (btn) {
            if (btn === 1000 && UPDATE_DOWNLOAD_URL) sendMsg('cmd', 'open', UPDATE_DOWNLOAD_URL);
        }
    });
};

