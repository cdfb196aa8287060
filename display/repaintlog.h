// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QRegion>

// What a panel asked to repaint, in the panel's own coordinates. Tests read it
// to check that a tick which changes nothing visible costs no paint.
struct RepaintLog {
    int count = 0;   // update requests
    QRegion region;  // union of the requested rectangles

    void add(const QRect& rect)
    {
        ++count;
        // The same few rectangles come back all the time (the colon twice a
        // second); uniting one that a rectangle of the region already holds
        // would only cost an allocation.
        for (const QRect& r : region)
            if (r.contains(rect)) return;
        region += rect;
    }
    void clear()
    {
        count = 0;
        region = QRegion();
    }
};
