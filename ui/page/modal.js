/* The dialog component (modal) and the alert dialog. */

// ---------------------------------------------------------------------------------------------
// Dialog component

var modalCount = 0;

// Options: type, title, html (markup with "{rand}" ids; outside text goes in through show, never
// as markup), text (a plain-text body), show, shown, hide, btnc, check, style, hideBtn.
function modal(o) {
    o = o || {};
    // The token is the time in ms; two dialogs opened within one millisecond still get two tokens.
    var now = Date.now();
    modal.lastRand = now > (modal.lastRand || 0) ? now : modal.lastRand + 1;
    var rand = String(modal.lastRand);
    var withRand = function (t) { return Fn.c.str(t).replace(/\{rand\}/gi, rand); };
    var $layer = $('<div class="modal"></div>').attr('id', 'modalIndex_' + $('.modal:not(.closing)').length);
    var $box = $('<div tabindex="-1"></div>').attr('class', 'content type-' + Fn.c.str(o.type))
        .attr('style', 'opacity: 0; top: 55%; ' + Fn.c.str(o.style));
    var $head = $('<div class="header"><span class="text"></span><span class="closeBtn" data-id="1002">×</span></div>');
    $head.children('.text').text(withRand(o.title)).attr('id', 'modalTitle_' + rand);
    $head.children('.closeBtn').attr({ role: 'button', 'aria-label': Fn.a11y.text('close') });
    $box.attr({ role: o.type === 'alert' ? 'alertdialog' : 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'modalTitle_' + rand });
    var $body = $('<div class="body"></div>').toggleClass('heightFull', o.hideBtn === true);
    if (o.html !== undefined) $body.html(withRand(o.html));
    if (o.text !== undefined) {
        $body.css('white-space', 'pre-wrap').text(o.text).attr('id', 'modalText_' + rand);
        // A dialog without a title is named by what it says.
        $box.attr(Fn.c.str(o.title) === '' ? 'aria-labelledby' : 'aria-describedby', 'modalText_' + rand);
    }
    $box.append($head, $body);
    if (o.hideBtn !== true) {
        var $foot = $('<div class="footer"><button class="btn btn-primary" data-id="1000"></button><button class="btn" data-id="1001"></button></div>');
        $foot.children('[data-id="1000"]').text(Fn.c.lang('btn', 'ok'));
        $foot.children('[data-id="1001"]').text(Fn.c.lang('btn', 'cancel'));
        $box.append($foot);
    }
    $layer.append($box).appendTo('body');
    modalCount++;
    Fn.floats.close();

    // check (optional): runs before OK closes the dialog; false keeps it open (a field is wrong).
    var closed = false;
    var close = function (btn) {
        if (closed) return;
        if (btn === 1000 && o.check && o.check(rand) === false) return;
        closed = true;
        // A dialog fading out is no longer open: its id is free for the next one.
        $layer.addClass('closing').removeAttr('id');
        modalCount--;
        if (o.hide) o.hide(rand);
        $box.stop(true).animate({ opacity: 0 }, 200);
        $layer.fadeOut(200, function () { $layer.remove(); });
        if (btn !== undefined && o.btnc) o.btnc(btn, rand);
    };

    $box.on('mouseup', '.header [data-id], .footer [data-id]', function (e) {
        if (e.button !== 0) return;
        close(Number($(this).attr('data-id')));
    });
    $layer.on('click', function (e) {
        if (e.target === $layer[0]) close();
    });
    // Enter and Esc count only when pressed here: the release of a key that opened this dialog
    // (Enter on a menu entry) is not a dialog key.
    var pressed = null;
    $box.on('keydown', function (e) {
        pressed = e.which;
        if ($(e.target).is('input[name="HotKey"]')) return;
        if (e.which === 9) Fn.a11y.trap($box[0], e);
        // A tile of a dialog's list is pressed with Enter or Space as with the mouse.
        if ((e.which === 13 || e.which === 32) && $(e.target).is('.dialogList .list-icon-item')) {
            e.preventDefault();
            $(e.target).trigger($.Event('mouseup', { button: 0 }));
            return;
        }
        if (e.which === 13 && e.target.tagName !== 'TEXTAREA') e.preventDefault();
    });
    // Space on a footer button, as the mouse would press it.
    $box.on('click', '.footer [data-id]', function (e) {
        if (e.detail === 0) close(Number($(this).attr('data-id')));
    });
    $box.on('keyup', function (e) {
        // Keys in a hotkey field are the hotkey being set, not dialog keys.
        if ($(e.target).is('input[name="HotKey"]')) return;
        if ((e.which === 13 || e.which === 32) && $(e.target).is('.dialogList .list-icon-item')) {
            e.stopPropagation();
            return;
        }
        if ((e.which === 27 || e.which === 13) && pressed !== e.which) {
            e.stopPropagation();
            return;
        }
        pressed = null;
        if (e.which === 27) {
            e.stopPropagation();
            close();
        } else if (e.which === 13 && e.target.tagName !== 'TEXTAREA') {
            e.stopPropagation();
            // Enter on a button is that button; anywhere else it confirms.
            var own = $(e.target).closest('.footer [data-id]');
            close(own.length ? Number(own.attr('data-id')) : 1000);
        }
    });

    if (o.show) o.show(rand);
    Fn.motion.apply();
    $box.trigger('focus');
    $box.animate({ top: '50%', opacity: 1 }, 200, function () {
        if (o.shown) o.shown(rand);
    });
    return { id: $layer.attr('id'), rand: rand, close: close };
}

Fn.o.alert = function (o) {
    return modal({
        type: 'alert',
        title: Fn.c.str(o.title),
        text: Fn.c.str(o.msg),
        btnc: function (btn) {
            if (btn === 1000 && o.btnOk) o.btnOk();
        }
    });
};

Fn.o.modalOpen = function () {
    return modalCount > 0;
};

