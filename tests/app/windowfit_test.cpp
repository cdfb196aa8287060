// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowfit.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using windowfit::ScreenArea;

// Checks the window placement arithmetic of windowfit with plain numbers, so no window or display
// is opened. Tables of cases go through functions that take all they need as arguments: sizing and
// placing a framed window, filling a whole screen, stepping and validating the zoom, and restoring
// a stored position. The tests share only the constants here, and the order they run in does not
// matter. Both sizes are content at scale 1, without the window's decorations.
const QSize compact(680, 362);
const QSize full(1080, 880);
// A menu bar of 25 and a title bar of 24 above the content.
const QSize menuAndTitle(0, 49);

// One call of fit and its result. The corner is that of the whole frame, while content is the
// unscaled inside. The extras are added after scaling, so a zoom of 2 turns 680 × 362 into 1360 ×
// 724 and the frame into 1360 × 773, not 1360 × 822.
struct FitCase {
    const char* name;
    QPoint topLeft;
    QSize content;
    QSize extras;
    double zoom;
    QRect available;
    double scale;
    QPoint fitted;
};

// The expected scale is the smallest of the wanted zoom and the two ratios of free space to
// content, with the extras taken off the available area first. Position comes second, and each
// axis moves on its own only as far as the frame sticks out. At zoom 2 from 1500,100 the frame
// ends at 2860, so x drops to 560, while y stays at 100 because 100 + 773 is still within 1080.
TEST(WindowFit, KeepsTheCornerMovesJustEnoughOrShrinks)
{
    const QRect hd(0, 0, 1920, 1080);
    const std::vector<FitCase> cases = {
        {.name = "compact fits where it is",
         .topLeft = {100, 100},
         .content = compact,
         .extras = menuAndTitle,
         .zoom = 1,
         .available = hd,
         .scale = 1,
         .fitted = {100, 100}},
        // Centred compact: frame 680 × 411 at 620,334; the full frame is 929
        // high, so its top goes to 1080 − 929.
        {.name = "full from the centred compact window moves up",
         .topLeft = {620, 334},
         .content = full,
         .extras = menuAndTitle,
         .zoom = 1,
         .available = hd,
         .scale = 1,
         .fitted = {620, 151}},
        {.name = "zoom 2 at the right edge moves left",
         .topLeft = {1500, 100},
         .content = compact,
         .extras = menuAndTitle,
         .zoom = 2,
         .available = hd,
         .scale = 2,
         .fitted = {1920 - 1360, 100}},
        // 1920 / 680 is less than (1080 − 49) / 362.
        {.name = "zoom 3 lowered to the screen's width",
         .topLeft = {0, 0},
         .content = compact,
         .extras = menuAndTitle,
         .zoom = 3,
         .available = hd,
         .scale = 1920.0 / 680,
         .fitted = {0, 0}},
        // A panel of 30 leaves 770: (770 − 49) / 880; frame 887 × 770.
        {.name = "full on 1280 × 800 shrinks to the height",
         .topLeft = {500, 300},
         .content = full,
         .extras = {2, 49},
         .zoom = 1,
         .available = {0, 0, 1280, 770},
         .scale = 721.0 / 880,
         .fitted = {1280 - 887, 0}},
        {.name = "full on 1024 × 768 shrinks",
         .topLeft = {0, 0},
         .content = full,
         .extras = menuAndTitle,
         .zoom = 1,
         .available = {0, 0, 1024, 768},
         .scale = 719.0 / 880,
         .fitted = {0, 0}},
        {.name = "above the area comes down",
         .topLeft = {50, -30},
         .content = compact,
         .extras = menuAndTitle,
         .zoom = 1,
         .available = hd,
         .scale = 1,
         .fitted = {50, 0}},
        {.name = "onto a second screen on the right",
         .topLeft = {100, 100},
         .content = compact,
         .extras = menuAndTitle,
         .zoom = 1,
         .available = {1920, 0, 1024, 768},
         .scale = 1,
         .fitted = {1920, 100}},
    };
    for (const auto& c : cases) {
        const windowfit::Fit fit =
            windowfit::fit(c.topLeft, c.content, c.extras, c.zoom, c.available);
        // The scales are quotients such as 721 / 880, which have no exact binary form, hence the
        // tolerance. The corner is in whole pixels and must match exactly.
        EXPECT_NEAR(fit.scale, c.scale, 1e-9) << c.name;
        EXPECT_EQ(fit.topLeft, c.fitted) << c.name;
        // Rebuilds the frame from the returned scale the way a caller would, so rounding in
        // scaled() is checked together with the corner. For full at 721 / 880 the width 884.9
        // becomes 885, plus 2 is 887, and from x = 393 the frame ends exactly at 1280. One pixel
        // more would fail the containment check.
        const QRect frame(fit.topLeft, windowfit::scaled(c.content, fit.scale) + c.extras);
        EXPECT_TRUE(c.available.contains(frame)) << c.name;
    }
}

struct FillCase {
    const char* name;
    QSize content;
    QSize screen;
    double scale;
};

// No extras are passed here, as the content has the whole screen to itself. The smaller of the two
// ratios wins, so one direction is filled and the other keeps a margin: for compact on 1920 ×
// 1080, 1920 / 680 is 2.82 and 1080 / 362 is 2.98, so the width decides. For full on 1280 × 800
// the result is below 1, so filling can also mean shrinking.
TEST(WindowFit, FullScreenFillsOneDirection)
{
    const std::vector<FillCase> cases = {
        {.name = "compact on 1920 × 1080",
         .content = compact,
         .screen = {1920, 1080},
         .scale = 1920.0 / 680},
        {.name = "full on 1920 × 1080",
         .content = full,
         .screen = {1920, 1080},
         .scale = 1080.0 / 880},
        {.name = "compact on 1280 × 800",
         .content = compact,
         .screen = {1280, 800},
         .scale = 1280.0 / 680},
        {.name = "full on 1280 × 800",
         .content = full,
         .screen = {1280, 800},
         .scale = 800.0 / 880},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(windowfit::fillScale(c.content, c.screen), c.scale, 1e-9) << c.name;
    // About 2.8 for the compact layout on a common projector.
    EXPECT_NEAR(windowfit::fillScale(compact, {1920, 1080}), 2.82, 0.01);
}

// The result is computed while the table is built, not in the loop, which lets one table cover
// three functions with different arguments.
struct ZoomCase {
    const char* name;
    double result;
    double expected;
};

TEST(WindowFit, ZoomStepsStopAtTheEndsAndAtTheScreen)
{
    // NaN compares false with everything, so a check that only rejects values below or above a
    // range would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ZoomCase> cases = {
        {.name = "in from 1", .result = windowfit::zoomIn(1, 10), .expected = 1.25},
        {.name = "in from 2", .result = windowfit::zoomIn(2, 10), .expected = 2.5},
        {.name = "in at the top", .result = windowfit::zoomIn(3, 10), .expected = 3},
        {.name = "in when the next is too large",
         .result = windowfit::zoomIn(2, 2.4),
         .expected = 2},
        {.name = "in to exactly the limit",
         .result = windowfit::zoomIn(1.25, 1.5),
         .expected = 1.5},
        {.name = "out from 2.5", .result = windowfit::zoomOut(2.5), .expected = 2},
        {.name = "out at the bottom", .result = windowfit::zoomOut(1), .expected = 1},
        {.name = "stored step", .result = windowfit::validZoom(1.5), .expected = 1.5},
        {.name = "stored step read back from text",
         .result = windowfit::validZoom(1.2500000001),
         .expected = 1.25},
        {.name = "stored value between steps", .result = windowfit::validZoom(1.7), .expected = 1},
        {.name = "stored value above the steps", .result = windowfit::validZoom(4), .expected = 1},
        {.name = "stored negative", .result = windowfit::validZoom(-2), .expected = 1},
        {.name = "stored not a number", .result = windowfit::validZoom(nan), .expected = 1},
    };
    // Exact comparison is intended: a value read back as 1.2500000001 must come out as the step
    // itself. The steps expected here, such as 1.25 and 2.5, are exact in binary.
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

// The stored corner and the expected one are both optional. No value in restored means the stored
// place must not be used, and it differs from a place at 0,0.
struct RestoreCase {
    const char* name;
    std::optional<QPoint> stored;
    QString storedScreen;
    QString wanted;
    std::optional<QPoint> restored;
};

// A place is restored only if its stored screen is still present, that screen is not at odds with
// the one asked for, and the whole frame lies inside it. At x = 1500 the frame would end at 2180,
// past the edge at 1920, so it is refused rather than moved. The place 2000,50 lies wholly on
// HDMI-1, yet is refused when stored for DP-1: the name decides which area is tested.
TEST(WindowFit, StoredPlaceComesBackOnlyWholeOnItsScreen)
{
    // The two areas touch at x = 1920, so a frame across that line is on the desktop but whole on
    // neither screen.
    const QList<ScreenArea> screens = {{"DP-1", {0, 0, 1920, 1050}},
                                       {"HDMI-1", {1920, 0, 1280, 800}}};
    const QSize frame(680, 411);
    const std::vector<RestoreCase> cases = {
        {.name = "inside its screen",
         .stored = QPoint(100, 200),
         .storedScreen = "DP-1",
         .wanted = "",
         .restored = QPoint(100, 200)},
        {.name = "on the second screen",
         .stored = QPoint(2000, 50),
         .storedScreen = "HDMI-1",
         .wanted = "",
         .restored = QPoint(2000, 50)},
        {.name = "nothing stored",
         .stored = std::nullopt,
         .storedScreen = "",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "no screen stored",
         .stored = QPoint(100, 200),
         .storedScreen = "",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "screen gone",
         .stored = QPoint(100, 200),
         .storedScreen = "VGA-1",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "far off every screen",
         .stored = QPoint(5000, 5000),
         .storedScreen = "DP-1",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "partly off its screen",
         .stored = QPoint(1500, 200),
         .storedScreen = "DP-1",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "on the other screen than its own",
         .stored = QPoint(2000, 50),
         .storedScreen = "DP-1",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "another screen asked for",
         .stored = QPoint(100, 200),
         .storedScreen = "DP-1",
         .wanted = "HDMI-1",
         .restored = std::nullopt},
        {.name = "its own screen asked for",
         .stored = QPoint(100, 200),
         .storedScreen = "DP-1",
         .wanted = "DP-1",
         .restored = QPoint(100, 200)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowfit::restoredTopLeft(c.stored, c.storedScreen, frame, screens, c.wanted),
                  c.restored)
            << c.name;
}

}  // namespace

namespace {

// A settings file may hold any int; near the limits the frame's far edge
// lies beyond int, and must still count as off the screen, not wrap round.
TEST(WindowFit, StoredPlaceAtTheLimitsOfIntStaysOffTheScreen)
{
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    // LEFT has a negative origin, so a negative x alone is no reason to refuse a place. FAR ends
    // at INT_MAX in both directions, which puts the limit of int right at a screen edge. There a
    // frame at most − 679 ends at INT_MAX + 1; wrapped round in int that would be a large negative
    // number, seem to lie before the edge and be accepted.
    const QList<ScreenArea> screens = {{"DP-1", {0, 0, 1920, 1050}},
                                       {"LEFT", {-1280, 0, 1280, 800}},
                                       {"FAR", {most - 2000, most - 1000, 2000, 1000}}};
    const QSize frame(680, 411);
    const std::vector<RestoreCase> cases = {
        {.name = "x at INT_MAX",
         .stored = QPoint(most, 0),
         .storedScreen = "DP-1",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "y at INT_MAX",
         .stored = QPoint(0, most),
         .storedScreen = "DP-1",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "both at INT_MAX",
         .stored = QPoint(most, most),
         .storedScreen = "FAR",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "x at INT_MIN",
         .stored = QPoint(least, 0),
         .storedScreen = "LEFT",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "both at INT_MIN",
         .stored = QPoint(least, least),
         .storedScreen = "DP-1",
         .wanted = "",
         .restored = std::nullopt},
        {.name = "left screen's own corner",
         .stored = QPoint(-1280, 0),
         .storedScreen = "LEFT",
         .wanted = "",
         .restored = QPoint(-1280, 0)},
        // The far screen's right edge is INT_MAX itself: 680 + 411 fit exactly.
        {.name = "ending on INT_MAX",
         .stored = QPoint(most - 680, most - 411),
         .storedScreen = "FAR",
         .wanted = "",
         .restored = QPoint(most - 680, most - 411)},
        {.name = "one past INT_MAX",
         .stored = QPoint(most - 679, most - 411),
         .storedScreen = "FAR",
         .wanted = "",
         .restored = std::nullopt},
    };
    // An empty optional equals only another empty one, so a place restored by mistake fails
    // whatever its coordinates are.
    for (const auto& c : cases)
        EXPECT_EQ(windowfit::restoredTopLeft(c.stored, c.storedScreen, frame, screens, c.wanted),
                  c.restored)
            << c.name;
}

}  // namespace
