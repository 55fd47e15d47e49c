/* What search has learned: which item the user started from the result list for which typed text.
 * A pick of an item for "note" is counted for "n", "no", "not" and "note", so the item also rises
 * while the text is still being typed. Each record keeps a score that halves every HALF_LIFE
 * milliseconds and grows by one with each pick. The records live in the host's usage file (never
 * in the item database); they are read on first use and written after each change. */

Fn.usage = {
    doc: null,
    VERSION: 1,
    HALF_LIFE: 14 * 86400000,
    // Longest text prefix counted, and most records kept (the weakest go first).
    PREFIX: 32,
    MAX: 5000
};

// The clock, replaced by tests.
Fn.usage.now = function () {
    return Date.now();
};

Fn.usage.empty = function () {
    return { byQ: Object.create(null), count: 0 };
};

// The records from the host's file; a text that is not ours reads as nothing learned.
Fn.usage.parse = function (text) {
    var doc = Fn.usage.empty();
    var v = null;
    try {
        v = typeof text === 'string' && text !== '' ? JSON.parse(text) : null;
    } catch (e) {
        v = null;
    }
    if (!v || typeof v !== 'object' || v.version !== Fn.usage.VERSION || !Array.isArray(v.records)) return doc;
    v.records.forEach(function (r) {
        if (!r || typeof r.q !== 'string' || r.q === '' || typeof r.id !== 'string' || r.id === '') return;
        var s = Number(r.s), t = Number(r.t), n = Number(r.n);
        if (!isFinite(s) || s <= 0 || !isFinite(t)) return;
        Fn.usage.put(doc, { q: r.q.slice(0, Fn.usage.PREFIX), id: r.id, n: isFinite(n) && n > 0 ? Math.floor(n) : 1, s: s, t: t });
    });
    return doc;
};

Fn.usage.put = function (doc, r) {
    var m = doc.byQ[r.q];
    if (!m) m = doc.byQ[r.q] = Object.create(null);
    if (!m[r.id]) doc.count++;
    m[r.id] = r;
};

Fn.usage.get = function () {
    if (!Fn.usage.doc) Fn.usage.doc = Fn.usage.parse(sendMsg('usage', 'load'));
    return Fn.usage.doc;
};

// What was learned is forgotten (the host has emptied its file).
Fn.usage.reset = function () {
    Fn.usage.doc = Fn.usage.empty();
};

// The key a typed text is learned and looked up under.
Fn.usage.key = function (text) {
    return Fn.c.str(text).toLowerCase().slice(0, Fn.usage.PREFIX);
};

Fn.usage.decayed = function (r, now) {
    var age = Math.max(0, now - r.t);
    return r.s * Math.pow(0.5, age / Fn.usage.HALF_LIFE);
};

// The learned score of item `id` for a text key at time `now`: 0 when never picked for it.
Fn.usage.score = function (key, id, now) {
    var m = Fn.usage.get().byQ[key];
    var r = m ? m[String(id)] : undefined;
    return r ? Fn.usage.decayed(r, now) : 0;
};

// The user started item `id` from the results for `text`.
Fn.usage.pick = function (text, id) {
    var key = Fn.usage.key(text);
    if (key === '' || Fn.c.str(id) === '') return;
    var doc = Fn.usage.get(), now = Fn.usage.now(), picked = [];
    for (var len = 1; len <= key.length; len++) {
        var q = key.slice(0, len), m = doc.byQ[q];
        var r = m ? m[String(id)] : undefined;
        if (r) {
            r.s = Fn.usage.decayed(r, now) + 1;
            r.n++;
            r.t = now;
        } else {
            r = { q: q, id: String(id), n: 1, s: 1, t: now };
            Fn.usage.put(doc, r);
        }
        picked.push(r);
    }
    Fn.usage.trim(doc, now, picked);
    Fn.usage.save();
};

// Keeps the records of the pick just made and the strongest others, MAX in all.
Fn.usage.trim = function (doc, now, picked) {
    if (doc.count <= Fn.usage.MAX) return;
    var others = Fn.usage.records(doc).filter(function (r) { return picked.indexOf(r) < 0; });
    others.sort(function (a, b) { return Fn.usage.decayed(b, now) - Fn.usage.decayed(a, now); });
    var kept = Fn.usage.empty();
    picked.concat(others).slice(0, Math.max(Fn.usage.MAX, picked.length)).forEach(function (r) { Fn.usage.put(kept, r); });
    doc.byQ = kept.byQ;
    doc.count = kept.count;
};

Fn.usage.records = function (doc) {
    var out = [];
    Object.keys(doc.byQ).forEach(function (q) {
        var m = doc.byQ[q];
        Object.keys(m).forEach(function (id) { out.push(m[id]); });
    });
    return out;
};

// A deleted item's records go with it.
Fn.usage.forget = function (ids) {
    if (!Fn.usage.doc && cfg.learnSearch !== true) return;
    var doc = Fn.usage.get(), gone = false;
    ids.forEach(function (id) {
        id = String(id);
        Object.keys(doc.byQ).forEach(function (q) {
            if (!doc.byQ[q][id]) return;
            delete doc.byQ[q][id];
            doc.count--;
            gone = true;
        });
    });
    if (gone) Fn.usage.save();
};

// Writes the records of the items that still exist (those deleted while learning was off go now).
Fn.usage.save = function () {
    var ids = Object.create(null);
    Fn.search.index().forEach(function (e) { ids[String(e.id)] = true; });
    var records = Fn.usage.records(Fn.usage.get()).filter(function (r) { return ids[r.id] === true; }).map(function (r) {
        return { q: r.q, id: r.id, n: r.n, s: r.s, t: r.t };
    });
    return Fn.c.isTrue(sendMsg('usage', 'save', JSON.stringify({ version: Fn.usage.VERSION, records: records })));
};
