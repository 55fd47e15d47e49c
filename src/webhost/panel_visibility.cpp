#include "webhost/panel_visibility.h"

#include <algorithm>
#include <cctype>

namespace tovo::webhost {

ToggleAction DecideToggle(const ToggleFacts& f) {
    if (f.sliding || f.quiet) return ToggleAction::Nothing;
    if (f.edgeHide && !f.followMouse) {
        if (!f.visible) return ToggleAction::SlideIn;
        if (!f.showOnly) return ToggleAction::SlideOut;
    }
    if (f.visible && !f.keepOnTop && f.covered) return ToggleAction::BringToFront;
    if (!f.visible) return ToggleAction::Show;
    return f.showOnly ? ToggleAction::Raise : ToggleAction::Hide;
}

namespace {

bool ContainsNoCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t j = 0; j < word.size() && same; ++j) {
            same = std::tolower(static_cast<unsigned char>(text[i + j])) ==
                   std::tolower(static_cast<unsigned char>(word[j]));
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

AfterRunAction DecideHideAfterRun(std::string_view mode, bool visible, bool edgeHide,
                                  bool hidePanelRun) {
    if (!visible || !hidePanelRun || ContainsNoCase(mode, "nohide")) return AfterRunAction::Nothing;
    return edgeHide ? AfterRunAction::Toggle : AfterRunAction::Hide;
}

ScreenEdge DockedEdge(const ScreenRect& p, const ScreenRect& s) {
    if (p.top <= s.top) return ScreenEdge::Top;
    if (p.top >= s.bottom() - p.height) return ScreenEdge::Bottom;
    if (p.left <= s.left) return ScreenEdge::Left;
    if (p.left >= s.right() - p.width) return ScreenEdge::Right;
    return ScreenEdge::None;
}

ScreenEdge HiddenEdge(const ScreenRect& p, const ScreenRect& s) {
    if (p.right() <= s.left + kHiddenEdgeSlack) return ScreenEdge::Left;
    if (p.bottom() <= s.top + kHiddenEdgeSlack) return ScreenEdge::Top;
    if (p.left + kHiddenEdgeSlack >= s.right()) return ScreenEdge::Right;
    if (p.top + kHiddenEdgeSlack >= s.bottom()) return ScreenEdge::Bottom;
    return ScreenEdge::None;
}

std::vector<ScreenPoint> SlideOutPath(const ScreenRect& p, const ScreenRect& s, ScreenEdge edge) {
    std::vector<ScreenPoint> path;
    int left = p.left, top = p.top;
    switch (edge) {
        case ScreenEdge::Top:
            while (top + p.height >= s.top) path.push_back({left, top -= kSlideStep});
            top = s.top + kEdgeStrip - p.height;
            break;
        case ScreenEdge::Bottom:
            while (top <= s.bottom()) path.push_back({left, top += kSlideStep});
            top = s.bottom() - kEdgeStrip;
            break;
        case ScreenEdge::Left:
            while (left + p.width >= s.left) path.push_back({left -= kSlideStep, top});
            left = s.left + kEdgeStrip - p.width;
            break;
        case ScreenEdge::Right:
            while (left <= s.right()) path.push_back({left += kSlideStep, top});
            left = s.right() - kEdgeStrip;
            break;
        case ScreenEdge::None: return path;
    }
    path.push_back({left, top});
    return path;
}

std::vector<ScreenPoint> SlideInPath(const ScreenRect& p, const ScreenRect& s, ScreenEdge edge) {
    std::vector<ScreenPoint> path;
    int left = p.left, top = p.top;
    switch (edge) {
        case ScreenEdge::Left:
            while (left + kSlideStep <= s.left) path.push_back({left += kSlideStep, top});
            left = s.left;
            break;
        case ScreenEdge::Right:
            while (left + p.width - kSlideStep >= s.right())
                path.push_back({left -= kSlideStep, top});
            left = s.right() - p.width;
            break;
        case ScreenEdge::Bottom:
            while (top + p.height - kSlideStep >= s.bottom())
                path.push_back({left, top -= kSlideStep});
            top = s.bottom() - p.height;
            break;
        case ScreenEdge::Top:
            while (top + kSlideStep <= s.top) path.push_back({left, top += kSlideStep});
            top = s.top;
            break;
        case ScreenEdge::None: return path;
    }
    path.push_back({left, top});
    return path;
}

bool EdgeStripHit(ScreenPoint c, const ScreenRect& p, const ScreenRect& s) {
    if (c.x < p.left || c.x > p.right() || c.y < p.top || c.y > p.bottom()) return false;
    const bool inside =
        p.left > s.left && p.top > s.top && p.right() < s.right() && p.bottom() < s.bottom();
    return !inside;
}

bool CornerHit(ScreenPoint c, const ScreenRect& p, const ScreenRect& m) {
    const int mL = m.left, mT = m.top, mR = m.right(), mB = m.bottom();
    if (c.x == mL && c.y == mT) return p.top == mT && p.left == mL;
    if (c.x + 1 >= mR && c.y <= mT) return p.top == mT && p.right() == mR;
    if (c.x <= mL && c.y + 1 >= mB) return p.left == mL && p.bottom() == mB;
    if (c.x + 1 >= mR && c.y + 1 >= mB) return p.right() == mR && p.bottom() == mB;
    return false;
}

LeaveAction DecideMouseLeave(const LeaveFacts& f) {
    if (f.sliding) return LeaveAction::Nothing;
    const ScreenRect& p = f.panel;
    const ScreenRect& s = f.screen;
    if (f.edgeHide &&
        (p.left == s.left || p.top == s.top || p.right() == s.right() || p.bottom() == s.bottom()))
        return LeaveAction::SlideOut;
    const ScreenRect& m = f.monitor;
    const bool top = p.top == m.top, bottom = p.bottom() == m.bottom();
    const bool left = p.left == m.left, right = p.right() == m.right();
    if (f.cornerShow && (top || bottom) && (left || right)) return LeaveAction::Hide;
    if (f.hideOnMouseOut && !f.edgeHide) return LeaveAction::Hide;
    return LeaveAction::Nothing;
}

ScreenRect FollowMousePlace(ScreenPoint c, const ScreenRect& size, const ScreenRect& s) {
    ScreenRect r = size;
    r.left = std::min(std::max(c.x - size.width / 2, s.left), s.right() - size.width);
    r.top = std::min(std::max(c.y - size.height / 2, s.top), s.bottom() - size.height);
    if (r.left < s.left) r.left = s.left;
    if (r.top < s.top) r.top = s.top;
    return r;
}

std::optional<ScreenRect> MonitorAt(ScreenPoint c, const std::vector<ScreenRect>& monitors) {
    for (const ScreenRect& m : monitors) {
        if (c.x >= m.left && c.x < m.right() && c.y >= m.top && c.y < m.bottom()) return m;
    }
    return std::nullopt;
}

std::optional<ScreenRect> PlaceOnCursorMonitor(const ScreenRect& saved, ScreenPoint cursor,
                                               const std::vector<ScreenRect>& monitors) {
    std::optional<ScreenRect> target = MonitorAt(cursor, monitors);
    std::optional<ScreenRect> home = NearestMonitor(saved, monitors);
    if (!target || !home || *target == *home) return std::nullopt;
    ScreenRect moved = saved;
    moved.left = saved.left - home->left + target->left;
    moved.top = saved.top - home->top + target->top;
    if (std::optional<ScreenRect> inside = KeepOnScreen(moved, *target)) moved = *inside;
    return moved;
}

}  // namespace tovo::webhost
