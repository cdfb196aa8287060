// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "clocksettings.h"

// Where the window goes and how large its content is drawn: plain functions of
// rectangles and sizes, so that every screen can be tried without one.
namespace windowfit {

// The zoom steps of the windowed mode, smallest first: the values the
// settings' "zoom" entry takes.
inline constexpr const auto& zoomSteps = ClockSettings::zoomSteps;

// A stored zoom value: one of the steps, or 1 for anything else.
inline double validZoom(double value)
{
    return ClockSettings::validZoom(value);
}
// The next step up, as long as it is no larger than `limit`; the current step
// otherwise (also at the top).
double zoomIn(double step, double limit);
// The next step down; 1 stays 1.
double zoomOut(double step);

// The largest factor, at most `wanted`, at which content of `content` points
// plus `extras` pixels (menu bar, window frame) fits into `area`.
double fittingScale(QSize content, QSize extras, QSize area, double wanted);
// The factor at which `content` fills `area` in one direction and fits in the
// other (full screen).
double fillScale(QSize content, QSize area);
// The pixel size of `content` points at `factor`; the view's own rounding.
QSize scaled(QSize content, double factor);

// `frame` moved as little as possible to lie inside `available`: unmoved when
// it lies inside already; a frame larger than the area keeps its top-left
// corner on the area's.
QPoint keptInside(const QRect& frame, const QRect& available);

struct Fit {
    double scale;    // the content's factor: the zoom, or less where the screen is smaller
    QPoint topLeft;  // the frame's new top-left corner
};
// The window with its frame's top-left corner at `topLeft`, `extras` pixels
// around content of `content` points, shown at `zoom` and kept inside `available`.
Fit fit(QPoint topLeft, QSize content, QSize extras, double zoom, const QRect& available);

struct ScreenArea {
    QString name;
    QRect available;
};
// Where a window whose frame is `frame` large goes at the start: the stored
// top-left corner, when the stored screen is among `screens` (and is `wanted`,
// where one was asked for) and the whole frame fits into its available area
// there. Nothing means: centre it.
std::optional<QPoint> restoredTopLeft(const std::optional<QPoint>& stored,
                                      const QString& storedScreen, QSize frame,
                                      const QList<ScreenArea>& screens, const QString& wanted);

}  // namespace windowfit
