/* Settings page: six tabs of controls built from the settings document, each change stored at
 * once through sendMessage_set (check box click, list change, text field blur); the host then
 * applies the whole configuration. */

var cfgSet = {};
var LANGSET = {};
var isDebugSet = typeof window.Debug_set === 'function';

// ---------------------------------------------------------------------------------------------
// Bridge

function sendMsgSet() {
    var args = Array.prototype.slice.call(arguments);
    if (typeof window.sendMessage_set === 'function') return window.sendMessage_set.apply(window, args);
    console.log('sendMessage_set', args);
    return '';
}

var SetPage = { c: {}, ui: {}, build: {} };

SetPage.c.str = function (v) { return v === undefined || v === null ? '' : String(v); };
SetPage.c.has = function (o, k) { return o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k); };
SetPage.c.isOn = function (v) { return v === true || v === 1 || v === '1' || v === 'true'; };
SetPage.c.parseObj = function (text) {
    if (typeof text !== 'string' || text === '') return {};
    try {
        var v = JSON.parse(text);
        return v !== null && typeof v === 'object' && !Array.isArray(v) ? v : {};
    } catch (e) {
        return {};
    }
};

// Stores one setting. The host answers false when it refused the value or could not write
// cfg.ini: the control is marked and the page says so; the control keeps what the user entered.
SetPage.c.save = function (key, value, el) {
    var r = sendMsgSet('cfg', 'save', key, value);
    var failed = r === false || r === 'false';
    if (el) $(el).closest('.row').toggleClass('save-failed', failed);
    if (failed) SetPage.ui.saveState(el ? $(el).closest('.row').find('lang').first().text().replace(/\s*\(.*$/, '') || key : key);
    return !failed;
};

// The failure note names the control by its caption (hint left out).
SetPage.ui.saveState = function (key) {
    var text = SetPage.c.has(LANGSET, 'saveFail') && typeof LANGSET.saveFail === 'string' ? LANGSET.saveFail : '保存失败：{key}';
    var $s = $('#saveState');
    $s.text(text.replace(/\{key\}/g, key)).removeClass('hide');
    clearTimeout(SetPage.ui.saveStateTimer);
    SetPage.ui.saveStateTimer = setTimeout(function () { $s.addClass('hide'); }, 4000);
};

// ---------------------------------------------------------------------------------------------
// Controls, tab by tab: [kind, key, caption, extra, options]. Kinds: title, check, text, area,
// list, checkText (key, key2), checkList (key, key2). options.cl indents the block.


function T(key, caption) { return { kind: 'title', key: key, caption: caption }; }
function C(key, caption, o) { return $.extend({ kind: 'check', key: key, caption: caption }, o); }
function X(key, caption, hint, o) { return $.extend({ kind: 'text', key: key, caption: caption, hint: hint || '' }, o); }
function A(key, caption, rows, o) { return $.extend({ kind: 'area', key: key, caption: caption, rows: rows }, o); }
function B(key, caption, o) { return $.extend({ kind: 'button', key: key, caption: caption }, o); }
function L(key, caption, options, o) { return $.extend({ kind: 'list', key: key, caption: caption, options: options }, o); }
function CX(key, key2, caption, o) { return $.extend({ kind: 'checkText', key: key, key2: key2, caption: caption }, o); }
function CL(key, key2, caption, options) { return { kind: 'checkList', key: key, key2: key2, caption: caption, options: options }; }

var HELP_BADGE = ' <open class="label-badge help" href="https://example.com/tovo/help/custom-search">?</open>';

SetPage.tabs = {
    '1002': [
        T('routine', '常规'),
        L('language', '语言', [['自动', 0, 'auto'], ['简体中文', 1, 'ChineseSimplified'], ['繁体中文', 2, 'ChineseTraditional'], ['English', 3, 'English']]),
        C('autoStart', '开机时自动启动'),
        C('hidePanelStart', '启动时在后台运行'),
        C('winTop', '置于顶层'),
        C('fullScreenMode', '全屏勿扰'),
        T('notifyIcon', '托盘'),
        C('hideNotifyIcon', '隐藏托盘图标'),
        L('NotifyIcon', '托盘图标颜色', [['彩色', 0, 'colour'], ['白色', 1, 'white'], ['黑色', 2, 'black']], { cl: 1 }),
        T('data', '数据'),
        C('priorityRelativePath', '优先使用相对路径'),
        C('autoBack', '自动备份数据文件 <h>(上限：10； 频率：10分钟)</h>'),
        T('other', '其他'),
        C('newVersionCheck', '开启新版本检查 <h>(周期：3 天)</h>'),
        C('enableActiveMemoryManagement', '开启主动内存管理'),
        C('MemoryCache', '开启内存缓存 <h>(重启生效，如遇无法打开/闪退请手动删除缓存文件)</h>')
    ],
    '1003': [
        T('action', '动作'),
        C('ThreadRun', '多线程运行 <h>(使用多线程运行项目)</h>'),
        C('disableDoubleClick', '双击运行项目'),
        C('mouseMiddleRunAll', '鼠标中键单击分类运行全部'),
        C('dblclickNewCategory', '双击空白新建分类'),
        C('dblclickReName', '双击分类重命名'),
        T('switchGroup', '切换分组'),
        C('mouseWheelTab', '鼠标滚轮'),
        C('disableTabHover', '鼠标悬停'),
        // The delay applies only while its box is on; without it a hovered tab is taken at once.
        CX('enableTabHoverDelay', 'tabHoverDelay', '鼠标悬停延时 [毫秒]', { cl: 1 }),
        T('ShowAndHide', '显示与隐藏'),
        CX('HotKeyEnable', 'HotKey', '快捷键'),
        CL('mouseHotKeyEnable', 'mouseHotKey', '鼠标快捷键', [['左键', 514, 'LeftKey'], ['中键', 520, 'MiddleKey'], ['右键', 517, 'RightKey'], ['侧键前', 523, 'SideBeforeKey'], ['侧键后', 524, 'SideAfterKey']]),
        C('mouseMiddleTogglePanel', 'X键单击', { cl: 1 }),
        C('mouseMiddleDesktopShow', 'X键单击桌面', { cl: 1 }),
        C('dblclickShowTask', '左键双击任务栏 <h>(实验性)</h>'),
        C('mouseNotifyIconShow', '鼠标悬停托盘图标'),
        X('mouseNotifyIconShowDelay', '鼠标悬停托盘延时 [毫秒]', '0 ~ 255', { cl: 1 }),
        C('deskCornerShow', '停靠屏幕四角时吸附 <h>(此功能会强制关闭停靠屏幕边缘时吸附)</h>'),
        C('edgeHide', '停靠屏幕边缘时吸附 <h>(不支持多屏)</h>'),
        X('edgeShowDelay', '屏幕边缘吸附显示延时 [毫秒]', '0 ~ 500', { cl: 1 }),
        C('winFollowMouse', '显示时跟随鼠标位置'),
        T('hide', '隐藏'),
        C('notExitClose', '点击关闭按钮时隐藏'),
        C('hidePanelKillFocus', '失去焦点后'),
        C('hidePanelMouseOut', '鼠标移出后'),
        C('rightDoublelclickHide', '左键双击空白区域'),
        C('hidePanelRun', '运行项目后 <h>(鼠标中键忽略)</h>')
    ],
    '1004': [
        T('WinAndLayout', '窗口与布局'),
        L('theme', '主题', 'themeList'),
        X('zoomLevel', '主窗口缩放比', '70 ~ 600'),
        X('winOpacity', '透明度', '30 ~ 100'),
        X('layoutLeftWidth', '分类宽度', ''),
        L('layoutType', '分类显示位置', [['不显示', 0, 'notShow'], ['左侧', 1, 'LeftSide'], ['右侧', 2, 'RightSide'], ['顶部', 3, 'TopSide'], ['底部', 4, 'TopBottonm']]),
        L('listType', '列表显示类型', [['icon', 0], ['list', 1], ['autolist', 2]]),
        L('listTypeIcon', '列表图标尺寸', [['默认', 0, 'default'], ['小图标', 1, 'smallIcon'], ['大图标', 2, 'bigIcon']]),
        L('layouNameLine', '项目名显示行数 <h>(仅支持显示类型icon)</h>', [['不显示', -1, 'notShow'], ['默认', 0, 'default'], ['2x', 1], ['3x', 2]]),
        X('winName', '窗口名', 'Tova'),
        T('locking', '锁定'),
        C('lockPanelPosition', '主面板位置'),
        C('lockPanelSize', '主面板尺寸'),
        T('tipsTool', '提示组件'),
        C('tipTool', '启用悬停提示'),
        C('tipToolName', '显示名称'),
        C('tipToolPath', '显示路径'),
        C('tipToolParam', '显示参数'),
        C('tipToolKey', '显示快捷键'),
        C('tipToolPriority', '显示优先级'),
        C('tipToolRemark', '显示备注'),
        T('ShowAndHide', '显示与隐藏'),
        C('topGroupTip', '标题栏 > 权限提示'),
        C('topBtnSearch', '标题栏 > 搜索按钮'),
        C('topBtnMenu', '标题栏 > 菜单按钮'),
        C('topBtnMini', '标题栏 > 最小化按钮'),
        C('topBtnClose', '标题栏 > 关闭按钮')
    ],
    '1006': [
        T('SearchScope', '搜索范围'),
        C('searchPath', '搜索路径'),
        C('searchRemark', '搜索备注'),
        T('MatchCondition', '匹配条件'),
        C('searchCondFirstLetter', '匹配首字母'),
        C('searchCondPinyin', '匹配拼音'),
        T('Learning', '学习'),
        C('learnSearch', '按启动记录排列搜索结果'),
        B('learnSearchClear', '清除搜索学到的记录'),
        T('custom', '自定义'),
        A('soList', '自定义搜索引擎' + HELP_BADGE, 5)
    ]
};

// The community chat groups of the About tab, newest first: [name, number, note, join link]; the
// name and the note are captions of the language pack.
SetPage.chatGroups = [
    [['chatName', 'Tovo 讨论区'], '—', ['chatNote', '(在项目主页)'], 'https://example.com/tovo/discussions']
];

// ---------------------------------------------------------------------------------------------
// Building

SetPage.build.caption = function (key, html) {
    // Captions are the page's own markup (or the language pack's), never outside text.
    return $('<lang>').attr('data-lang', key).html(html);
};

SetPage.build.checkbox = function (key) {
    return $('<checkbox>').attr('name', key).attr('check', SetPage.c.isOn(cfgSet[key]) ? 'true' : 'false');
};

// Stored values a list shows under another option: the middle button's press (519, the default)
// and its release (520) are both the middle button.
SetPage.shownAs = { mouseHotKey: { '519': '520' } };

SetPage.build.select = function (key, options) {
    var $s = $('<select>').attr('name', key);
    if (options === 'themeList') {
        var list = SetPage.c.themeList();
        list.forEach(function (name) {
            // File names come from the user's folder: text only.
            $('<option>').attr('value', name).text(name).appendTo($s);
        });
    } else {
        options.forEach(function (o) {
            var $o = $('<option>').attr('value', String(o[1]));
            if (o[2]) $o.append(SetPage.build.caption(o[2], o[0]));
            else $o.text(o[0]);
            $o.appendTo($s);
        });
    }
    var value = SetPage.c.str(cfgSet[key]);
    if (SetPage.c.has(SetPage.shownAs, key) && SetPage.c.has(SetPage.shownAs[key], value)) value = SetPage.shownAs[key][value];
    $s.val(value);
    if ($s.val() === null || $s.val() !== value) $s.prop('selectedIndex', -1);
    return $s;
};

SetPage.c.themeList = function () {
    var text = sendMsgSet('cfg', 'load', 'themeList');
    var list = [];
    try {
        var v = JSON.parse(SetPage.c.str(text) || '[]');
        if (Array.isArray(v)) list = v.filter(function (n) { return typeof n === 'string'; });
    } catch (e) { /* an unreadable list shows no option */ }
    return list;
};

SetPage.build.control = function (d) {
    var $row = $('<div class="row">');
    if (d.cl) $row.addClass('child-1');
    switch (d.kind) {
        case 'title':
            return $('<h6>').append(SetPage.build.caption(d.key, d.caption));
        case 'check':
            $row.addClass('row-check').append($('<label>').append(SetPage.build.checkbox(d.key), SetPage.build.caption(d.key, d.caption)));
            return $row;
        case 'text':
            $row.append($('<label row2>').append(SetPage.build.caption(d.key, d.caption)),
                $('<input type="text" autocomplete="off" spellcheck="false">').attr('name', d.key).attr('placeholder', d.hint).val(SetPage.c.str(cfgSet[d.key])));
            return $row;
        case 'area':
            $row.addClass('row-area').append($('<label>').append(SetPage.build.caption(d.key, d.caption)),
                $('<textarea spellcheck="false">').attr('name', d.key).attr('rows', d.rows).val(SetPage.c.str(cfgSet[d.key])));
            return $row;
        case 'list':
            $row.append($('<label row2>').append(SetPage.build.caption(d.key, d.caption)), SetPage.build.select(d.key, d.options));
            return $row;
        case 'checkText':
            $row.addClass('row-check').append($('<label>').append(SetPage.build.checkbox(d.key), SetPage.build.caption(d.key, d.caption)),
                $('<input type="text" autocomplete="off" spellcheck="false">').attr('name', d.key2).val(SetPage.c.str(cfgSet[d.key2])));
            return $row;
        case 'button':
            $row.append($('<button type="button" class="btn">').attr('name', d.key).append(SetPage.build.caption(d.key, d.caption)));
            return $row;
        case 'checkList':
            $row.addClass('row-check').append($('<label>').append(SetPage.build.checkbox(d.key), SetPage.build.caption(d.key, d.caption)),
                SetPage.build.select(d.key2, d.options));
            return $row;
    }
    return $();
};

SetPage.build.layout = function () {
    cfgSet = SetPage.c.parseObj(sendMsgSet('cfg', 'loadJson'));
    $('#version').text(SetPage.c.str(cfgSet.version));
    Object.keys(SetPage.tabs).forEach(function (tab) {
        var $c = $('.tab-content[data-id="tab-' + tab + '"]').empty();
        SetPage.tabs[tab].forEach(function (d) { $c.append(SetPage.build.control(d)); });
    });
    var $rows = $('#qqGroup tbody').empty();
    SetPage.chatGroups.forEach(function (g) {
        $('<tr>').append($('<td>').append(SetPage.build.caption(g[0][0], g[0][1])),
            $('<td>').text(g[1] + ' ').append($('<span class="note">').append(SetPage.build.caption(g[2][0], g[2][1]))),
            $('<td>').append($('<open>').attr('href', g[3]).append(SetPage.build.caption('chatJoin', '加入')))).appendTo($rows);
    });
};

// Applies the "set" section of the language pack: every caption it names, then the help table.
SetPage.build.applyLang = function () {
    // The caption key of a <lang> element is kept in "data-lang"; its "lang" attribute names the
    // language its text is in, as assistive technology and the text shaper read it.
    $('lang[lang]').not('[data-lang]').each(function () {
        this.setAttribute('data-lang', this.getAttribute('lang'));
        this.removeAttribute('lang');
    });
    var text = sendMsgSet('LANG', 'get');
    try {
        var l = JSON.parse(SetPage.c.str(text));
        if (l === null || typeof l !== 'object' || Array.isArray(l)) throw new TypeError('the language section is not a JSON object');
        LANGSET = l;
    } catch (e) {
        alert('错误：LANG加载异常\n\n' + e.name + ':' + e.message);
        return;
    }
    var code = SetPage.c.has(LANGSET, 'lang') && typeof LANGSET.lang === 'string' && LANGSET.lang !== '' ? LANGSET.lang : 'zh-CN';
    document.documentElement.lang = code;
    $('lang[data-lang]').each(function () {
        var key = this.getAttribute('data-lang');
        if (!key || key === 'undefined' || key === 'null') return;
        if (SetPage.c.has(LANGSET, key) && typeof LANGSET[key] === 'string') {
            this.innerHTML = LANGSET[key];
            this.setAttribute('lang', code);
        } else {
            this.removeAttribute('lang');
        }
    });
    var $help = $('.help-table tbody').empty();
    (Array.isArray(LANGSET.helpAry) ? LANGSET.helpAry : []).forEach(function (r) {
        if (!r || typeof r !== 'object') return;
        $('<tr>').append($('<td>').html(SetPage.c.str(r.a)), $('<td>').html(SetPage.c.str(r.b))).appendTo($help);
    });
    SetPage.ui.hotKeyState();
    SetPage.ui.a11y();
};

// What assistive technology reads: the sections as a tab list, every control named by the caption
// of its row, the page's own check boxes as check boxes, the title-bar buttons named from the pack.
// Names are taken by reference (aria-labelledby), so a change of language renames them as well.
SetPage.ui.a11y = function () {
    var say = function (key) { return SetPage.c.has(LANGSET, key) && typeof LANGSET[key] === 'string' ? LANGSET[key] : ''; };
    $('#listButton').attr({ role: 'toolbar', 'aria-label': say('Setting') });
    $('#listButton .list-button-item').each(function () {
        $(this).attr({ role: 'button', tabindex: '0', 'aria-label': say(this.getAttribute('data-id') === '1001' ? 'btnClose' : 'btnMenu') });
    });
    $('#listTab').attr({ role: 'tablist', 'aria-orientation': 'vertical', 'aria-label': say('tabs') });
    $('#listTab .list-tab-item').each(function () {
        var id = this.getAttribute('data-id');
        $(this).attr({ role: 'tab', id: 'settab_' + id, 'aria-controls': 'setpanel_' + id });
    });
    $('.tab-content').each(function () {
        var id = this.getAttribute('data-id').replace('tab-', '');
        var $p = $(this).attr({ role: 'tabpanel', id: 'setpanel_' + id, 'aria-labelledby': 'settab_' + id });
        // A section without a control of its own is reached by Tab itself, so its text scrolls by key.
        if (!$p.find('input, select, textarea, checkbox, open, .btn').length) $p.attr('tabindex', '0');
    });
    $('.tab-content .row').each(function () {
        var cap = $(this).find('lang[data-lang]')[0];
        if (!cap) return;
        if (!cap.id) cap.id = 'cap_' + cap.getAttribute('data-lang');
        $(this).find('input, select, textarea, checkbox').attr('aria-labelledby', cap.id);
    });
    $('checkbox').each(function () {
        $(this).attr({ role: 'checkbox', tabindex: '0', 'aria-checked': this.getAttribute('check') === 'true' ? 'true' : 'false' });
    });
    $('open').attr({ role: 'link', tabindex: '0' });
    $('.about span.btn').attr({ role: 'button', tabindex: '0' });
    SetPage.ui.markTab();
};

// The shown section's tab is the selected one and the one Tab reaches.
SetPage.ui.markTab = function () {
    $('#listTab .list-tab-item').each(function () {
        var on = $(this).hasClass('active');
        $(this).attr({ 'aria-selected': on ? 'true' : 'false', tabindex: on ? '0' : '-1' });
    });
};

// Keys of the page's own controls: Enter or Space presses a button or a check box; the arrows, Home
// and End move between the section tabs and show the section.
SetPage.ui.onKey = function (e) {
    var $t = $(e.target);
    if ((e.which === 13 || e.which === 32) && $t.is('checkbox, open, .btn, .list-button-item, .list-tab-item')) {
        e.preventDefault();
        if ($t.is('.list-button-item')) sendMsgSet('button', $t.attr('data-id'));
        else if ($t.is('.list-tab-item')) SetPage.ui.selectTab($t.attr('data-id'));
        else $t.trigger('click');
        return;
    }
    if (!$t.is('.list-tab-item') || [35, 36, 37, 38, 39, 40].indexOf(e.which) < 0) return;
    e.preventDefault();
    var $tabs = $('#listTab .list-tab-item'), n = $tabs.length, at = $tabs.index(e.target);
    var next = e.which === 36 ? 0 : e.which === 35 ? n - 1 : (at + (e.which === 37 || e.which === 38 ? n - 1 : 1)) % n;
    SetPage.ui.selectTab($tabs.eq(next).attr('data-id'));
    $tabs[next].focus();
};

// Whether the panel hotkey works, beside its field: the host answers one of its state words, shown
// in the pack's words (or as it came when the pack has none for it). A host that cannot tell
// answers nothing, and nothing is shown.
SetPage.ui.hotKeyState = function () {
    var r = sendMsgSet('cmd', 'hotKeyState');
    var $field = $('input[name="HotKey"]');
    var $state = $field.siblings('.hotkey-state');
    if (typeof r !== 'string' || r === '' || !$field.length) {
        $state.remove();
        return;
    }
    if (!$state.length) $state = $('<span class="hotkey-state">').insertAfter($field);
    var words = SetPage.c.has(LANGSET, 'hotKeyStates') && LANGSET.hotKeyStates && typeof LANGSET.hotKeyStates === 'object' ? LANGSET.hotKeyStates : {};
    $state.text(typeof words[r] === 'string' ? words[r] : r).toggleClass('ok', r === 'registered');
};

// The style compiled when the program was built.
SetPage.build.css = function () {
    var css = null;
    try {
        var x = new XMLHttpRequest();
        x.open('GET', 'file:tova:ui/set.css', false);
        x.send(null);
        if (x.status === 0 || x.status === 200) css = String(x.responseText);
    } catch (e) {
        css = null;
    }
    if (!css) {
        alert('主题文件无法解析');
        return;
    }
    document.getElementById('themeStyle').textContent = css;
    $('#styleInit').remove();
};

// The licence and the notices of the libraries compiled into the program, read from the program
// when first shown and put in as text.
SetPage.ui.licences = function () {
    var $box = $('#licences');
    if (!$box.data('loaded')) {
        var text = '';
        try {
            var x = new XMLHttpRequest();
            x.open('GET', 'file:tova:THIRD-PARTY-NOTICES.txt', false);
            x.send(null);
            if (x.status === 0 || x.status === 200) text = String(x.responseText);
        } catch (e) {
            text = '';
        }
        $box.text(text).data('loaded', text !== '');
    }
    $box.toggleClass('hide');
    if (!$box.hasClass('hide')) $box[0].scrollIntoView({ block: 'nearest' });
};

SetPage.ui.selectTab = function (id) {
    var $tab = $('.list-tab-item[data-id="' + id + '"]');
    if (!$tab.length) return;
    $('.list-tab-item').removeClass('active');
    $tab.addClass('active');
    $('.tab-content').removeClass('in');
    $('.tab-content[data-id="tab-' + id + '"]').addClass('in');
    $('#right').scrollTop(0);
    SetPage.ui.markTab();
};

// ---------------------------------------------------------------------------------------------
// Events

SetPage.ui.icons = {
    '1002': '<svg viewBox="0 0 16 16"><path d="M2.5 4h11M2.5 8h11M2.5 12h11"/></svg>',
    '1001': '<svg viewBox="0 0 16 16"><path d="M3.5 3.5 12.5 12.5M12.5 3.5 3.5 12.5"/></svg>'
};

SetPage.ui.attach = function () {
    var $doc = $(document);
    $('#listButton .list-button-item').each(function () {
        this.innerHTML = SetPage.ui.icons[this.getAttribute('data-id')] || '';
    });
    if (isDebugSet) $('#listButton .menu').removeClass('hide');

    $doc.on('mousedown', '[data-resize="move"]', function (e) {
        if (e.button === 0) sendMsgSet('resize', 'move');
    });
    $doc.on('mouseup', '.list-button-item', function (e) {
        if (e.button === 0) sendMsgSet('button', this.getAttribute('data-id'));
    });
    $doc.on('mouseup', '.list-tab-item', function (e) {
        if (e.button === 0 && !$(this).hasClass('active')) SetPage.ui.selectTab(this.getAttribute('data-id'));
    });
    $doc.on('contextmenu', function (e) {
        e.preventDefault();
        if ($(e.target).is('input, textarea')) sendMsgSet('menu', 'text');
    });
    $doc.on('click', 'open', function (e) {
        e.preventDefault();
        var href = this.getAttribute('href');
        if (href) sendMsgSet('cmd', 'open', href);
    });
    $doc.on('click', 'checkbox', function (e) {
        e.preventDefault();
        var on = this.getAttribute('check') !== 'true';
        this.setAttribute('check', on ? 'true' : 'false');
        this.setAttribute('aria-checked', on ? 'true' : 'false');
        SetPage.c.save(this.getAttribute('name'), on ? '1' : '0', this);
    });
    // A click on the caption toggles the box as well.
    $doc.on('click', '.row-check > label', function (e) {
        if ($(e.target).closest('checkbox, open').length) return;
        $(this).find('checkbox').first().trigger('click');
    });
    $doc.on('blur', 'input[type="text"], textarea', function () {
        SetPage.c.save(this.getAttribute('name'), this.value, this);
    });
    $doc.on('change', 'select', function () {
        var name = this.getAttribute('name');
        SetPage.c.save(name, SetPage.c.str($(this).val()), this);
        if (name === 'language') setTimeout(SetPage.build.applyLang, 500);
    });
    $doc.on('keydown', SetPage.ui.onKey);
    $('#qqGroupBtn').on('click', function () { $('#qqGroup').toggleClass('hide'); });
    $('#licencesBtn').on('click', SetPage.ui.licences);
    // Forgets what search has learned: the usage file goes, and the panel starts afresh.
    $doc.on('click', 'button[name="learnSearchClear"]', function () {
        var r = sendMsgSet('usage', 'clear');
        if (r === false || r === 'false') SetPage.ui.saveState($(this).text());
    });

    // The hotkey field is written only by the host's key capture.
    $doc.on('focus', 'input[name="HotKey"]', function () { sendMsgSet('cmd', 'keyCapture', '1'); });
    $doc.on('blur', 'input[name="HotKey"]', function () {
        sendMsgSet('cmd', 'keyCapture', '0');
        // The host applies a saved hotkey a moment after the save: ask again after that.
        setTimeout(SetPage.ui.hotKeyState, 300);
    });
    $doc.on('click', 'checkbox[name="HotKeyEnable"]', function () { setTimeout(SetPage.ui.hotKeyState, 300); });
    $doc.on('keydown keypress keyup paste drop cut', 'input[name="HotKey"]', function (e) {
        e.preventDefault();
        e.stopPropagation();
        if (e.type === 'keydown' && e.which === 9 && !e.ctrlKey && !e.altKey && !e.metaKey) SetPage.ui.step(this, e.shiftKey);
    });
    // Tab and Shift+Tab alone are no hotkey anyone sets (they would take Tab from every program):
    // captured into the focused field, which the host writes with val(), they move the focus on
    // as in any other field, so a keyboard user is never held there.
    $.valHooks.text = {
        set: function (el, value) {
            if (el.name !== 'HotKey' || el !== document.activeElement || (value !== 'Tab' && value !== 'Shift+Tab')) return undefined;
            SetPage.ui.step(el, value !== 'Tab');
            return true;
        }
    };
};

// The focus from `from` to the next control of the page (the previous one with `back`).
SetPage.ui.step = function (from, back) {
    var all = $('a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
        'textarea:not([disabled]), [tabindex]:not([tabindex="-1"])').filter(':visible').get();
    var at = all.indexOf(from);
    if (at < 0 || all.length < 2) return;
    all[(at + (back ? all.length - 1 : 1)) % all.length].focus();
};

// ---------------------------------------------------------------------------------------------

$(function () {
    SetPage.ui.attach();
    SetPage.build.css();
    SetPage.build.layout();
    SetPage.build.applyLang();
    SetPage.ui.a11y();
    SetPage.ui.selectTab('1001');
});
