/* Start-up. */

// ---------------------------------------------------------------------------------------------
// Start-up

Fn.h.bind();
loadCfg();
Fn.o.loadJDB();
setTimeout(Fn.update.check, 3000);
