/* loadCfg(): configuration, language pack, layout classes and the compiled theme. */

// ---------------------------------------------------------------------------------------------
// Configuration, language and theme

function loadCfg() {
    $.extend(cfg, Fn.c.parseObj(sendMsg('loadCfg', 'getJson')));

    var lang = sendMsg('LANG', 'get');
    if (typeof lang === 'string' && lang !== '') {
        try {
            var l = JSON.parse(lang);
            if (!Fn.c.isObj(l)) throw new TypeError('the language pack is not a JSON object');
            ['menu', 'modal', 'btn', 'tips', 'tipTool', 'builtItems', 'appGroups', 'a11y'].forEach(function (k) {
                if (!Fn.c.isObj(l[k])) l[k] = {};
            });
            LANG = l;
        } catch (e) {
            alert('错误：LANG加载异常\n\n' + e.name + ':' + e.message);
        }
    }

    // Glyph forms follow the language pack (Traditional text drawn with Traditional forms).
    document.documentElement.lang = typeof LANG.lang === 'string' && LANG.lang !== '' ? LANG.lang : 'zh-CN';

    builtItems.forEach(function (b) {
        if (b.l) b.n = Fn.c.lang('builtItems', b.l);
        if (b.tl) b.t = Fn.c.lang('tips', b.tl);
    });
    $('#searchInput').attr('placeholder', Fn.c.lang('tips', 'search'));
    Fn.a11y.label();
    soList = soListPreset.concat(Array.isArray(cfg.soList) ? cfg.soList.filter(Fn.c.isObj) : []);

    $('#listButton .list-button-item').each(function () {
        var key = { '1004': 'topBtnSearch', '1001': 'topBtnMenu', '1002': 'topBtnMini', '1003': 'topBtnClose' }[this.getAttribute('data-id')];
        $(this).toggleClass('hide', cfg[key] !== true);
    });

    // The caption ends in one vertical tab, kept in an element of its own so it is not drawn.
    var vt = document.createElement('s');
    vt.className = 'vt';
    vt.textContent = '\u000B';
    $('#title span').text(Fn.c.str(cfg.getTitle) + (cfg.topGroupTip === true && cfg.isAdmin === true ? ' - Admin' : '') +
        (isDebug ? ' - Dev' : '')).append(vt);

    var lt = Number(cfg.layoutType);
    $('#main').removeClass('type-none type-right type-top type-bottom')
        .addClass({ 0: 'type-none', 2: 'type-right', 3: 'type-top', 4: 'type-bottom' }[lt] || '');
    var ls = Number(cfg.listType), li = Number(cfg.listTypeIcon), nl = Number(cfg.layouNameLine);
    var cls = [];
    if (ls === 1) cls.push('type-list');
    if (ls === 2) cls.push('type-autolist');
    if (li === 1) cls.push('type-icon-small');
    if (li === 2) cls.push('type-icon-big');
    if (ls === 0 || !(ls === 1 || ls === 2)) {
        if (nl === -1) cls.push('type-name0x');
        if (nl === 1) cls.push('type-name2x');
        if (nl === 2) cls.push('type-name3x');
    }
    $('#listIcon').removeClass('type-list type-autolist type-icon-small type-icon-big type-name0x type-name2x type-name3x')
        .addClass(cls.join(' '));

    var op = Number(cfg.winOpacity);
    if (!isFinite(op) || cfg.winOpacity === null || cfg.winOpacity === '' || typeof cfg.winOpacity === 'boolean') op = 100;
    op = Math.min(100, Math.max(30, op));
    cfg.winOpacity = op;
    document.body.style.opacity = String(op / 100);

    Fn.c.loadCss();
    Fn.h.emptyHint();
}

// The tab-width rules of the top and bottom layouts: n tabs per row from n × 100 px on (one
// below 200 px), at most 45.
Fn.c.tabRowRules = function () {
    var out = '';
    for (var n = 1; n <= 45; n++) {
        out += '@media (' + (n === 1 ? 'max-width: 200px' : 'min-width: ' + n * 100 + 'px') + ') {' +
            ' .type-top .list-tab-item, .type-bottom .list-tab-item { width: calc((100% - ' + 8 * n + 'px) / ' + n + '); } }\n';
    }
    return out;
};

// A page file's text by a synchronous request; null when it cannot be read.
Fn.c.fetchText = function (url) {
    try {
        var x = new XMLHttpRequest();
        x.open('GET', url, false);
        x.send(null);
        return x.status === 0 || x.status === 200 ? String(x.responseText) : null;
    } catch (e) {
        return null;
    }
};

// The host's choice among the style's font families (those the system has), as a declaration of
// --tovo-font-family; nothing when it names none or gives something else than a family list.
Fn.c.fontFamilyRule = function () {
    var families = sendMsg('loadCfg', 'fontFamily');
    if (typeof families !== 'string' || !/^[^;{}<>\\]+$/.test(families)) return '';
    return ' --tovo-font-family: ' + families + ';';
};

// The style. With the default theme it is the sheet compiled when the program was built; a
// user's theme is compiled here with Less (loaded for it alone) and the result kept by content,
// so the next start with the same theme, width and layout skips the compile. A developer (the
// Debug function bound) always gets a fresh compile of the page files. A theme that is more than
// style (script, a plugin, an address outside the program) is refused before Less sees it: the
// panel keeps the built-in look and the alert names the line.
Fn.c.loadCss = function () {
    var w = Number(cfg.layoutLeftWidth);
    if (cfg.layoutLeftWidth === undefined || cfg.layoutLeftWidth === null || cfg.layoutLeftWidth === '' || !isFinite(w)) w = 100;
    var lt = Number(cfg.layoutType);
    var rows = lt === 3 || lt === 4 ? Fn.c.tabRowRules() : '';
    var loaded = ++Fn.c.cssLoads;
    var apply = function (css) {
        document.getElementById('themeStyle').textContent = css;
        $('#styleInit').remove();
    };
    var builtLook = function () {
        var built = Fn.c.fetchText('file:tova:ui/main.css');
        if (!built) return false;
        apply(':root { --tovo-left-width: ' + w + 'px;' + Fn.c.fontFamilyRule() + ' }\n' + built + rows);
        return true;
    };
    // The fixed text, then which file failed and where, so the user knows what to mend.
    var alertTheme = function (line, what) {
        var t = function (key, values) { return Fn.c.fill(Fn.c.lang('tips', key), values); };
        var where = cfg.theme ? t('themeFile', { file: String(cfg.theme) }) : '';
        if (line) where += t(what ? 'themeLineWhat' : 'themeLine', { line: Number(line), what: what });
        else if (what) where += t('themeWhat', { what: what });
        alert(Fn.c.lang('tips', 'themeFail') + where);
    };
    var developer = typeof window.Debug === 'function';
    var theme = Fn.c.fetchText('file:tova:skin/theme.less?' + Date.now());
    var refused = theme === null ? null : Fn.theme.refusal(theme);
    if (refused) {
        builtLook();
        alertTheme(refused.line, refused.what);
        return;
    }
    if (!developer && theme !== null && theme.trim() === '' && builtLook()) return;
    var src = '@import "file:tova:ui/main.less";\n' +
        '@import "file:tova:skin/theme.less?' + Date.now() + '";\n' +
        '@layoutLeftWidth: ' + w + 'px;\n' + rows;
    // What the compile reads, as the key of the kept result.
    var key = developer || theme === null ? null : [Fn.c.fetchText('file:tova:ui/main.less'), theme, w, rows].join('\u0000');
    var kept = key === null ? null : Fn.c.keptStyle(key);
    if (kept !== null && !Fn.theme.outputRefusal(kept)) {
        apply(kept);
        return;
    }
    var done = function (err, out) {
        if (loaded !== Fn.c.cssLoads) return;  // a newer load replaced this one
        if (err || !out) {
            alertTheme(err && err.line, '');
            return;
        }
        // An address put together from variables or escaped text only shows once compiled.
        var bad = Fn.theme.outputRefusal(out.css);
        if (bad) {
            builtLook();
            alertTheme(0, bad);
            return;
        }
        apply(out.css);
        if (key !== null) Fn.c.keepStyle(key, out.css);
    };
    Fn.c.withLess(function (ok) {
        if (!ok) return done(new Error('less'));
        try {
            less.render(src, Fn.theme.lessOptions(Fn.c.fetchText), done);
        } catch (e) {
            done(e);
        }
    });
};
Fn.c.cssLoads = 0;

// Runs fn(true) once Less is loaded (fn(false) when it cannot be).
Fn.c.withLess = function (fn) {
    if (window.less && typeof window.less.render === 'function') return fn(true);
    var s = document.createElement('script');
    s.src = 'file:tova:ui/js/less.js';
    s.onload = function () { fn(!!(window.less && typeof window.less.render === 'function')); };
    s.onerror = function () { fn(false); };
    document.head.appendChild(s);
};

// The compiled style kept for `key`, or null. One entry is kept: the theme in use.
Fn.c.keptStyle = function (key) {
    try {
        var v = JSON.parse(window.localStorage.getItem('tovo.style') || 'null');
        return v && v.key === key && typeof v.css === 'string' ? v.css : null;
    } catch (e) {
        return null;
    }
};

Fn.c.keepStyle = function (key, css) {
    try {
        window.localStorage.setItem('tovo.style', JSON.stringify({ key: key, css: css }));
    } catch (e) {
        // Storage full or unavailable: the next start compiles again.
    }
};

