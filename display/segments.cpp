// SPDX-License-Identifier: GPL-3.0-or-later
#include "segments.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "theme.h"

namespace segments {

// Counting by comparison keeps the result within 0 to 20 for any input: 0.5 gives 10, values above
// 1 give 20, and NaN fails each comparison and gives 0.
int dark(double progress)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (progress >= (i + 1) / double(count)) n = i + 1;
    return n;
}

QRect rect(int i, QSize box, int spacing)
{
    // One spacing is added because the gap after the last segment falls outside the box. At width
    // 198 and spacing 2 the span is 200: segment 0 covers 0 to 8, segment 19 covers 190 to 198.
    // Where 20 does not divide the span, the integer division spreads the remainder, so widths may
    // differ by one.
    const int span = box.width() + spacing;
    const int left = i * span / count;
    const int right = (i + 1) * span / count - spacing;
    return QRect(left, 0, std::max(0, right - left), box.height());
}

void paint(QPainter& painter, QSize box, int spacing, int dark)
{
    for (int i = 0; i < count; ++i)
        painter.fillRect(rect(i, box, spacing), i < dark ? theme::ink() : theme::segmentAhead());
}

}  // namespace segments

SegmentBar::SegmentBar(RepaintLog* log, QWidget* parent, int spacing, Ahead ahead)
    : PanelPart(log, parent), spacing_(spacing), ahead_(ahead)
{
    // Qt then no longer clears the background, so paintEvent() has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SegmentBar::setProgress(double progress)
{
    const int dark = segments::dark(progress);
    if (dark != dark_) {
        // Works in both directions: from 5 to 7 or back, segments 5 and 6 are repainted.
        const int from = std::min(dark, dark_);
        const int to = std::max(dark, dark_);
        dark_ = dark;
        requestUpdate(segmentRect(from).united(segmentRect(to - 1)));
    }
    // Outside the condition, as the percentage also moves between two segments. It is cut, not
    // rounded: 0.999 reads 99.
    setPercent(std::isfinite(progress) ? static_cast<long long>(std::trunc(progress * 100)) : 0);
}

void SegmentBar::setSpacing(int points)
{
    if (points == spacing_) return;
    spacing_ = points;
    requestUpdate();
}

QRect SegmentBar::segmentRect(int i) const
{
    return segments::rect(i, box().size(), spacing_);
}

void SegmentBar::setPercent(long long percent)
{
    // percent_ starts at -1, so the first call sets the name even at 0.
    if (percent == percent_) return;
    percent_ = percent;
    setProperty("percent", percent);
    setAccessibleName(QString::asprintf("%lld", percent) + QStringLiteral(" Prozent vergangen"));
}

void SegmentBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills rect() in the widget's own coordinates, hence before toPoints().
    painter.fillRect(rect(), theme::yellow());
    toPoints(painter);
    if (ahead_ == Ahead::Tinted) {
        segments::paint(painter, box().size(), spacing_, dark_);
        return;
    }
    // A frame of whole pixels inside each segment ahead.
    const int pen = std::max(2, box().height() / 6);
    for (int i = 0; i < segments::count; ++i) {
        const QRect segment = segmentRect(i);
        painter.fillRect(segment, theme::ink());
        if (i >= dark_) painter.fillRect(segment.adjusted(pen, pen, -pen, -pen), theme::yellow());
    }
}
