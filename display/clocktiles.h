// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>

#include "panelpart.h"

class QImage;

// The four split-flap tiles and the blinking colon of the clock card: one
// accessible element whose name is the time, with no children of its own. It
// lies wholly on the card's ink and paints that ink itself, so that the
// colon's blinking repaints this part alone and not the card and the page
// below it.
class ClockTiles : public PanelPart {
public:
    ClockTiles(RepaintLog* log, QWidget* parent);

    QAccessible::Role accessibleRole() const override { return QAccessible::Clock; }

    // Returns whether the number of tiles, and so the size, changed.
    bool setTime(const QString& time);
    void setColonShown(bool shown);

    // In points: the box of `tiles` tiles (with the colon from the third on)
    // and of the time shown.
    QSize sizeFor(int tiles) const;
    QSize boxSize() const { return sizeFor(int(time_.size())); }

    // In points, relative to the box.
    QRect tileRect(int position) const;
    QRect colonRect() const;
    // The part of the colon's cell that its glyph inks: all that its blinking
    // needs to repaint, and to send to the display server twice a second
    // (about a seventh of the cell at the design size).
    QRect colonInk();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void checkRatio();
    QPixmap blank(QSize size) const;
    void inPoints(QPainter& painter) const;
    const QPixmap& colon();
    const QPixmap& tile(QChar c);
    QRect inkIn(const QImage& image) const;

    QFont digitFont_;
    QFont colonFont_;
    int colonWidth_;
    QRect colonInk_;  // in the colon's cell, in points
    QString time_;
    bool colon_ = true;
    QHash<QChar, QPixmap> cache_;
    QPixmap colonPixmap_;
    qreal cacheRatio_ = 0;
};
