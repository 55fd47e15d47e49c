/* Start-up. */

// ---------------------------------------------------------------------------------------------
// Start-up

Fn.h.bind();
loadCfg();
Fn.o.loadJDB();
Fn.later.add(Fn.first.check);
Fn.later.start();
setTimeout(Fn.update.check, 3000);

// The first frame that shows styled tiles (or the styled, empty panel), kept for the start-up
// benchmark, which reads it through the host's trace mode.
(function notePaint() {
    var ready = !document.getElementById('styleInit') &&
        (document.querySelector('#listIcon .list-icon-item') || !Fn.db.items(cID).length);
    requestAnimationFrame(ready ? function () {
        window.tovoFirstPaint = performance.timeOrigin + performance.now();
    } : notePaint);
})();
