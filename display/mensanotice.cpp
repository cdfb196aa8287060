// SPDX-License-Identifier: GPL-3.0-or-later
#include "mensanotice.h"

#include <QPainter>
#include <QPainterPath>

#include "theme.h"

// Paints a small icon and a fixed caption side by side. boxSize() and paintEvent() take their
// measures from the same font, iconSize() and gap, so the size asked for matches what is drawn.
// The icon is drawn on its own grid, which paintEvent() scales to the font's ascent.
MensaNotice::MensaNotice(RepaintLog* log, QWidget* parent)
    : PanelPart(log, parent), font_(theme::captionFont())
{
    setAccessibleName(text());
}

QSize MensaNotice::boxSize() const
{
    const QFontMetrics fm(font_);
    return QSize(iconSize() + gap + fm.horizontalAdvance(text()), fm.height());
}

void MensaNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    toPoints(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font_);
    const int size = iconSize();
    painter.save();
    // Centres the icon in the line: a height of 16 and an icon of 12 shift it down by 2.
    painter.translate(0, (fm.height() - size) / 2.0);
    // An icon size of 15 scales the grid by 1.25; restore() undoes this before the text is drawn.
    painter.scale(size / 12.0, size / 12.0);
    drawForkAndKnife(painter);
    painter.restore();
    painter.setFont(font_);
    painter.setPen(theme::yellow());
    painter.drawText(QPoint(size + gap, fm.ascent()), text());
}

int MensaNotice::iconSize() const
{
    return QFontMetrics(font_).ascent();
}

// On a 12 × 12 grid: a three-tined fork on the left, a knife on the right.
void MensaNotice::drawForkAndKnife(QPainter& painter)
{
    QPen pen(theme::yellow(), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (qreal x : {1.5, 3.25, 5.0}) painter.drawLine(QPointF(x, 0.8), QPointF(x, 4.2));
    QPainterPath bowl;
    // The curve joins the feet of the outer tines and dips to y = 5.7, where the round cap of the
    // handle, starting at 5.8, overlaps it.
    bowl.moveTo(1.5, 4.2);
    bowl.cubicTo(1.5, 6.2, 5.0, 6.2, 5.0, 4.2);
    painter.drawPath(bowl);
    pen.setWidthF(1.4);
    // The painter keeps its own copy of the pen, so the new width counts only once it is set
    // again.
    painter.setPen(pen);
    painter.drawLine(QPointF(3.25, 5.8), QPointF(3.25, 11.2));

    QPainterPath blade;
    blade.moveTo(10.2, 0.8);
    blade.lineTo(10.2, 6.8);
    blade.lineTo(8.0, 6.8);
    blade.cubicTo(7.6, 4.2, 8.4, 2.0, 10.2, 0.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::yellow());
    painter.drawPath(blade);
    painter.setPen(pen);
    painter.drawLine(QPointF(9.4, 6.8), QPointF(9.4, 11.2));
}
