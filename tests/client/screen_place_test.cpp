/*
 * Checks clampToScreens, which takes a window's kept place and a list of screen rectangles and
 * returns a place lying on one screen. The place is moved inside that screen's edges and shrunk to
 * its size. The screen is the one the window overlaps most, or else the nearest. A place is left
 * as it was when no screen has a positive size.
 */
#include "screen_place.h"

#include <gtest/gtest.h>

namespace tolvane::testing {
namespace {

using tolvane::client::clampToScreens;
using tolvane::client::ScreenRect;

TEST(ScreenPlaceTest, AKeptPlaceIsMovedAndShrunkOntoAScreen) {
    // A 1280x800 laptop screen with a panel at the top, and a 1920x1080
    // monitor to its right.
    const ScreenRect laptop{0, 30, 1280, 770};
    // The two screens touch at x = 1280, so a window across both is judged by how much of it lies
    // on each.
    const ScreenRect monitor{1280, 0, 1920, 1080};
    struct Case {
        const char* what;
        ScreenRect window;
        std::vector<ScreenRect> screens;
        ScreenRect placed;
    };
    const Case cases[] = {
        {"inside: kept", {100, 100, 853, 600}, {laptop}, {100, 100, 853, 600}},
        {"off the right edge", {900, 100, 853, 600}, {laptop}, {427, 100, 853, 600}},
        {"above the panel", {100, 0, 853, 600}, {laptop}, {100, 30, 853, 600}},
        {"off the left and bottom", {-300, 500, 853, 600}, {laptop}, {0, 200, 853, 600}},
        {"taller than the screen", {10, 40, 853, 1000}, {laptop}, {10, 30, 853, 770}},
        {"larger both ways", {-50, -50, 4000, 3000}, {laptop}, {0, 30, 1280, 770}},
        // Across two screens: onto the one it overlaps most.
        {"mostly on the monitor", {1000, 100, 853, 600}, {laptop, monitor}, {1280, 100, 853, 600}},
        {"mostly on the laptop", {800, 100, 853, 600}, {laptop, monitor}, {427, 100, 853, 600}},
        // The monitor was unplugged: the place on it comes to the laptop.
        {"on a screen gone", {2000, 300, 853, 600}, {laptop}, {427, 200, 853, 600}},
        {"nearest of two", {-2000, 200, 853, 600}, {monitor, laptop}, {0, 200, 853, 600}},
        {"far below the monitor", {2500, 5000, 853, 600}, {laptop, monitor}, {2347, 480, 853, 600}},
        {"no screen known", {-9000, -9000, 853, 600}, {}, {-9000, -9000, 853, 600}},
        {"a screen of no size", {100, 100, 853, 600}, {{0, 0, 0, 0}, {0, 0, -5, 800}, laptop}, {100, 100, 853, 600}},
        {"only screens of no size", {5, 5, 853, 600}, {{0, 0, 0, 768}}, {5, 5, 853, 600}},
    };
    for (const Case& c : cases) {
        // Worked cases: 900 + 853 passes the laptop's right edge at 1280, so x becomes 1280 - 853
        // = 427. At x = 1000 the window covers 280 px of the laptop and 573 of the monitor, so it
        // goes to the monitor's x = 1280. Far below the monitor, y becomes 1080 - 600 = 480 and x
        // becomes 3200 - 853 = 2347.
        const ScreenRect placed = clampToScreens(c.window, c.screens);
        EXPECT_EQ(placed, c.placed) << c.what << ": " << placed.x << "," << placed.y << " " << placed.width << "x"
                                    << placed.height;
    }
}

}  // namespace
}  // namespace tolvane::testing
