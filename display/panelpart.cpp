// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelpart.h"

#include <cmath>

#include <QPainter>

#include "panelaccessibility.h"

namespace {

// Points to logical pixels, rounded outwards so that nothing drawn inside
// `points` falls outside the result. Exact at factor 1.
QRect outwards(const QRectF& points, qreal scale)
{
    // A hair of tolerance, so that 1.5 × 10 does not become 16 by rounding noise.
    constexpr qreal slack = 1e-6;
    const int left = int(std::floor(points.left() * scale + slack));
    const int top = int(std::floor(points.top() * scale + slack));
    // The right and bottom edges are exclusive here, while QRect's corners are inclusive, hence
    // the 1 taken off below. From 1 to 11 points at factor 1.5 gives 1.5 to 16.5, so pixels 1 to
    // 16, a width of 16.
    const int right = int(std::ceil(points.right() * scale - slack));
    const int bottom = int(std::ceil(points.bottom() * scale - slack));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

PanelPart::PanelPart(RepaintLog* log, QWidget* parent) : QWidget(parent), log_(log)
{
    panel::installAccessibility();
}

void PanelPart::setShown(bool shown)
{
    if (isHidden() != shown) return;
    setVisible(shown);
    log_->add(geometry());
}

void PanelPart::place(const QRect& box)
{
    // An equal box alone is no reason to stop: before its first placing the widget has a default
    // geometry, which even an empty box must replace.
    if (box == box_ && geometry() == pixelGeometry()) return;
    box_ = box;
    applyGeometry();
}

void PanelPart::setScale(qreal factor)
{
    if (factor == scale_) return;
    scale_ = factor;
    applyGeometry();
    // A factor can change what is painted without changing the rounded geometry, so the repaint is
    // asked for here.
    update();
}

void PanelPart::setOverhang(const QMargins& overhang)
{
    if (overhang == overhang_) return;
    overhang_ = overhang;
    applyGeometry();
}

QRect PanelPart::pixelGeometry() const
{
    return outwards(QRectF(box_.marginsAdded(overhang_)), scale_);
}

void PanelPart::applyGeometry()
{
    const QRect wanted = pixelGeometry();
    if (wanted == geometry()) return;
    // A hidden part moves without an entry; setShown() logs its area when it appears.
    if (!isHidden()) log_->add(geometry().united(wanted));
    setGeometry(wanted);
}

QRect PanelPart::pixelRect(const QRectF& local) const
{
    // Rounded on the panel's pixels first and only then moved into the widget, so the result meets
    // the same pixel grid as the geometry.
    return outwards(local.translated(box_.topLeft()), scale_).translated(-pos());
}

void PanelPart::requestUpdate(const QRect& rect)
{
    const QRect local = rect.isNull() ? this->rect() : pixelRect(rect).intersected(this->rect());
    if (isHidden()) return;  // nothing to paint until shown, which repaints it whole
    log_->add(local.translated(pos()));
    if (log_->holding)
        log_->hold(this, local);
    else
        update(local);
}

void PanelPart::toPoints(QPainter& painter) const
{
    // Keeps the fraction that rounding took from the widget's position: a box at 1 point and
    // factor 1.5 starts at 1.5, its widget at 1, so painting starts at 0.5. Translating before
    // scaling keeps this offset in logical pixels.
    painter.translate(box_.left() * scale_ - x(), box_.top() * scale_ - y());
    painter.scale(scale_, scale_);
}
