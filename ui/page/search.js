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
    $('#listIconSearch').empty();
};

Fn.menu.top.searchBtn = function () {
    if (Fn.menu.top.isSearch()) Fn.menu.top.searchHide();
    else Fn.menu.top.searchShow();
};

Fn.search.so = function () {};

