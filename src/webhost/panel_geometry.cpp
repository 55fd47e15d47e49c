#include "webhost/panel_geometry.h"

#include "shell/config.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tovo::webhost {

int MulDivRound(int value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(value) * numerator;
    int64_t d = denominator;
    bool negative = (product < 0) != (d < 0);
    int64_t a = product < 0 ? -product : product;
    int64_t b = d < 0 ? -d : d;
    int64_t q = (a + b / 2) / b;
    int64_t r = negative ? -q : q;
    if (r > INT_MAX || r < INT_MIN) return -1;
    return static_cast<int>(r);
}

namespace {

// Integer part of (screen / 2 - size / 2), computed exactly in halves.
int CentreOffset(int screen, int size) {
    int64_t twice = static_cast<int64_t>(screen) - size;  // 2 × the offset
    return static_cast<int>(twice / 2);                   // truncates toward zero
}

int PositiveOr(const std::optional<std::string>& text, int fallback) {
    if (!text) return fallback;
    int v = shell::ConfigInt(*text);
    return v > 0 ? v : fallback;
}

}  // namespace

PanelGeometry ComputePanelGeometry(const PanelGeometryInput& in) {
    PanelGeometry out;
    ScreenRect& r = out.rect;
    r.height = PositiveOr(in.height, kPanelDefaultHeight);
    r.width = PositiveOr(in.width, kPanelDefaultWidth);
    r.top = in.top ? shell::ConfigInt(*in.top) : CentreOffset(in.screenHeight, r.height);
    r.left = in.left ? shell::ConfigInt(*in.left) : CentreOffset(in.screenWidth, r.width);

    if (in.dpi > 96 && !in.height) {
        if (!in.engineZoomsByDpi) out.zoomLevelToStore = MulDivRound(in.dpi, 100, 96);
        r.width = MulDivRound(r.width, in.dpi, 96);
        r.height = MulDivRound(r.height, in.dpi, 96);
        r.left = CentreOffset(in.screenWidth, r.width);
        r.top = CentreOffset(in.screenHeight, r.height);
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
    }
    return out;
}

std::string LayoutGeometryKey(const std::vector<ScreenRect>& monitors) {
    // FNV-1a over the rectangles: the same arrangement gives the same key on every start.
    uint32_t h = 2166136261u;
    auto mix = [&h](int v) {
        for (int i = 0; i < 4; ++i) {
            h ^= static_cast<uint32_t>(v >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    };
    for (const ScreenRect& m : monitors) {
        mix(m.left);
        mix(m.top);
        mix(m.width);
        mix(m.height);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string key = "layout";
    for (int shift = 28; shift >= 0; shift -= 4) key += kHex[(h >> shift) & 0xFu];
    return key;
}

std::string FormatLayoutGeometry(const ScreenRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width) +
           "," + std::to_string(r.height);
}

std::optional<ScreenRect> ParseLayoutGeometry(const std::string& text) {
    int values[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = text.find(',', at);
        if ((i < 3) != (end != std::string::npos)) return std::nullopt;
        std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.empty() || part.size() > 10) return std::nullopt;
        size_t digits = part[0] == '-' ? 1 : 0;
        if (digits == part.size()) return std::nullopt;
        for (size_t j = digits; j < part.size(); ++j)
            if (part[j] < '0' || part[j] > '9') return std::nullopt;
        long long v = std::stoll(part);
        if (v > INT_MAX || v < INT_MIN) return std::nullopt;
        values[i] = static_cast<int>(v);
        at = end == std::string::npos ? end : end + 1;
    }
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return ScreenRect{values[0], values[1], values[2], values[3]};
}

std::optional<ScreenRect> NearestMonitor(const ScreenRect& rect,
                                         const std::vector<ScreenRect>& monitors) {
    if (monitors.empty()) return std::nullopt;
    const ScreenRect* best = nullptr;
    int64_t bestArea = 0;
    for (const ScreenRect& m : monitors) {
        int64_t w =
            static_cast<int64_t>(std::min(rect.right(), m.right())) - std::max(rect.left, m.left);
        int64_t h =
            static_cast<int64_t>(std::min(rect.bottom(), m.bottom())) - std::max(rect.top, m.top);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = &m;
        }
    }
    if (best) return *best;
    int64_t bestDistance = -1;
    for (const ScreenRect& m : monitors) {
        int64_t dx = 0, dy = 0;
        if (rect.right() <= m.left)
            dx = static_cast<int64_t>(m.left) - rect.right();
        else if (rect.left >= m.right())
            dx = static_cast<int64_t>(rect.left) - m.right();
        if (rect.bottom() <= m.top)
            dy = static_cast<int64_t>(m.top) - rect.bottom();
        else if (rect.top >= m.bottom())
            dy = static_cast<int64_t>(rect.top) - m.bottom();
        int64_t d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = &m;
        }
    }
    return *best;
}

std::optional<ScreenRect> KeepOnScreen(const ScreenRect& panel, const ScreenRect& monitor) {
    ScreenRect moved = panel;
    if (moved.top < monitor.top) moved.top = monitor.top;
    if (moved.left < monitor.left) moved.left = monitor.left;
    // The far edges keep the original right and bottom, measured from the edges as pulled in above.
    if (panel.right() > monitor.right())
        moved.left = monitor.right() - (panel.right() - moved.left);
    if (panel.bottom() > monitor.bottom())
        moved.top = monitor.bottom() - (panel.bottom() - moved.top);
    // A panel larger than its monitor keeps its top-left corner (and the page's title bar) on it.
    if (moved.left < monitor.left) moved.left = monitor.left;
    if (moved.top < monitor.top) moved.top = monitor.top;
    if (moved == panel) return std::nullopt;
    return moved;
}

}  // namespace tovo::webhost
