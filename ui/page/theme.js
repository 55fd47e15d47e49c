/* A user's theme is style only: it may recolour and restyle the panel, never run script or load
 * anything from outside the program. Fn.theme.refusal() reads a theme's text before Less sees it;
 * Fn.theme.outputRefusal() reads what Less made of it; Fn.theme.lessPlugin() is the only way Less
 * may load a file while compiling a theme. */

Fn.theme = {};

// The addresses a theme may name: the program's own page files and pictures. The bridge is no
// style sheet, and "file://host/..." would reach a network share.
Fn.theme.isOwnUrl = function (url) {
    var u = String(url).replace(/^\s+|\s+$/g, '');
    if (/^(?:file:(?:\/\/\/)?tova:|tova:)/i.test(u)) return !/^(?:file:(?:\/\/\/)?tova:|tova:)bridge\//i.test(u);
    return /^file:\/(?:images|cache\/icon)\//i.test(u);
};

// `text` with its CSS escapes ("\75 rl(", "\@") replaced by the characters they stand for, and,
// for each character of the result, the line (from 1) of `text` it comes from.
Fn.theme.unescape = function (text) {
    var out = '', lines = [], line = 1;
    for (var i = 0; i < text.length; i++) {
        var c = text.charAt(i);
        if (c === '\\' && i + 1 < text.length) {
            var hex = /^[0-9a-fA-F]{1,6}/.exec(text.substr(i + 1, 6));
            if (hex) {
                var code = parseInt(hex[0], 16);
                out += code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '\ufffd';
                lines.push(line);
                i += hex[0].length;
                if (/\s/.test(text.charAt(i + 1))) {
                    if (text.charAt(i + 1) === '\n') line++;
                    i++;
                }
                continue;
            }
            if (text.charAt(i + 1) !== '\n') {
                out += text.charAt(i + 1);
                lines.push(line);
                i++;
                continue;
            }
        }
        out += c;
        lines.push(line);
        if (c === '\n') line++;
    }
    return { text: out, lines: lines };
};

// The address an "@import" or "url(" names, from `at` on in `s` (after the keyword): a quoted
// text or, for url(, the raw text up to ")". null when it is anything else (a variable, an
// expression).
Fn.theme.target = function (s, at, isImport) {
    var rest = s.slice(at);
    if (isImport) {
        var opts = /^\s*(\([^)]*\))?\s*/.exec(rest);
        rest = rest.slice(opts[0].length);
        var u = /^url\(/i.exec(rest);
        if (!u) {
            var q = /^("([^"\\\n]*)"|'([^'\\\n]*)')/.exec(rest);
            return q ? (q[2] !== undefined ? q[2] : q[3]) : null;
        }
        rest = rest.slice(u[0].length);
    }
    var m = /^\s*("([^"\\\n]*)"|'([^'\\\n]*)'|([^"'()\s]*))\s*\)/.exec(rest);
    if (!m) return null;
    return m[2] !== undefined ? m[2] : (m[3] !== undefined ? m[3] : m[4]);
};

// Why a theme's text may not be used: {line, what}, or null when it is style only. Comments are
// read as well (a commented-out address is refused too): telling a comment from an address the
// way Less does ("//" starts a comment, except inside url(http://...)) is not worth the risk.
Fn.theme.refusal = function (text) {
    var u = Fn.theme.unescape(String(text));
    var s = u.text;
    var found = null;
    var note = function (at, what) {
        if (!found || at < found.at) found = { at: at, what: what };
    };
    var tick = s.indexOf('`');
    if (tick >= 0) note(tick, '`');
    var re = /@plugin|@import|(?:url|data-uri)\s*\(|image-set\s*\(/gi, m;
    while ((m = re.exec(s)) !== null) {
        var word = m[0].toLowerCase().replace(/\s+/g, '');
        if (word === '@plugin' || word === 'image-set(') {
            note(m.index, word.replace('(', ''));
            continue;
        }
        var target = Fn.theme.target(s, m.index + m[0].length, word === '@import');
        if (target === null || /^@|@\{/.test(target) || !Fn.theme.isOwnUrl(target))
            note(m.index, word === '@import' ? '@import' : word.replace('(', ''));
    }
    return found ? { line: u.lines[found.at] || 1, what: found.what } : null;
};

// Why a compiled style may not be applied (an address built from variables or escaped text): a
// text naming what was found, or null. The style sheets the program builds pass.
Fn.theme.outputRefusal = function (css) {
    var s = Fn.theme.unescape(String(css)).text;
    var re = /@import|url\s*\(|image-set\s*\(|`/gi, m;
    while ((m = re.exec(s)) !== null) {
        var word = m[0].toLowerCase().replace(/\s+/g, '');
        if (word === 'image-set(' || word === '`') return word.replace('(', '');
        var target = Fn.theme.target(s, m.index + m[0].length, word === '@import');
        if (target === null || !Fn.theme.isOwnUrl(target))
            return (word === '@import' ? '@import ' : 'url(') + (target === null ? '' : target) + (word === '@import' ? '' : ')');
    }
    return null;
};

// A Less plugin object (given in the render options, not loaded from anywhere) whose file manager
// answers every file request of a compile: only the program's own style sheets, read through
// `fetch`, and only when their own text passes Fn.theme.refusal; never a script plugin.
Fn.theme.lessPlugin = function (fetch) {
    return {
        install: function (less, pluginManager) {
            var Base = less.FileManager;
            var Own = function () { Base.call(this); };
            Own.prototype = Object.create(Base.prototype);
            Own.prototype.constructor = Own;
            Own.prototype.supports = function () { return true; };
            Own.prototype.supportsSync = function () { return true; };
            Own.prototype.loadFileSync = function (filename, dir, options) {
                var name = String(filename);
                if ((options && options.mime === 'application/javascript') || !Fn.theme.isOwnUrl(name))
                    return { message: 'refused: ' + name };
                var text = fetch(name);
                if (text === null) return { message: "'" + name + "' wasn't found" };
                var bad = Fn.theme.refusal(text);
                if (bad) return { message: 'refused: ' + bad.what + ' in ' + name };
                return { contents: text, filename: name };
            };
            Own.prototype.loadFile = function (filename, dir, options, env, callback) {
                var r = this.loadFileSync(filename, dir, options, env);
                if (callback) {
                    if (r.filename) callback(null, r);
                    else callback(r);
                    return undefined;
                }
                return r.filename ? Promise.resolve(r) : Promise.reject(r);
            };
            pluginManager.addFileManager(new Own());
        }
    };
};

// The options every compile of the panel's style uses: no inline script, no @plugin, every file
// through Fn.theme.lessPlugin, and the arithmetic of the Less versions themes were written for
// ("@a / 2" divides).
Fn.theme.lessOptions = function (fetch) {
    return {
        syncImport: true,
        javascriptEnabled: false,
        disablePluginRule: true,
        math: 'always',
        plugins: [Fn.theme.lessPlugin(fetch)]
    };
};
