// SPDX-License-Identifier: GPL-3.0-or-later
#include "tabular.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

namespace panel {

// Measures and draws text with every digit centred in a cell of one width and other characters at
// their own advance. tabularAdvance and drawTabular add up the same widths, so with the same font
// and cell a text takes exactly the measured room. The overloads without a cell measure all ten
// digits on each call.
int digitCell(const QFontMetrics& metrics)
{
    int cell = 0;
    for (char c = '0'; c <= '9'; ++c) cell = std::max(cell, metrics.horizontalAdvance(QChar(c)));
    return cell;
}

int tabularAdvance(const QFontMetrics& metrics, const QString& text)
{
    return tabularAdvance(metrics, text, digitCell(metrics));
}

int tabularAdvance(const QFontMetrics& metrics, const QString& text, int cell)
{
    int width = 0;
    for (QChar c : text) width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

void drawTabular(QPainter& painter, QPointF origin, const QString& text)
{
    drawTabular(painter, origin, text, digitCell(painter.fontMetrics()));
}

void drawTabular(QPainter& painter, QPointF origin, const QString& text, int cell)
{
    const QFontMetrics metrics = painter.fontMetrics();
    qreal x = origin.x();
    for (QChar c : text) {
        const int advance = metrics.horizontalAdvance(c);
        const int box = c.isDigit() ? cell : advance;
        // A digit 7 wide in a cell of 10 starts 1.5 further right.
        painter.drawText(QPointF(x + (box - advance) / 2.0, origin.y()), QString(c));
        x += box;
    }
}

}  // namespace panel
