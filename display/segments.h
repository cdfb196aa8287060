// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

#include "panelpart.h"

class QPainter;

// The 20-segment bar of a running period, shared by the countdown panel, the
// strip and the projector: which segments are dark and how they are drawn,
// on the yellow.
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

// The bar as a part of a panel. It lies wholly on the yellow and paints that
// itself, so that a new dark segment repaints the changed segments alone;
// its accessible name says the whole percent passed.
class SegmentBar : public PanelPart {
public:
    // The segments still ahead: in the ink's light tint, or as ink frames,
    // which keep well above 3:1 on the yellow from the back of the room.
    enum class Ahead { Tinted, Framed };

    SegmentBar(RepaintLog* log, QWidget* parent, int spacing, Ahead ahead = Ahead::Tinted);

    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }

    // The share of the period passed, 0 to 1.
    void setProgress(double progress);
    int darkSegments() const { return dark_; }
    // Points between two segments; a change repaints the bar.
    void setSpacing(int points);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect segmentRect(int i) const;
    void setPercent(long long percent);

    int spacing_;
    Ahead ahead_;
    int dark_ = 0;
    long long percent_ = -1;
};
