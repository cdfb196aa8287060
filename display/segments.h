// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class QPainter;

// The 20-segment bar of a running period, shared by the countdown panel and
// the strip: which segments are dark and how they are drawn, on the yellow.
namespace segments {

inline constexpr int count = 20;

// Segment i is dark once (i + 1) / 20 of the period has passed; 0 to 20.
int dark(double progress);
// Segment i of a bar `box` points large, `spacing` points apart; the bar's
// width is shared out so that the last segment ends at its right edge.
QRect rect(int i, QSize box, int spacing);
// Draws the segments of a bar `box` points large, the first `dark` of them
// in ink, the others in the ink's light tint; the painter paints in points,
// on the yellow.
void paint(QPainter& painter, QSize box, int spacing, int dark);

}  // namespace segments
