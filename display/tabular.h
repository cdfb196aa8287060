// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QString>

class QFontMetrics;
class QPainter;

// Digits in cells as wide as the widest digit, so that numbers keep their
// width while they count (Qt 6.4 cannot ask a font for its tabular figures).
namespace panel {

int digitCell(const QFontMetrics& metrics);
int tabularAdvance(const QFontMetrics& metrics, const QString& text);
int tabularAdvance(const QFontMetrics& metrics, const QString& text, int cell);
// Draws `text` that way from `origin`, a point on the baseline.
void drawTabular(QPainter& painter, QPointF origin, const QString& text);
void drawTabular(QPainter& painter, QPointF origin, const QString& text, int cell);

}  // namespace panel
