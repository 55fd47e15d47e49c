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
            ['menu', 'modal', 'btn', 'tips', 'tipTool', 'builtItems'].forEach(function (k) {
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
    });
    $('#searchInput').attr('placeholder', Fn.c.lang('tips', 'search'));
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

Fn.c.loadCss = function () {
    var w = Number(cfg.layoutLeftWidth);
    if (cfg.layoutLeftWidth === undefined || cfg.layoutLeftWidth === null || cfg.layoutLeftWidth === '' || !isFinite(w)) w = 100;
    var src = '@import "file:tova:ui/main.less";\n' +
        '@import "file:tova:skin/theme.less?' + Date.now() + '";\n' +
        '@layoutLeftWidth: ' + w + 'px;\n';
    var lt = Number(cfg.layoutType);
    if (lt === 3 || lt === 4) src += Fn.c.tabRowRules();
    var done = function (err, out) {
        if (err || !out) {
            // The fixed text, then which file failed and where, so the user knows what to mend.
            var where = cfg.theme ? '：' + String(cfg.theme) : '';
            if (err && err.line) where += '（第 ' + Number(err.line) + ' 行）';
            alert('主题文件无法解析' + where);
            return;
        }
        document.getElementById('themeStyle').textContent = out.css;
        $('#styleInit').remove();
    };
    try {
        less.render(src, { syncImport: true, javascriptEnabled: false }, done);
    } catch (e) {
        done(e);
    }
};

