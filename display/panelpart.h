// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QMargins>
#include <QRect>
#include <QWidget>

#include "repaintlog.h"

class QPainter;

// A painted piece of a panel, placed by the panel itself (a direct child of
// it). The panel lays its parts out in points, the lengths of the design at
// factor 1; a part paints in points too, and its widget covers its box (plus
// any ink that reaches past it) at the panel's scale factor.
class PanelPart : public QWidget {
    Q_OBJECT
public:
    PanelPart(RepaintLog* log, QWidget* parent);

    virtual QAccessible::Role accessibleRole() const { return QAccessible::StaticText; }

    // Shows or hides the part; the uncovered or covered area counts as a repaint.
    void setShown(bool shown);
    // Moves and resizes to `box`, in the panel's points; both the old and the
    // new area count as a repaint.
    void place(const QRect& box);
    // Points per logical pixel: 1 by default; keeps the box.
    void setScale(qreal factor);

    QRect box() const { return box_; }
    qreal scale() const { return scale_; }
    // The logical pixels of the part covering `local` (points, relative to
    // the box's top left), rounded outwards.
    QRect pixelRect(const QRectF& local) const;

protected:
    // Repaints `rect` (points relative to the box; the whole part when null) and logs it.
    void requestUpdate(const QRect& rect = QRect());
    // Ink that reaches past the box, in points: the widget covers it too.
    void setOverhang(const QMargins& overhang);
    // Sets `painter` up to paint in points, (0, 0) at the box's top left.
    void toPoints(QPainter& painter) const;

private:
    QRect pixelGeometry() const;
    void applyGeometry();

    RepaintLog* log_;
    QRect box_;
    QMargins overhang_;
    qreal scale_ = 1;
};
