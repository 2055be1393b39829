// Where the main window may stand, without a toolkit: a place and size kept
// from an earlier run is moved and shrunk onto a screen that exists now, so
// that a window never comes back partly off-screen (a monitor unplugged, a
// smaller resolution).
#pragma once

#include <vector>

namespace tolvane::client {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// `window` placed wholly on one of `screens` (their work areas): the screen
// it overlaps most, or, when it overlaps none, the one nearest to its
// centre. The window is shrunk to the screen where it is larger, then moved
// the least distance that puts it inside. Screens of no size are passed
// over; with no screen left the window is kept as it is.
ScreenRect clampToScreens(const ScreenRect& window, const std::vector<ScreenRect>& screens);

}  // namespace tolvane::client
