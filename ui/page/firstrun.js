/* The first start of a data folder: when the panel hotkey could not be had, a small dialog says
 * which combination is taken and takes another (the host captures the keys, stores the one it
 * could register); where the desktop lets no program have a global hotkey, it says how to bind
 * the toggle command instead. The host answers the question once a run. */

// ---------------------------------------------------------------------------------------------
// First start

Fn.first = {};

Fn.first.check = function () {
    var why = sendMsg('cmd', 'hotkeyDialog');
    if (why === 'taken') return Fn.first.hotkeyDialog();
    if (why === 'unsupported') {
        return Fn.o.alert({ title: Fn.c.lang('tips', 'hotkeyDialogTitle'),
            msg: Fn.c.fill(Fn.c.lang('tips', 'hotkeyDialogWayland'), { cmd: 'tovo --toggle' }) });
    }
    return null;
};

// The dialog of a taken panel hotkey. OK keeps it open until the host could register what was
// pressed; Cancel leaves the taken one as it is (the settings can change it later).
Fn.first.hotkeyDialog = function () {
    var taken = Fn.c.str(cfg.panelHotKey);
    var t = function (key, values) { return Fn.c.fill(Fn.c.lang('tips', key), values || {}); };
    return modal({
        type: 'hotkey',
        title: t('hotkeyDialogTitle'),
        html: '<p class="hotkey-text" id="hkText_{rand}"></p>' +
            '<label class="hotkey-field"><span id="hkLabel_{rand}"></span>' +
            '<input type="text" name="HotKey" id="hkFirst_{rand}" autocomplete="off" spellcheck="false" readonly></label>' +
            '<p class="hotkey-state" id="hkState_{rand}" role="status" aria-live="polite"></p>',
        show: function (rand) {
            document.getElementById('hkText_' + rand).textContent = t('hotkeyDialogText', { key: taken });
            document.getElementById('hkLabel_' + rand).textContent = t('hotkeyDialogField');
            $('#hkText_' + rand).closest('.content').attr('aria-describedby', 'hkText_' + rand);
        },
        shown: function (rand) {
            document.getElementById('hkFirst_' + rand).focus();
        },
        check: function (rand) {
            var field = document.getElementById('hkFirst_' + rand);
            var key = Fn.c.str(field.value);
            if (key === '') {
                field.focus();
                return false;
            }
            var state = sendMsg('cmd', 'setPanelHotKey', key);
            if (state === 'registered') {
                cfg.panelHotKey = key;
                Fn.h.emptyHint();
                return true;
            }
            document.getElementById('hkState_' + rand).textContent = t('hotkeyDialogStillTaken', { key: key });
            field.value = '';
            field.focus();
            return false;
        }
    });
};
