// SPDX-License-Identifier: GPL-3.0-or-later
#include "segments.h"

#include <algorithm>

#include <QPainter>

#include "theme.h"

namespace segments {

int dark(double progress)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (progress >= (i + 1) / double(count)) n = i + 1;
    return n;
}

QRect rect(int i, QSize box, int spacing)
{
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
