#pragma once
// Where the launcher panel goes: its rectangle at creation (saved geometry, defaults centred on the
// screen, the first start on a high-DPI screen) and the move that keeps it on its monitor.
#include <optional>
#include <string>
#include <vector>

namespace tovo::webhost {

/// A rectangle in screen pixels.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const ScreenRect&) const = default;
};

/// What the creation of the panel knows: the raw cfg.ini texts of the geometry keys (nothing when
/// the key is absent), the screen and its DPI.
struct PanelGeometryInput {
    std::optional<std::string> top;
    std::optional<std::string> left;
    std::optional<std::string> height;
    std::optional<std::string> width;
    int dpi = 96;
    int screenWidth = 0;
    int screenHeight = 0;
    /// The engine already zooms the page by dpi / 96: the window grows, no zoom level is stored.
    bool engineZoomsByDpi = false;
};

/// The panel's rectangle, and the zoom level to store when a first start on a high-DPI screen
/// scaled it (nothing otherwise).
struct PanelGeometry {
    ScreenRect rect;
    std::optional<int> zoomLevelToStore;
};

inline constexpr int kPanelDefaultWidth = 590;
inline constexpr int kPanelDefaultHeight = 540;

/// `value` × `numerator` / `denominator`, rounded half away from zero; -1 when `denominator` is 0.
int MulDivRound(int value, int numerator, int denominator);

/// The panel's rectangle at creation. A width or height that does not read as a positive number
/// uses its default, so a damaged cfg.ini never gives an invisible panel.
PanelGeometry ComputePanelGeometry(const PanelGeometryInput& input);

/// The monitor nearest to `rect`: the one it overlaps most, else the one closest to it. Returns
/// nothing when `monitors` is empty.
std::optional<ScreenRect> NearestMonitor(const ScreenRect& rect,
                                         const std::vector<ScreenRect>& monitors);

/// The cfg.ini key that keeps the panel's place for one arrangement of monitors (their rectangles,
/// primary first): "layout" followed by 8 hexadecimal digits.
std::string LayoutGeometryKey(const std::vector<ScreenRect>& monitors);
/// "left,top,width,height", and back; nothing when the text is not four integers with a positive
/// width and height.
std::string FormatLayoutGeometry(const ScreenRect& rect);
std::optional<ScreenRect> ParseLayoutGeometry(const std::string& text);

/// Where the panel must move so that it lies on `monitor` (the full monitor area): the top-left
/// edges are pulled in first, then the right-bottom ones. Returns nothing when it already fits.
/// The size is never changed.
std::optional<ScreenRect> KeepOnScreen(const ScreenRect& panel, const ScreenRect& monitor);

}  // namespace tovo::webhost
