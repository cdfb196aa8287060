// SPDX-License-Identifier: GPL-3.0-or-later
#include "periodrow.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include "tabular.h"

namespace periodrow {

namespace {

// Applies to the name alone, before the canteen suffix is appended, so this cut cannot take the
// suffix away.
constexpr int nameBound = 300;

}  // namespace

QString name(const Slot& slot)
{
    return QString::fromStdString(slot.name).left(nameBound) +
           (slot.canteen ? QStringLiteral(" · Mensazeit") : QString());
}

void paint(QPainter& painter, const QFontMetrics& metrics, const QRect& inner, const Texts& texts,
           int spacing)
{
    const QString& name = texts.name;
    const QString& range = texts.range;
    const int baseline = inner.top() + (inner.height() - metrics.height()) / 2 + metrics.ascent();
    const int rangeWidth = panel::tabularAdvance(metrics, range);
    // QRect::right() is the last column inside, so the edge lies one further: with left 0 and
    // width 100, a range 30 wide starts at 99 + 1 - 30 = 70.
    panel::drawTabular(painter, QPointF(inner.right() + 1 - rangeWidth, baseline), range);
    // Clamped, because a range wider than the row would make it negative.
    const int nameWidth = std::max(0, inner.width() - rangeWidth - spacing);
    painter.drawText(QPoint(inner.left(), baseline),
                     metrics.elidedText(name, Qt::ElideRight, nameWidth));
}

}  // namespace periodrow
