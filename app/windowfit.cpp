// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowfit.h"

#include <algorithm>
#include <cmath>

namespace windowfit {
namespace {

// Stored values went through text; a step read back may be off in the last digits.
constexpr double sameStep = 1e-6;
// Below this a window is no use, whatever the screen.
constexpr double smallestScale = 0.25;

// Whether the frame at `topLeft` lies inside `area`, in 64 bits: a stored
// position comes from a settings file and may sit at the limits of int, where
// a QRect's right edge would overflow.
bool containsFrame(const QRect& area, QPoint topLeft, QSize frame)
{
    using Wide = long long;
    const Wide left = topLeft.x();
    const Wide top = topLeft.y();
    return left >= area.x() && top >= area.y() &&
           left + frame.width() <= Wide{area.x()} + area.width() &&
           top + frame.height() <= Wide{area.y()} + area.height();
}

}  // namespace

double zoomIn(double step, double limit)
{
    for (const double next : zoomSteps)
        if (next > step + sameStep) return next <= limit + sameStep ? next : step;
    return step;
}

double zoomOut(double step)
{
    double lower = zoomSteps.front();
    for (const double s : zoomSteps)
        if (s < step - sameStep) lower = s;
    return lower;
}

double fittingScale(QSize content, QSize extras, QSize area, double wanted)
{
    if (content.isEmpty()) return wanted;
    const double byWidth = double(area.width() - extras.width()) / content.width();
    const double byHeight = double(area.height() - extras.height()) / content.height();
    return std::max(smallestScale, std::min({wanted, byWidth, byHeight}));
}

double fillScale(QSize content, QSize area)
{
    return fittingScale(content, QSize(0, 0), area, HUGE_VAL);
}

QSize scaled(QSize content, double factor)
{
    return content * factor;
}

QPoint keptInside(const QRect& frame, const QRect& available)
{
    QPoint corner = frame.topLeft();
    // Right and bottom first, so that a frame too large for the area ends on
    // the area's top-left corner, where its title bar stays reachable.
    corner.setX(std::min(corner.x(), available.x() + available.width() - frame.width()));
    corner.setY(std::min(corner.y(), available.y() + available.height() - frame.height()));
    corner.setX(std::max(corner.x(), available.x()));
    corner.setY(std::max(corner.y(), available.y()));
    return corner;
}

Fit fit(QPoint topLeft, QSize content, QSize extras, double zoom, const QRect& available)
{
    const double scale = fittingScale(content, extras, available.size(), zoom);
    const QRect frame(topLeft, scaled(content, scale) + extras);
    return {scale, keptInside(frame, available)};
}

std::optional<QPoint> restoredTopLeft(const std::optional<QPoint>& stored,
                                      const QString& storedScreen, QSize frame,
                                      const QList<ScreenArea>& screens, const QString& wanted)
{
    if (!stored || storedScreen.isEmpty()) return std::nullopt;
    if (!wanted.isEmpty() && wanted != storedScreen) return std::nullopt;
    for (const ScreenArea& screen : screens) {
        if (screen.name != storedScreen) continue;
        if (containsFrame(screen.available, *stored, frame)) return stored;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace windowfit
