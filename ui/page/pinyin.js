/* Pinyin of Chinese text for the search. A field's pinyin strings are all combinations of the
 * readings of its Chinese characters (U+4E00…U+9FA5, other characters dropped): initials (one upper
 * case letter per character) and full pinyin (toneless lower case syllables, no separator). The
 * combinations are never spelled out: a field keeps its characters' reading lists and a typed text
 * is matched against them, which answers "does one of the strings begin with the text" exactly,
 * however many polyphonic characters the field holds. */

Fn.py = {};

// Readings of one character, looked up once per character and page: {ini: ['X', …], full: ['xing', …]}.
// A character the dictionary does not know reads as itself.
Fn.py.known = Object.create(null);

Fn.py.readings = function (ch) {
    var r = Fn.py.known[ch];
    if (r) return r;
    var list = [];
    try {
        if (window.pinyinPro) list = window.pinyinPro.polyphonic(ch, { toneType: 'none', type: 'array', v: true })[0] || [];
    } catch (e) {
        list = [];
    }
    var full = [], ini = [];
    for (var i = 0; i < list.length; i++) {
        var s = String(list[i]).toLowerCase();
        if (!/^[a-z]+$/.test(s)) continue;
        if (full.indexOf(s) < 0) full.push(s);
        var c = s.charAt(0).toUpperCase();
        if (ini.indexOf(c) < 0) ini.push(c);
    }
    if (!full.length) {
        full = [ch];
        ini = [ch];
    }
    r = { ini: ini, full: full };
    Fn.py.known[ch] = r;
    return r;
};

// The characters of a field that carry pinyin, as reading records; null when there are none.
Fn.py.field = function (text) {
    var runs = String(text).match(/[\u4e00-\u9fa5]+/g);
    if (!runs) return null;
    var chars = runs.join('');
    var out = new Array(chars.length);
    for (var i = 0; i < chars.length; i++) out[i] = Fn.py.readings(chars.charAt(i));
    return out;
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
    var failed = null;
    var walk = function (ci, pos) {
        if (pos >= tl.length) return true;
        if (ci >= chars.length) return false;
        var key = ci * (tl.length + 1) + pos;
        if (failed && failed[key]) return false;
        var full = chars[ci].full;
        for (var k = 0; k < full.length; k++) {
            var s = full[k];
            var rest = tl.length - pos;
            if (rest <= s.length) {
                if (s.lastIndexOf(tl.substr(pos), 0) === 0) return true;
            } else if (tl.lastIndexOf(s, pos) === pos && walk(ci + 1, pos + s.length)) {
                return true;
            }
        }
        if (!failed) failed = Object.create(null);
        failed[key] = true;
        return false;
    };
    return walk(0, 0);
};
