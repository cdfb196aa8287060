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
        region += rect;
    }
    void clear()
    {
        count = 0;
        region = QRegion();
    }
};
