// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "schoolplan.h"

class QFontMetrics;
class QPainter;
class QRect;

// A period's row as the day view and the projector's day column show it:
// the name at the left, the range at the right.
namespace periodrow {

// The period's name, with " · Mensazeit" for a canteen time. A name from a
// school's own plan may be of any length: a row shows a few dozen
// characters at most, so it is cut long before that matters.
QString name(const Slot& slot);

// The two texts of a row, named at the call so that they cannot change places.
struct Texts {
    QString name;
    QString range;
};
// Draws the row's texts into `inner` in the painter's font and pen, which
// `metrics` measures: the range in tabular digits at the right edge, the name
// at the left, elided to keep `spacing` clear of the range; both on one
// baseline, centred in the height.
void paint(QPainter& painter, const QFontMetrics& metrics, const QRect& inner, const Texts& texts,
           int spacing);

}  // namespace periodrow
