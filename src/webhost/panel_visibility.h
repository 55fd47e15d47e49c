#pragma once
// The rules of the launcher panel's visibility: what a toggle request does, how the panel slides
// to and from a screen edge, when the edge strip or a screen corner brings it back, when the
// pointer leaving or a run hides it, where it opens when it follows the mouse or comes to the
// monitor of the cursor. Plain decisions over rectangles and switches; the panel window carries
// them out.
#include <optional>
#include <string_view>
#include <vector>

#include "webhost/panel_geometry.h"

namespace tovo::webhost {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

inline constexpr int kSlideStep = 50;        // pixels per step of a slide
inline constexpr int kSlidePauseMs = 3;      // pause after each step
inline constexpr int kEdgeStrip = 4;         // pixels left on screen by a slide out
inline constexpr int kHiddenEdgeSlack = 5;   // how far inside the edge a hidden panel may reach
inline constexpr int kPollIntervalMs = 100;  // edge and corner polls

enum class ScreenEdge { None, Top, Bottom, Left, Right };

/// What a toggle request does.
enum class ToggleAction {
    Nothing,   ///< dropped: a slide runs, or a full-screen window keeps the trigger quiet
    SlideIn,   ///< edge docking: slide the hidden panel in from its edge
    SlideOut,  ///< edge docking: slide the visible panel out to its edge (hide it when not docked)
    BringToFront,  ///< the visible panel is covered: raise it instead of hiding it
    Show,
    Hide,
    Raise,  ///< already visible and only showing was asked: bring it up again
};

struct ToggleFacts {
    bool visible = false;
    bool showOnly = false;
    bool edgeHide = false;     ///< as in effect (off while corner docking is on)
    bool followMouse = false;  ///< winFollowMouse
    bool keepOnTop = true;     ///< winTop
    bool covered = false;      ///< another window covers the visible panel
    bool sliding = false;      ///< a slide runs
    bool quiet = false;        ///< the trigger is muted: full screen (or do not disturb) in front
};

/// The toggle decision. Requests during a slide and muted triggers do nothing.
ToggleAction DecideToggle(const ToggleFacts& facts);

/// True when the full-screen rule answers "active": the do-not-disturb flag is on, or the window
/// in front fills its monitor.
inline bool IsFullScreenActive(bool doNotDisturb, bool frontWindowFullScreen) {
    return doNotDisturb || frontWindowFullScreen;
}

/// What a run does to the panel.
enum class AfterRunAction { Nothing, Toggle, Hide };

/// The rule after a run request with its run-mode text ("null", "admin|noHide", ...): a visible
/// panel hides (sliding out through a toggle when edge docking is on) unless the mode says
/// "noHide" in any case of letters, or hiding after a run is off.
AfterRunAction DecideHideAfterRun(std::string_view mode, bool visible, bool edgeHide,
                                  bool hidePanelRun);

/// The edge a visible panel slides out to: it touches or crosses that edge of `screen`; checked
/// top, bottom, left, right. None when it lies inside.
ScreenEdge DockedEdge(const ScreenRect& panel, const ScreenRect& screen);

/// The edge a hidden panel waits at: no more than 5 pixels of it inside the screen; checked left,
/// top, right, bottom. None when it is elsewhere.
ScreenEdge HiddenEdge(const ScreenRect& panel, const ScreenRect& screen);

/// The positions a slide passes through, one per step (the last is where it stops): the panel's
/// top-left corner at each step.
std::vector<ScreenPoint> SlideOutPath(const ScreenRect& panel, const ScreenRect& screen,
                                      ScreenEdge edge);
std::vector<ScreenPoint> SlideInPath(const ScreenRect& panel, const ScreenRect& screen,
                                     ScreenEdge edge);

/// The edge poll: the cursor lies on the panel's rectangle (edges included) and the panel is not
/// strictly inside the screen, so it sits on an edge.
bool EdgeStripHit(ScreenPoint cursor, const ScreenRect& panel, const ScreenRect& screen);

/// The corner poll: the cursor is pushed into a corner of `monitor` and the panel is snapped to
/// that same corner (top-left, top-right, bottom-left, bottom-right, in that order).
bool CornerHit(ScreenPoint cursor, const ScreenRect& panel, const ScreenRect& monitor);

/// What the pointer leaving the panel does.
enum class LeaveAction { Nothing, SlideOut, Hide };

struct LeaveFacts {
    ScreenRect panel;
    ScreenRect screen;   ///< the primary screen
    ScreenRect monitor;  ///< the monitor nearest to the panel
    bool edgeHide = false;
    bool cornerShow = false;
    bool hideOnMouseOut = false;
    bool sliding = false;
};

LeaveAction DecideMouseLeave(const LeaveFacts& facts);

/// Where a panel of `size` opens centred on the cursor, kept inside `screen` (its top-left wins
/// when the panel is larger).
ScreenRect FollowMousePlace(ScreenPoint cursor, const ScreenRect& size, const ScreenRect& screen);

/// Where the saved panel opens when the cursor is on another monitor than the saved place: at the
/// same place relative to the cursor's monitor, kept inside it. Nothing when it stays where it is
/// (same monitor, or the cursor is on no monitor).
std::optional<ScreenRect> PlaceOnCursorMonitor(const ScreenRect& saved, ScreenPoint cursor,
                                               const std::vector<ScreenRect>& monitors);

/// The monitor that holds `point`, else nothing.
std::optional<ScreenRect> MonitorAt(ScreenPoint point, const std::vector<ScreenRect>& monitors);

}  // namespace tovo::webhost
