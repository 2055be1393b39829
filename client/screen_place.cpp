/*
 * Chooses a screen for a saved window rectangle and fits the window onto it. Screens of no size
 * are dropped first. The screen sharing the most area with the window is chosen; when none
 * overlaps, the one nearest the window's centre is used. Clamping then shrinks the window to that
 * screen and moves it inside.
 */
#include "screen_place.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tolvane::client {

namespace {

std::int64_t overlap(const ScreenRect& a, const ScreenRect& b) {
    // The edges are summed in 64 bits so x + width cannot overflow an int. Example: a at 0 with
    // width 100 and b at 60 with width 100 share a width of 40.
    const std::int64_t w =
        std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width) - std::max(a.x, b.x);
    const std::int64_t h =
        std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to the nearest point of a rectangle.
std::int64_t distance2(std::int64_t px, std::int64_t py, const ScreenRect& r) {
    // On each axis the distance is zero when the point lies within the rectangle's span, and
    // otherwise the gap to the nearer edge.
    const std::int64_t dx = px < r.x ? r.x - px : (px > std::int64_t{r.x} + r.width ? px - r.x - r.width : 0);
    const std::int64_t dy = py < r.y ? r.y - py : (py > std::int64_t{r.y} + r.height ? py - r.y - r.height : 0);
    return dx * dx + dy * dy;
}

}  // namespace

ScreenRect clampToScreens(const ScreenRect& window, const std::vector<ScreenRect>& all) {
    // A screen of no size (as a display may report while it is switched
    // off) holds no window.
    std::vector<ScreenRect> screens;
    for (const ScreenRect& s : all)
        if (s.width > 0 && s.height > 0) screens.push_back(s);
    const ScreenRect* best = nullptr;
    std::int64_t bestOverlap = 0;
    for (const ScreenRect& s : screens)
        if (const std::int64_t o = overlap(window, s); o > bestOverlap) {
            best = &s;
            bestOverlap = o;
        }
    if (best == nullptr) {
        const std::int64_t cx = std::int64_t{window.x} + window.width / 2;
        const std::int64_t cy = std::int64_t{window.y} + window.height / 2;
        std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
        for (const ScreenRect& s : screens)
            if (const std::int64_t d = distance2(cx, cy, s); d < nearest) {
                best = &s;
                nearest = d;
            }
    }
    if (best == nullptr) return window;
    ScreenRect placed = window;
    // The width shrinks first, so the position range below is never empty. Example: a window at x
    // 1900 with width 400, on a screen from 0 with width 1920, moves to x 1520.
    placed.width = std::clamp(window.width, 0, best->width);
    placed.height = std::clamp(window.height, 0, best->height);
    placed.x = std::clamp(window.x, best->x, best->x + best->width - placed.width);
    placed.y = std::clamp(window.y, best->y, best->y + best->height - placed.height);
    return placed;
}

}  // namespace tolvane::client
