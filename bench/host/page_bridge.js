// Times synchronous calls: `call()` makes one. The page's clock ticks in whole milliseconds here,
// so per-call figures come from batches of 100 calls (100 batches for 10,000 calls).
function benchCalls(call, total, done) {
  var batch = 100, samples = [];
  for (var i = 0; i < 200; i++) call();  // warm up
  for (var b = 0; b < total / batch; b++) {
    var t0 = performance.now();
    for (var k = 0; k < batch; k++) call();
    samples.push((performance.now() - t0) / batch);
  }
  samples.sort(function (a, b) { return a - b; });
  var pick = function (q) { return samples[Math.min(samples.length - 1, Math.floor(q * samples.length))]; };
  var res = 1e9, last = performance.now();
  for (var j = 0; j < 100000 && res > 0.0001; j++) {
    var t = performance.now();
    if (t > last) { res = Math.min(res, t - last); last = t; }
  }
  done({calls: total, median_ms: pick(0.5), p95_ms: pick(0.95), timer_resolution_ms: res});
}
