// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel.h"

#include <algorithm>
#include <cmath>

#include "panelpart.h"

// Keeps a layout made in points in step with a widget sized in pixels. setScale() passes the
// factor to the parts, then calls scaleChanged() and layOut() in that order; a resize runs
// layOut() again. Size queries go through heightAt(), which subclasses supply.
Panel::Panel(QWidget* parent) : QWidget(parent) {}

void Panel::setScale(qreal factor)
{
    if (factor == scale_) return;
    scale_ = factor;
    for (PanelPart* part : parts()) part->setScale(factor);
    scaleChanged();
    updateGeometry();
    layOut();
    update();
}

bool Panel::hasHeightForWidth() const
{
    return sizePolicy().hasHeightForWidth();
}

void Panel::setHeightFollowsWidth(QSizePolicy::Policy horizontal)
{
    QSizePolicy policy(horizontal, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int Panel::heightForWidth(int width) const
{
    // At factor 1.5 a width of 100 px is 66 points; a content height of 50 points there becomes 75
    // px.
    return toPixels(heightAt(toPoints(width)));
}

QSize Panel::sizeHint() const
{
    return pixelSize(defaultWidth());
}

// The small epsilon keeps a product that should be whole from rounding to
// the next pixel or point over a floating-point error.
int Panel::pointWidth() const
{
    return std::max(toPoints(width()), 1);
}

int Panel::toPoints(int pixels) const
{
    return int(std::floor(pixels / scale_ + 1e-6));
}

int Panel::toPixels(int points) const
{
    return int(std::ceil(points * scale_ - 1e-6));
}

QSize Panel::pixelSize(int width) const
{
    return QSize(toPixels(width), toPixels(heightAt(width)));
}

void Panel::setLaidOutHeight(int points)
{
    // An unchanged height ends here, so that a repeated layout does not make the parent ask for
    // sizes again.
    if (points == height_) return;
    height_ = points;
    updateGeometry();
}

void Panel::resizeEvent(QResizeEvent*)
{
    layOut();
}
