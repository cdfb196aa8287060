// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <QImage>

#include "countdownpanel.h"
#include "panelstest.h"
#include "theme.h"

using namespace panelstest;

namespace {

// Renders countdown states straight into a panel, without a window, and checks the last-minutes
// mark both as the panel's own flag and as a pixel near its top edge. The luminance and ratio
// helpers judge the theme's colours, while the pixel checks tie those colours to what is painted.
// Each render replaces the state before it, so the image of the unmarked panel has to be taken
// before the marked state goes in.
double luminance(QColor c)
{
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// Symmetric: the ratio of the lighter colour to the darker, in either order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21,
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage shot(CountdownPanel& panel)
{
    // No layout sizes a panel that is never shown, so it takes its hint before the grab.
    panel.resize(panel.sizeHint());
    return panel.grab().toImage();
}

ClockState pause(int remaining)
{
    ClockState s = state("0955", "Große Pause", 4, remaining, 0.5);
    s.label = "Bis zum Ende der Pause";
    return s;
}

}  // namespace

class CountdownMark : public testing::TestWithParam<bool> {};

// A frame of ink at the panel's edge in the last 5 minutes of a lesson, on the
// same yellow in both schemes; the text keeps its colours.
TEST_P(CountdownMark, LastFiveMinutesOfALesson)
{
    const bool dark = GetParam();
    CountdownPanel panel;
    panel.setLastMinutesMark(true);
    // 301 seconds is one above the limit of 5 * 60, and 300 below is the first marked value, so
    // the limit itself counts.
    panel.render(frame(state("0935", "2. Stunde", 2, 301, 0.9), berlinMarch10(9, 35), dark));
    EXPECT_FALSE(panel.lastMinutesMarked());
    const QImage before = shot(panel);
    panel.render(frame(state("0935", "2. Stunde", 2, 300, 0.9), berlinMarch10(9, 35, 1), dark));
    EXPECT_TRUE(panel.lastMinutesMarked());
    const QImage marked = shot(panel);
    // Half the width keeps clear of the corners; row 1 is the second from the top.
    const QPoint edge(marked.width() / 2, 1);
    EXPECT_TRUE(near(before.pixelColor(edge), theme::yellow()));
    EXPECT_TRUE(near(marked.pixelColor(edge), theme::countdownMark()));
    EXPECT_GE(contrast(theme::countdownMark(), theme::yellow()), 3.0);
    EXPECT_GE(contrast(theme::ink(), theme::yellow()), 4.5);
    // Steady: the next second paints the same edge.
    panel.render(frame(state("0935", "2. Stunde", 2, 299, 0.9), berlinMarch10(9, 35, 2), dark));
    EXPECT_TRUE(near(shot(panel).pixelColor(edge), theme::countdownMark()));
}

TEST_P(CountdownMark, NoneInABreakNorWhenOff)
{
    const bool dark = GetParam();
    CountdownPanel marking;
    marking.setLastMinutesMark(true);
    // 120 seconds would be marked in a lesson, so only the break can keep the frame away.
    marking.render(frame(pause(120), berlinMarch10(9, 58), dark));
    EXPECT_FALSE(marking.lastMinutesMarked());

    // The setter is not called here, which also pins the default to off.
    CountdownPanel off;
    off.render(frame(state("0935", "2. Stunde", 2, 120, 0.9), berlinMarch10(9, 38), dark));
    EXPECT_FALSE(off.lastMinutesMarked());
    // C++17 evaluates shot(off) before the arguments, so width() is already that of the resized
    // panel.
    EXPECT_TRUE(near(shot(off).pixelColor(off.width() / 2, 1), theme::yellow()));
}

INSTANTIATE_TEST_SUITE_P(Schemes, CountdownMark, testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });
