/* Pinyin of Chinese text for the search. A field's pinyin strings are all combinations of the
 * readings of its Chinese characters (U+4E00…U+9FA5, other characters dropped): initials (one upper
 * case letter per character) and full pinyin (toneless lower case syllables, no separator). The
 * combinations are never spelled out: a field keeps its characters' reading lists and a typed text
 * is matched against them, which answers "does one of the strings begin with the text" exactly,
 * however many polyphonic characters the field holds. */

Fn.py = {};

// Readings of one character, looked up once per character and page: {ini: ['X', …], full: ['xing', …],
// first: the initials as one text}.
// A character the table does not know reads as itself.
Fn.py.known = Object.create(null);
// The same records by character code (U+4E00 at 0), so scanning a text allocates nothing.
Fn.py.byCode = [];
// The build's reading table (";" between the characters U+4E00…U+9FA5, "," between readings),
// fetched on first use: the first frame does not need it, the search index built after it does.
Fn.py.table = null;
// Where each character's entry begins in the table, found on first use.
Fn.py.starts = null;

Fn.py.tableEntry = function (code) {
    if (code < 0x4e00 || code > 0x9fa5) return '';
    if (Fn.py.table === null) Fn.py.table = Fn.c.fetchText('file:tova:ui/js/pinyin.txt') || '';
    var t = Fn.py.table;
    var n = 0x9fa5 - 0x4e00 + 1;
    if (Fn.py.starts === null) {
        var starts = new Int32Array(n + 1);
        var k = 1;
        for (var i = 0; i < t.length && k < n; i++) {
            if (t.charCodeAt(i) === 59) starts[k++] = i + 1;
        }
        // A short table leaves the missing characters empty.
        for (; k <= n; k++) starts[k] = t.length + 1;
        Fn.py.starts = starts;
    }
    var at = code - 0x4e00;
    return t.substring(Fn.py.starts[at], Fn.py.starts[at + 1] - 1);
};

Fn.py.readings = function (ch) {
    var r = Fn.py.known[ch];
    if (r) return r;
    var entry = Fn.py.tableEntry(ch.charCodeAt(0));
    var full = entry ? entry.split(',') : [], ini = [];
    for (var i = 0; i < full.length; i++) {
        var c = full[i].charAt(0).toUpperCase();
        if (ini.indexOf(c) < 0) ini.push(c);
    }
    if (!full.length) {
        full = [ch];
        ini = [ch];
    }
    r = { ini: ini, full: full, first: ini.join('') };
    Fn.py.known[ch] = r;
    return r;
};

// The pinyin of a field: its characters' reading records (chars), the first character's initials
// as one text (first), and, when no character has a second reading, the one initials string and
// the one full-pinyin string (ini, full; null otherwise). Null when no character carries pinyin.
Fn.py.field = function (text) {
    text = String(text);
    var chars = null, single = true, ini = '', full = '';
    for (var i = 0; i < text.length; i++) {
        var c = text.charCodeAt(i);
        if (c < 0x4e00 || c > 0x9fa5) continue;
        var r = Fn.py.byCode[c - 0x4e00];
        if (r === undefined) r = Fn.py.byCode[c - 0x4e00] = Fn.py.readings(text.charAt(i));
        if (chars === null) chars = [];
        chars.push(r);
        if (r.full.length !== 1) single = false;
        else if (single) {
            ini += r.ini[0];
            full += r.full[0];
        }
    }
    if (chars === null) return null;
    return { chars: chars, first: chars[0].first, ini: single ? ini : null, full: single ? full : null };
};

// Whether the field's pinyin strings begin with the typed text: initials against tu (upper case),
// full pinyin against tl (lower case).
Fn.py.iniMatch = function (py, tu) {
    return py.ini !== null ? py.ini.startsWith(tu) : Fn.py.iniStarts(py.chars, tu);
};

Fn.py.fullMatch = function (py, tl) {
    return py.full !== null ? py.full.startsWith(tl) : Fn.py.fullStarts(py.chars, tl);
};

// True when one of the field's initial strings begins with tu (upper case).
Fn.py.iniStarts = function (chars, tu) {
    if (tu.length > chars.length) return false;
    for (var i = 0; i < tu.length; i++) {
        if (chars[i].ini.indexOf(tu.charAt(i)) < 0) return false;
    }
    return true;
};

// True when one of the field's full-pinyin strings begins with tl (lower case). Depth-first over
// the characters; a syllable may be cut short by the end of the text. States already tried are
// remembered, so ambiguous readings cannot make it slow.
Fn.py.fullStarts = function (chars, tl) {
    return Fn.py.walk(chars, tl, 0, 0, { failed: null });
};

Fn.py.walk = function (chars, tl, ci, pos, st) {
    if (pos >= tl.length) return true;
    if (ci >= chars.length) return false;
    var key = ci * (tl.length + 1) + pos;
    if (st.failed !== null && st.failed[key] === true) return false;
    var full = chars[ci].full;
    var rest = tl.length - pos;
    for (var k = 0; k < full.length; k++) {
        var s = full[k];
        if (s.charCodeAt(0) !== tl.charCodeAt(pos)) continue;
        if (rest <= s.length) {
            if (s.startsWith(pos === 0 ? tl : tl.substr(pos))) return true;
        } else if (tl.startsWith(s, pos) && Fn.py.walk(chars, tl, ci + 1, pos + s.length, st)) {
            return true;
        }
    }
    if (st.failed === null) st.failed = Object.create(null);
    st.failed[key] = true;
    return false;
};
