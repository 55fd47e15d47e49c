// Appended to the launcher page for the settings benchmark. Two measures of the same panel, both
// ending at the second animation frame after the work (the frame that shows it):
//  - reload: location.reload() -> the reloaded page's first loadCfg() done and painted (time since
//    the new document's navigation start), `reloads` times;
//  - saved setting: the settings page's save -> the host's reload -> loadCfg() done and painted,
//    with the new window name on the title bar (the save time travels inside the saved value).
// Results go to the host through the page's own database save, so the runner reads JDB.json.
(function () {
  var KEY = 'tovo-settings-bench';
  var opts = { reloads: 15, saves: 50 };
  var state = JSON.parse(localStorage.getItem(KEY) || '{"reload":[],"save":[],"host":[],"page":[]}');
  var now = function () { return performance.timeOrigin + performance.now(); };
  var painted = function (fn) { requestAnimationFrame(function () { requestAnimationFrame(fn); }); };
  var store = function () { localStorage.setItem(KEY, JSON.stringify(state)); };
  var report = function () {
    localStorage.removeItem(KEY);
    sendMessage('JDB', 'save', JSON.stringify({ bench: state }));
  };

  // The page's first loadCfg() has run when this script runs.
  painted(function () {
    state.reload.push(performance.now());
    store();
    // The first load warms the caches and is not counted.
    if (state.reload.length <= opts.reloads) location.reload();
    else sendMessage('button-menu', 'setting');
  });

  var original = window.loadCfg;
  window.loadCfg = function () {
    var begun = now();
    original();
    var ran = now() - begun;
    var title = (cfg.getTitle || '').match(/^bench (\d+) ([\d.]+)/);
    if (!title) return;
    var sent = Number(title[2]);
    painted(function () {
      if (document.querySelector('#title span').textContent.indexOf(title[0]) !== 0) return;
      state.save.push(now() - sent);
      state.host.push(begun - sent);
      state.page.push(ran);
      store();
      if (state.save.length >= opts.saves + 1) report();
    });
  };
})();
