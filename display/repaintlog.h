// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <QRect>
#include <QRegion>

class QWidget;

// What a panel asked to repaint, in the panel's own coordinates. Tests read it
// to check that a tick which changes nothing visible costs no paint.
struct RepaintLog {
    int count = 0;   // update requests
    QRegion region;  // union of the requested rectangles

    // While holding, the parts ask Qt for nothing and only note here what
    // they would repaint; the panel's owner repaints it at once (ClockView's
    // tick: no further turn of the event loop).
    bool holding = false;
    std::vector<std::pair<QWidget*, QRect>> held;  // part, in its own coordinates
    void hold(QWidget* part, const QRect& rect)
    {
        for (auto& [widget, area] : held)
            if (widget == part) {
                area |= rect;
                return;
            }
        held.emplace_back(part, rect);
    }

    void add(const QRect& rect)
    {
        ++count;
        // The same few rectangles come back all the time (the colon twice a
        // second, the seconds every second): each is united once. The region
        // itself is no help here, as it keeps its area cut into bands.
        if (std::find(seen_.begin(), seen_.end(), rect) != seen_.end()) return;
        if (seen_.size() >= 64) seen_.clear();  // texts of new sizes over a long day
        seen_.push_back(rect);
        region += rect;
    }
    void clear()
    {
        count = 0;
        region = QRegion();
        seen_.clear();
    }

private:
    std::vector<QRect> seen_;  // the distinct rectangles in region
};
