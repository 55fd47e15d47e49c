/* The search layer: building the result list from the typed text and performing the selection. */

// --- search layer (the result list is built by Fn.search.so) -------------------------------------

Fn.menu.top.isSearch = function () {
    return $('#search').hasClass('show');
};

Fn.menu.top.searchShow = function () {
    Fn.floats.close();
    $('#search').addClass('show');
    $('#listButton .list-button-item[data-id="1004"]').addClass('hover');
    $('#searchInput').trigger('focus');
};

Fn.menu.top.searchHide = function () {
    $('#search').removeClass('show');
    $('#listButton .list-button-item[data-id="1004"]').removeClass('hover');
    $('#searchInput').val('').trigger('blur');
    Fn.search.pending = null;
    Fn.h.clearTiles(document.getElementById('listIconSearch'));
    Fn.a11y.results(null);
};

Fn.menu.top.searchBtn = function () {
    if (Fn.menu.top.isSearch()) Fn.menu.top.searchHide();
    else Fn.menu.top.searchShow();
};

// --- the item index -------------------------------------------------------------------------------
// Every item in search order (groups, then items, by ascending identifier) with the upper-case
// form and the pinyin reading lists of its three fields, so a keystroke only scans prepared
// strings. The order is rebuilt after the document's structure changed (Fn.search.dirty); a field
// is prepared again only when its stored text differs from the prepared one.

Fn.search.list = [];
Fn.search.dirty = true;
// An item record carries its prepared entry under a symbol: not a member of the document (JSON
// and Object.keys skip symbols), and it goes with the record when the record moves.
Fn.search.SLOT = Symbol('search entry');

Fn.search.touch = function () {
    Fn.search.dirty = true;
    Fn.search.last = null;
};

// One prepared item. Every member exists from the start, in a fixed order, so the keystroke loop
// reads plain slots. rn/ru/rt hold the stored values the text forms were made from.
Fn.search.Entry = function (rec) {
    this.rec = rec;
    this.cid = '';
    this.id = '';
    this.rn = Fn.search.Entry.NONE;
    this.n = '';
    this.nU = '';
    this.nP = null;
    this.ru = Fn.search.Entry.NONE;
    this.u = '';
    this.uU = '';
    this.uP = null;
    this.rt = Fn.search.Entry.NONE;
    this.t = '';
    this.tU = '';
    this.tP = null;
};
Fn.search.Entry.NONE = {};

Fn.search.prepN = function (e) {
    e.rn = e.rec.n;
    e.n = Fn.c.str(e.rn);
    e.nU = e.n.toUpperCase();
    e.nP = Fn.py.field(e.n);
};
Fn.search.prepU = function (e) {
    e.ru = e.rec.u;
    e.u = Fn.c.str(e.ru);
    e.uU = e.u.toUpperCase();
    e.uP = Fn.py.field(e.u);
};
Fn.search.prepT = function (e) {
    e.rt = e.rec.t;
    e.t = Fn.c.str(e.rt);
    e.tU = e.t.toUpperCase();
    e.tP = Fn.py.field(e.t);
};

Fn.search.entry = function (cid, id, rec) {
    var e = rec[Fn.search.SLOT];
    if (e === undefined) {
        e = new Fn.search.Entry(rec);
        rec[Fn.search.SLOT] = e;
    }
    e.cid = cid;
    e.id = id;
    if (e.rn !== rec.n) Fn.search.prepN(e);
    if (e.ru !== rec.u) Fn.search.prepU(e);
    if (e.rt !== rec.t) Fn.search.prepT(e);
    return e;
};

Fn.search.index = function () {
    if (Fn.search.dirty) {
        var list = [];
        Fn.db.groups().forEach(function (g) {
            Fn.db.items(g[0]).forEach(function (it) { list.push(Fn.search.entry(g[0], it[0], it[1])); });
        });
        Fn.search.list = list;
        Fn.search.dirty = false;
    }
    return Fn.search.list;
};

// --- matching -----------------------------------------------------------------------------------------

// The query: the typed text in its three cases, the pattern (null when the text is no valid
// expression) and whether the pattern can find anything the upper-case test misses. For a text of
// plain ASCII without any pattern syntax it cannot: a case-insensitive match of such a text is
// always an upper-case substring too.
Fn.search.query = function (t) {
    var re = null;
    try {
        re = new RegExp('(' + t + ')', 'i');
    } catch (e) {
        re = null;
    }
    return {
        t: t, tu: t.toUpperCase(), tl: t.toLowerCase(), tu0: t.charAt(0).toUpperCase(), re: re,
        py: cfg.searchCondFirstLetter === true || cfg.searchCondPinyin === true,
        needRe: re !== null && /[^\x20-\x7e]|[\\^$.|?*+()[\]{}]/.test(t),
        slow: re !== null && Fn.search.mayBacktrack(t),
        ini: cfg.searchCondFirstLetter === true, full: cfg.searchCondPinyin === true
    };
};

Fn.search.fieldMatches = function (q, text, up, py) {
    if (text === '') return false;
    if (up.indexOf(q.tu) >= 0) return true;
    // Both pinyin forms begin with the first character's initial letter: most fields stop here.
    if (py !== null && q.py && py.first.indexOf(q.tu0) >= 0) {
        if (q.ini && Fn.py.iniMatch(py, q.tu)) return true;
        if (q.full && Fn.py.fullMatch(py, q.tl)) return true;
    }
    return q.needRe && q.re.test(text);
};

// The last result list, for typing on: when the new text extends the last one and neither needs
// the pattern, every match of the new text is a match of the last one (a longer substring or a
// longer pinyin prefix), so only the last matches are scanned again.
Fn.search.last = null;

// Whether one item matches the query by any of its searched fields.
Fn.search.matches = function (q, e, path, remark) {
    var rec = e.rec;
    if (e.rn !== rec.n) Fn.search.prepN(e);
    if (Fn.search.fieldMatches(q, e.n, e.nU, e.nP)) return true;
    if (path) {
        if (e.ru !== rec.u) Fn.search.prepU(e);
        if (Fn.search.fieldMatches(q, e.u, e.uU, e.uP)) return true;
    }
    if (remark) {
        if (e.rt !== rec.t) Fn.search.prepT(e);
        if (Fn.search.fieldMatches(q, e.t, e.tU, e.tP)) return true;
    }
    return false;
};

// The items that match a text, in search order: [Entry, …]. `literal`: the text is taken as it
// is, without its pattern (as an invalid expression would be).
Fn.search.items = function (t, literal) {
    var q = Fn.search.query(t);
    if (literal) {
        q.re = null;
        q.needRe = false;
    }
    var path = cfg.searchPath === true, remark = cfg.searchRemark === true;
    var flags = [q.ini, q.full, path, remark].join();
    var last = Fn.search.last;
    var list;
    if (last && !Fn.search.dirty && last.flags === flags && !last.needRe && !q.needRe && t.startsWith(last.t)) list = last.out;
    else list = Fn.search.index();
    var out = [];
    for (var i = 0; i < list.length; i++) {
        if (Fn.search.matches(q, list[i], path, remark)) out.push(list[i]);
    }
    Fn.search.last = { t: t, flags: flags, needRe: q.needRe, out: out };
    return out;
};

// A name with every match of the pattern (or, without one, the first exact occurrence of the
// text) marked: [[text, marked], …]. Empty matches mark nothing.
Fn.search.marks = function (name, t, literal) {
    var re = null;
    try {
        if (!literal) re = new RegExp('(' + t + ')', 'gi');
    } catch (e) {
        re = null;
    }
    var out = [], last = 0, m;
    if (re) {
        while ((m = re.exec(name)) !== null) {
            if (m[0] === '') {
                re.lastIndex++;
                continue;
            }
            if (m.index > last) out.push([name.slice(last, m.index), false]);
            out.push([m[0], true]);
            last = m.index + m[0].length;
        }
    } else {
        var at = t === '' ? -1 : name.indexOf(t);
        if (at >= 0) {
            if (at > 0) out.push([name.slice(0, at), false]);
            out.push([t, true]);
            last = at + t.length;
        }
    }
    if (last < name.length) out.push([name.slice(last), false]);
    return out;
};

// The same parts from the match ranges a worker found: [start, end, start, end, …].
Fn.search.marksFrom = function (name, ranges) {
    var out = [], last = 0;
    for (var i = 0; i + 1 < ranges.length; i += 2) {
        if (ranges[i] > last) out.push([name.slice(last, ranges[i]), false]);
        out.push([name.slice(ranges[i], ranges[i + 1]), true]);
        last = ranges[i + 1];
    }
    if (last < name.length) out.push([name.slice(last), false]);
    return out;
};

// --- why an item matched, and the learned order ----------------------------------------------------
// Each match falls into a class, best first: the whole name, the start of the name, the pinyin of
// the name, elsewhere in the name, the target or the remark, the pattern alone. With `learnSearch`
// on, the items are ordered by class, inside a class by what was learned for the typed text, then
// in search order; with it off the search order stands as it is.

Fn.search.CLASSES = ['exact', 'prefix', 'pinyin', 'substring', 'field', 'regex'];

// The positions of the first `count` characters that carry pinyin: [[start, end], …].
Fn.search.hanRanges = function (text, count) {
    var out = [];
    for (var i = 0; i < text.length && out.length < count; i++) {
        var c = text.charCodeAt(i);
        if (c >= 0x4e00 && c <= 0x9fa5) out.push([i, i + 1]);
    }
    return out;
};

// Why one field matches: {cls, field, rule, chars: [[start, end], …]}; null when it does not.
// The pattern is tried only when it cannot take long (a long one was matched by the worker).
Fn.search.whyField = function (q, field, text, up, py) {
    if (text === '') return null;
    var at = up.indexOf(q.tu);
    var w = function (cls, rule, chars) { return { cls: cls, field: field, rule: rule, chars: chars }; };
    if (at === 0) return w(up.length === q.tu.length ? 0 : 1, up.length === q.tu.length ? 'exact' : 'prefix', [[0, q.t.length]]);
    if (py !== null && q.py && py.first.indexOf(q.tu0) >= 0) {
        if (q.ini && Fn.py.iniMatch(py, q.tu)) return w(2, 'initials', Fn.search.hanRanges(text, q.t.length));
        if (q.full && Fn.py.fullMatch(py, q.tl)) return w(2, 'pinyin', []);
    }
    if (at > 0) return w(3, 'substring', [[at, at + q.t.length]]);
    // Without pattern syntax the pattern finds nothing the upper-case test missed.
    if (q.needRe && !q.slow) {
        var m = q.re.exec(text);
        if (m) return w(5, 'regex', [[m.index, m.index + m[0].length]]);
    }
    return null;
};

// Why an item that matched did: the name first, then the target and the remark (class 4 whatever
// their rule). `ranges`: the pattern's marks in the name as a worker found them, if any.
Fn.search.why = function (q, e, ranges) {
    var w = Fn.search.whyField(q, 'name', e.n, e.nU, e.nP);
    if (w) return w;
    var path = cfg.searchPath === true, remark = cfg.searchRemark === true;
    w = path ? Fn.search.whyField(q, 'target', e.u, e.uU, e.uP) : null;
    if (!w && remark) w = Fn.search.whyField(q, 'remark', e.t, e.tU, e.tP);
    if (w) {
        if (w.rule !== 'regex') w.cls = 4;
        return w;
    }
    var chars = [];
    for (var i = 0; ranges && i + 1 < ranges.length; i += 2) chars.push([ranges[i], ranges[i + 1]]);
    return { cls: 5, field: chars.length || !(path || remark) ? 'name' : (path ? 'target' : 'remark'), rule: 'regex', chars: chars };
};

// The items of a text in the order the list shows them, with their reasons when learning is on,
// the developer's tooltips are, or `reasons` is given: {items, marks, whys, scores}. `marks` (from
// a worker) is permuted with the items.
Fn.search.rank = function (t, items, marks, literal, reasons) {
    var learn = cfg.learnSearch === true;
    if (!learn && !isDebug && reasons !== true) return { items: items, marks: marks, whys: null, scores: null };
    var q = Fn.search.query(t);
    if (literal) {
        q.re = null;
        q.needRe = false;
        q.slow = false;
    }
    // The records of this text, looked up once: most texts have none.
    var learned = learn ? Fn.usage.get().byQ[Fn.usage.key(t)] : undefined, now = Fn.usage.now();
    var rows = items.map(function (e, i) {
        var r = learned ? learned[String(e.id)] : undefined;
        return { e: e, i: i, w: Fn.search.why(q, e, marks ? marks[i] : null), s: r ? Fn.usage.decayed(r, now) : 0 };
    });
    if (learn) rows.sort(function (a, b) { return a.w.cls - b.w.cls || b.s - a.s || a.i - b.i; });
    var told = isDebug || reasons === true;
    return {
        items: rows.map(function (r) { return r.e; }),
        marks: marks ? rows.map(function (r) { return marks[r.i]; }) : null,
        whys: told ? rows.map(function (r) { return r.w; }) : null,
        scores: told ? rows.map(function (r) { return { cls: r.w.cls, classRule: Fn.search.CLASSES[r.w.cls], learned: r.s, order: r.i }; }) : null
    };
};

// One line for the debug tooltip of a result entry.
Fn.search.explainText = function (w, score) {
    var chars = w.chars.map(function (c) { return c[0] + '-' + c[1]; }).join(',');
    return w.field + ' · ' + w.rule + (chars ? ' [' + chars + ']' : '') + ' · class ' + score.cls + ' (' + score.classRule + ')' +
        ' · learned ' + score.learned.toFixed(3) + ' · order ' + score.order;
};

// --- patterns that may take long ------------------------------------------------------------------
// The typed text is a regular expression. One without quantifiers and back references cannot
// backtrack and is matched right here. One with them, like (a+)+$ over long names, could hold the
// page for seconds: it is matched in a worker while the panel goes on, and when the worker has not
// answered within Fn.search.DEADLINE ms it is stopped and the text is taken literally (as an
// invalid expression is). Without workers, only a pattern with no quantified group and no back
// reference is matched; any other is taken literally.

Fn.search.DEADLINE = 100;
Fn.search.STARTUP = 1000;
Fn.search.worker = null;
Fn.search.noWorker = false;
Fn.search.seq = 0;
// How many texts were taken literally because their pattern ran over the deadline.
Fn.search.overruns = 0;

Fn.search.mayBacktrack = function (t) {
    return /[*+?{]|\\[1-9k]/.test(t);
};

// Without a worker: false for a quantified group or a back reference.
Fn.search.bounded = function (t) {
    return !/\)\s*[*+?{]|\\[1-9k]/.test(t);
};

// The worker's whole program, started from its source text.
Fn.search.workerMain = function () {
    self.onmessage = function (ev) {
        var d = ev.data, re = new RegExp(d.source, 'i'), g = new RegExp(d.source, 'gi');
        var hit = [], marks = [];
        for (var i = 0; i < d.texts.length; i++) {
            var f = d.texts[i];
            if (!d.matched[i] && !(f[0] !== '' && re.test(f[0])) && !(f[1] !== '' && re.test(f[1])) &&
                !(f[2] !== '' && re.test(f[2]))) continue;
            var r = [], m;
            g.lastIndex = 0;
            while ((m = g.exec(f[0])) !== null) {
                if (m[0] === '') {
                    g.lastIndex++;
                    continue;
                }
                r.push(m.index, m.index + m[0].length);
            }
            hit.push(i);
            marks.push(r);
        }
        self.postMessage({ id: d.id, hit: hit, marks: marks });
    };
    self.postMessage({ ready: true });
};

Fn.search.startWorker = function () {
    if (Fn.search.worker) return Fn.search.worker;
    if (Fn.search.noWorker || typeof Worker !== 'function') return null;
    var w;
    try {
        var url = URL.createObjectURL(new Blob(['(' + Fn.search.workerMain + ')();'], { type: 'text/javascript' }));
        w = new Worker(url);
        setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    } catch (e) {
        Fn.search.noWorker = true;
        return null;
    }
    var s = { w: w, ready: false, job: null };
    w.onmessage = function (ev) {
        if (ev.data && ev.data.ready) {
            s.ready = true;
            if (s.job) Fn.search.arm(s, s.job);
        } else {
            Fn.search.answer(s, ev.data);
        }
    };
    w.onerror = function () {
        // A worker that cannot run here (a policy, no blob support): match without one from now on.
        var job = s.job;
        Fn.search.stopWorker(s);
        Fn.search.noWorker = true;
        if (job) Fn.search.finish(job, Fn.search.items(job.t, !Fn.search.bounded(job.t)), null, false);
    };
    Fn.search.worker = s;
    return s;
};

Fn.search.stopWorker = function (s) {
    if (s.job) clearTimeout(s.job.timer);
    s.job = null;
    s.w.terminate();
    if (Fn.search.worker === s) Fn.search.worker = null;
};

// The deadline of a job runs from when the worker is ready for it.
Fn.search.arm = function (s, job) {
    job.timer = setTimeout(function () {
        if (s.job !== job) return;
        Fn.search.stopWorker(s);
        Fn.search.overruns++;
        Fn.search.finish(job, Fn.search.items(job.t, true), null, true);
    }, Fn.search.DEADLINE);
};

Fn.search.answer = function (s, d) {
    var job = s.job;
    if (!job || !d || d.id !== job.seq) return;
    clearTimeout(job.timer);
    s.job = null;
    Fn.search.finish(job, d.hit.map(function (i) { return job.list[i]; }), d.marks, false);
};

// A job's items are known: show them (when the job still is the list's) and wake its waiters.
Fn.search.finish = function (job, items, marks, literal) {
    job.plain = items;
    job.plainMarks = marks;
    var ranked = job.quiet ? { items: items, marks: marks, whys: null, scores: null } : Fn.search.rank(job.t, items, marks, literal);
    job.items = ranked.items;
    job.marks = ranked.marks;
    job.whys = ranked.whys;
    job.scores = ranked.scores;
    job.literal = literal;
    job.list = null;
    if (Fn.search.pending === job) Fn.search.render(Fn.search.CHUNK);
    var waiters = job.waiters;
    job.waiters = [];
    waiters.forEach(function (f) {
        Fn.search.flush();
        f();
    });
};

// The item entries of a text whose pattern may take long; the list is written when they are known.
Fn.search.ask = function (t, box, cmds) {
    var job = { items: null, next: 0, t: t, box: box, first: !box.firstChild, waiters: [], seq: ++Fn.search.seq, cmds: cmds };
    Fn.search.pending = job;
    Fn.search.match(job);
};

// Matches a job's text in the worker (or, where there is none, here); finish() ends the job.
Fn.search.match = function (job) {
    var t = job.t;
    var s = Fn.search.startWorker();
    if (!s) return Fn.search.finish(job, Fn.search.items(t, !Fn.search.bounded(t)), null, false);
    if (s.job) {
        // Still busy with an earlier text: start afresh rather than wait behind it. A command
        // line's question is still answered, without the worker.
        var old = s.job;
        Fn.search.stopWorker(s);
        if (old.quiet) Fn.search.finish(old, Fn.search.items(old.t, !Fn.search.bounded(old.t)), null, false);
        s = Fn.search.startWorker();
        if (!s) return Fn.search.finish(job, Fn.search.items(t, !Fn.search.bounded(t)), null, false);
    }
    var q = Fn.search.query(t);
    q.needRe = false;
    var path = cfg.searchPath === true, remark = cfg.searchRemark === true;
    var list = Fn.search.index().slice();
    var matched = list.map(function (e) { return Fn.search.matches(q, e, path, remark) ? 1 : 0; });
    var texts = list.map(function (e) { return [e.n, path ? e.u : '', remark ? e.t : '']; });
    job.list = list;
    s.job = job;
    s.w.postMessage({ id: job.seq, source: '(' + t + ')', texts: texts, matched: matched });
    if (s.ready) return Fn.search.arm(s, job);
    // A worker that never starts (a policy that stops it quietly): match without one from now on.
    setTimeout(function () {
        if (s.ready || s.job !== job) return;
        Fn.search.stopWorker(s);
        Fn.search.noWorker = true;
        Fn.search.finish(job, Fn.search.items(t, !Fn.search.bounded(t)), null, false);
    }, Fn.search.STARTUP);
};

// --- the result list --------------------------------------------------------------------------------

// The calculator is the one tool.
Fn.search.tool = [{ key: 'calc', name: 'Calc', action: 'copy', fn: function (mode, text) { return Fn.calc.tool(mode, text); } }];

// percent-encoding that never throws: lone surrogates become U+FFFD first.
Fn.search.enc = function (text) {
    try {
        return encodeURIComponent(text);
    } catch (e) {
        return encodeURIComponent(String(text).replace(/[\ud800-\udbff](?![\udc00-\udfff])|(^|[^\ud800-\udbff])[\udc00-\udfff]/g, function (m, pre) {
            return (pre || '') + '\ufffd';
        }));
    }
};

Fn.search.dec = function (text) {
    try {
        return decodeURIComponent(text);
    } catch (e) {
        return String(text);
    }
};

// The entries for a text (without the items): [{action, key, p, pic, caption}].
Fn.search.commands = function (t) {
    var c = t.charAt(0);
    if (c === '>' || c === '》') return { only: true, list: [{ action: '@cmd', p: t.substr(1), pic: 'file:/images/search/cmd.png', caption: 'cmd: ' + t.substr(1) }] };
    if (c === '<' || c === '《') return { only: true, list: [{ action: '@run', p: t.substr(1), pic: 'file:/images/search/run.png', caption: 'Run: ' + t.substr(1) }] };
    var out = [];
    // "name: text" in the pack's punctuation; values are filled in one pass, as text.
    var caption = function (name, text) {
        return Fn.c.fill(Fn.c.lang('tips', 'searchCaption') || '{name}: {text}', { name: name, text: text });
    };
    Fn.search.tool.forEach(function (tool) {
        var n = tool.key.length + 1;
        if (t.substr(0, n).toLowerCase() !== tool.key + ' ') return;
        var r = t.substr(n);
        var v = r === '' ? undefined : tool.fn('list', r);
        out.push({ action: '@tool', key: tool.key, p: r, caption: caption(tool.name, v === undefined || v === '' ? r : String(v)) });
    });
    var all = t.substr(0, 2).toLowerCase() === 's ';
    soList.forEach(function (en) {
        var key = Fn.c.str(en.key);
        var n = all ? 2 : key.length + 1;
        if (!all && t.substr(0, n).toLowerCase() !== key + ' ') return;
        var r = t.substr(n);
        var pic = en.action ? 'file:/images/search/' + en.action + '.png' : (Fn.c.str(en.ico) !== '' ? 'file:./cache/search/' + en.ico + '.png' : '');
        out.push({ action: en.action ? String(en.action) : key + Fn.c.str(en.name), p: r, pic: pic, caption: caption(Fn.c.str(en.name), r) });
    });
    return { only: false, list: out };
};

// Entries are written in chunks: the first screenful at once, the rest after each drawn frame.
Fn.search.CHUNK = 60;
Fn.search.pending = null;

Fn.search.el = function (o) {
    var d = document.createElement('div');
    d.className = 'list-icon-item';
    d.setAttribute('data-action', o.action || '');
    if (o.key !== undefined) d.setAttribute('data-key', o.key);
    d.setAttribute('data-p', o.p === undefined ? '' : Fn.search.enc(o.p));
    d.setAttribute('data-cid', o.cid === undefined ? '' : o.cid);
    d.setAttribute('data-id', o.id === undefined ? '' : o.id);
    var i = document.createElement('i');
    if (o.pic) i.style.backgroundImage = Fn.c.cssUrl(o.pic);
    var p = document.createElement('p');
    if (o.marks) {
        o.marks.forEach(function (part) {
            if (part[1]) {
                var b = document.createElement('b');
                b.textContent = part[0];
                p.appendChild(b);
            } else {
                p.appendChild(document.createTextNode(part[0]));
            }
        });
        p.appendChild(document.createTextNode(' '));
        var en = document.createElement('en');
        en.textContent = '[' + o.group + ']';
        p.appendChild(en);
    } else {
        p.textContent = o.caption;
    }
    d.appendChild(i);
    d.appendChild(p);
    return d;
};

Fn.search.itemEl = function (e, t, ranges, literal, why, score) {
    var g = Fn.db.group(e.cid);
    var el = Fn.search.el({
        cid: e.cid, id: e.id, marks: ranges ? Fn.search.marksFrom(e.n, ranges) : Fn.search.marks(e.n, t, literal),
        group: g ? Fn.c.str(g.name) : ''
    });
    // The developer's tooltip: why the item is in the list and where.
    if (isDebug && why) el.title = Fn.search.explainText(why, score);
    var pic = el.firstChild;
    pic.setAttribute('lazy', 'true');
    pic.className = 'load';
    pic.setAttribute('data-url', Fn.o.getItemIconPath({ cid: e.cid, id: e.id }));
    return el;
};

Fn.search.render = function (count) {
    var job = Fn.search.pending;
    if (!job || !job.items) return;
    var end = Math.min(job.items.length, job.next + count);
    var frag = document.createDocumentFragment();
    var before = job.cmds, total = before + job.items.length;
    if (job.next === 0) Fn.search.counted(job.box, total);
    for (var n = job.next; n < end; n++) {
        var el = Fn.search.itemEl(job.items[n], job.t, job.marks ? job.marks[n] : null, job.literal,
            job.whys ? job.whys[n] : null, job.scores ? job.scores[n] : null);
        Fn.a11y.option(el, 'found_' + (before + n), before + n + 1, total);
        frag.appendChild(el);
    }
    job.next = end;
    job.box.appendChild(frag);
    if (job.first && job.box.firstChild) {
        job.box.firstChild.classList.add('hover');
        Fn.a11y.select(job.box.firstChild);
        job.first = false;
    }
    Fn.h.observeLazy(job.box);
    if (end >= job.items.length) {
        Fn.search.pending = null;
        return;
    }
    // The rest after the first screenful has been drawn.
    var next = function () {
        if (Fn.search.pending === job) Fn.search.render(Fn.search.CHUNK * 5);
    };
    if (window.requestAnimationFrame) requestAnimationFrame(function () { setTimeout(next, 0); });
    else setTimeout(next, 0);
};

// Writes the whole list now; while the items of a pattern are still being matched, a promise of
// the whole list.
Fn.search.flush = function () {
    var job = Fn.search.pending;
    if (job && !job.items) return new Promise(function (done) { job.waiters.push(done); });
    if (job) Fn.search.render(Infinity);
    return undefined;
};

// Rebuilds the result list from the input (every input event).
Fn.search.so = function () {
    var box = document.getElementById('listIconSearch');
    var t = Fn.c.str($('#searchInput').val());
    Fn.search.pending = null;
    Fn.h.clearTiles(box);
    box.scrollTop = 0;
    Fn.a11y.results(null);
    if (t === '') return;
    var cmds = Fn.search.commands(t);
    var frag = document.createDocumentFragment();
    var n = cmds.list.length;
    cmds.list.forEach(function (o, i) {
        var el = Fn.search.el(o);
        Fn.a11y.option(el, 'found_' + i, i + 1, n);
        frag.appendChild(el);
    });
    box.appendChild(frag);
    if (box.firstChild) {
        box.firstChild.classList.add('hover');
        Fn.a11y.select(box.firstChild);
    }
    if (cmds.only) return Fn.search.counted(box, n);
    if (Fn.search.query(t).slow) return Fn.search.ask(t, box, n);
    var ranked = Fn.search.rank(t, Fn.search.items(t), null, false);
    Fn.search.pending = { items: ranked.items, whys: ranked.whys, scores: ranked.scores, next: 0, t: t, box: box, first: !box.firstChild, cmds: n };
    Fn.search.render(Fn.search.CHUNK);
};

// The number of entries is known: the command entries already written learn it, and it is
// announced.
Fn.search.counted = function (box, total) {
    var all = box.children;
    for (var i = 0; i < all.length; i++) all[i].setAttribute('aria-setsize', String(total));
    Fn.a11y.results(total);
    var sel = box.querySelector('.hover');
    if (sel) Fn.a11y.select(sel);
};

// Performs the marked entry; keepOpen leaves the panel and the search layer as they are.
Fn.search.run = function (keepOpen) {
    var el = $('#listIconSearch .list-icon-item.hover')[0];
    if (el) {
        var attr = function (n) { return Fn.c.str(el.getAttribute(n)); };
        var action = attr('data-action'), key = attr('data-key'), text = Fn.search.dec(attr('data-p'));
        var cid = attr('data-cid'), id = attr('data-id');
        if (action === '') {
            if (cfg.learnSearch === true) Fn.usage.pick($('#searchInput').val(), id);
            Fn.menu.right.run({ cid: cid, id: id, noHide: keepOpen === true });
        } else if (action === '@cmd') {
            sendMsg('listIcon', 'RUN', 'null', '@cmd', text, '%HOMEDRIVE%%HOMEPATH%\\');
        } else if (action === '@run') {
            sendMsg('listIcon', 'RUN', 'null', text, '', '');
        } else if (action === '@tool') {
            Fn.search.tool.forEach(function (tool) {
                if (tool.key === key && tool.action === 'copy') sendMsg('cmd', 'copy', Fn.c.str(tool.fn('run', text)));
            });
        } else {
            Fn.search.engine(action, text);
        }
    }
    if (keepOpen !== true) Fn.menu.top.searchHide();
};

// What an engine entry starts: {target, parameters}; null for an engine that is gone.
Fn.search.engineTarget = function (action, text) {
    for (var i = 0; i < soList.length; i++) {
        var en = soList[i];
        var id = en.action ? String(en.action) : Fn.c.str(en.key) + Fn.c.str(en.name);
        if (id !== action) continue;
        var q = en.encode === true ? Fn.search.enc(text) : text;
        var url = Fn.c.str(en.url).replace('%s', function () { return q; });
        var parts = url.split('@@');
        return parts.length === 2 ? { target: parts[0], parameters: parts[1] } : { target: url, parameters: '' };
    }
    return null;
};

Fn.search.engine = function (action, text) {
    var to = Fn.search.engineTarget(action, text);
    if (to) sendMsg('listIcon', 'RUN', 'null', to.target, to.parameters);
    return to !== null;
};


// --- the result list for the command line ---------------------------------------------------------
// "tovo --query TEXT": the host asks with a token; the page answers the entries the list would
// show for TEXT, in its order, through "search" "answer" token JSON. The list on screen is left
// alone.

Fn.search.commandEntry = function (o) {
    if (o.action === '@cmd') return { kind: 'cmd', name: o.caption, text: o.p };
    if (o.action === '@run') return { kind: 'run', name: o.caption, text: o.p };
    if (o.action === '@tool') {
        var tool = Fn.search.tool.filter(function (x) { return x.key === o.key; })[0];
        var v = tool && o.p !== '' ? tool.fn('list', o.p) : undefined;
        return { kind: 'tool', key: o.key, name: o.caption, text: o.p, value: v === undefined ? '' : String(v) };
    }
    var to = Fn.search.engineTarget(o.action, o.p) || { target: '', parameters: '' };
    return { kind: 'engine', engine: o.action, name: o.caption, text: o.p, target: to.target, parameters: to.parameters };
};

Fn.search.itemEntry = function (e, why, score, explain) {
    var g = Fn.db.group(e.cid), rec = e.rec;
    var out = {
        kind: 'item', id: String(e.id), cid: String(e.cid), group: g ? Fn.c.str(g.name) : '',
        name: Fn.c.str(rec.n), target: Fn.c.str(rec.u),
        match: { field: why.field, rule: why.rule, chars: why.chars }
    };
    if (explain) out.score = { class: score.cls, classRule: score.classRule, learned: score.learned, order: score.order };
    return out;
};

// Calls done(entries) with the panel's list for `t`; at once unless the pattern is matched in the
// worker (which then is not taken from the panel's own list while that waits for it).
Fn.search.entries = function (t, explain, done) {
    t = Fn.c.str(t);
    if (t === '') return done([]);
    var cmds = Fn.search.commands(t);
    var head = cmds.list.map(Fn.search.commandEntry);
    if (cmds.only) return done(head);
    var finish = function (items, marks, literal) {
        var r = Fn.search.rank(t, items, marks, literal, true);
        done(head.concat(r.items.map(function (e, i) { return Fn.search.itemEntry(e, r.whys[i], r.scores[i], explain); })));
    };
    if (!Fn.search.query(t).slow) return finish(Fn.search.items(t), null, false);
    var s = Fn.search.worker;
    if (s && s.job) return finish(Fn.search.items(t, !Fn.search.bounded(t)), null, false);
    var job = { items: null, t: t, waiters: [], seq: ++Fn.search.seq, quiet: true };
    job.waiters.push(function () { finish(job.plain, job.plainMarks, job.literal); });
    Fn.search.match(job);
};

Fn.search.reply = function (token, t, explain) {
    Fn.search.entries(t, explain === true, function (list) {
        sendMsg('search', 'answer', String(token), JSON.stringify(list));
    });
};

// --- keys and mouse of the search layer ----------------------------------------------------------

// Typed characters are put into the search field by the page rather than by the engine's editing:
// the engine keeps an undo step for every typing session in a field for as long as the page
// lives, in the page's process and in the program, and a search field is typed into thousands
// of times. Text from an input method, deletions and pastes stay with the engine.
Fn.search.typed = function (input, ev) {
    if (!ev || ev.inputType !== 'insertText' || ev.isComposing || typeof ev.data !== 'string' || !ev.cancelable) return;
    var start = input.selectionStart, end = input.selectionEnd;
    if (start === null || end === null) return;
    ev.preventDefault();
    var text = ev.data;
    if (input.maxLength >= 0) text = text.slice(0, Math.max(0, input.maxLength - (input.value.length - (end - start))));
    if (text === '' && start === end) return;
    input.setRangeText(text, start, end, 'end');
    Fn.search.so();
};

// Set when Enter (key down) performed an entry, so its release does not run a tile as well.
Fn.search.enterDown = false;

Fn.search.bind = function () {
    var $input = $('#searchInput');
    var $list = $('#listIconSearch');
    // An input method writes its text in steps (pinyin letters, candidates) before it commits:
    // the search runs once, on the committed text, and the list is left alone meanwhile, so the
    // candidate window keeps its place.
    $input.on('compositionstart', function () { Fn.search.composing = true; });
    $input.on('compositionend', function () {
        Fn.search.composing = false;
        Fn.search.committed = Fn.c.str(this.value);
        Fn.search.so();
    });
    $input.on('input', function (e) {
        if (Fn.search.composing || (e.originalEvent && e.originalEvent.isComposing)) return;
        // Engines that send the committed text's input after compositionend: searched already.
        var committed = Fn.search.committed;
        Fn.search.committed = null;
        if (committed !== null && committed !== undefined && Fn.c.str(this.value) === committed) return;
        Fn.search.so();
    });
    $input.on('beforeinput', function (e) { Fn.search.typed(this, e.originalEvent); });
    $input.on('blur', function () {
        if (Fn.menu.top.isSearch() && !Fn.o.modalOpen()) setTimeout(function () {
            if (Fn.menu.top.isSearch() && !Fn.o.modalOpen()) $input.trigger('focus');
        }, 0);
    });
    $input.on('keydown', function (e) {
        if (e.which === 38 || e.which === 40) e.preventDefault();
        if (e.which === 13) {
            e.preventDefault();
            Fn.search.enterDown = true;
            Fn.search.run(false);
        }
    });
    $input.on('keyup', function (e) {
        if (e.which !== 38 && e.which !== 40) return;
        // Entries not yet written are written only as far as the step needs them: the next chunk
        // when stepping down past the last written one, all when wrapping up to the very last.
        if (Fn.search.pending) {
            var $all = $list.children('.list-icon-item');
            var at = $all.index($all.filter('.hover'));
            if (e.which === 38 && at <= 0) Fn.search.flush();
            else if (e.which === 40 && at >= $all.length - 1) Fn.search.render(Fn.search.CHUNK);
        }
        Fn.sel.step($list.children('.list-icon-item'), 'hover', e.which === 40, $list[0]);
    });
    $list.on('mouseenter', '.list-icon-item', function () {
        $list.children('.hover').removeClass('hover');
        $(this).addClass('hover');
        Fn.a11y.select(this);
    });
    $list.on('mouseleave', '.list-icon-item', function () {
        if ($list.children('.list-icon-item').length > 1) $list.children('.hover').removeClass('hover');
    });
    $list.on('mousedown', '.list-icon-item', function (e) {
        if (e.button === 1) e.preventDefault();
    });
    $list.on('mouseup', '.list-icon-item', function (e) {
        $list.children('.hover').removeClass('hover');
        $(this).addClass('hover');
        if (e.button === 0 && cfg.disableDoubleClickRun !== true) Fn.search.run(false);
        else if (e.button === 1) Fn.search.run(true);
    });
    $list.on('dblclick', '.list-icon-item', function () {
        if (cfg.disableDoubleClickRun === true) Fn.search.run(false);
    });
};
