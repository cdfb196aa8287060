// SPDX-License-Identifier: GPL-3.0-or-later
#include "clocktiles.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "theme.h"

namespace {

constexpr int tileWidth = 47;
constexpr int tileHeight = 88;
constexpr int tileSpacing = 5;

}  // namespace

ClockTiles::ClockTiles(RepaintLog* log, QWidget* parent)
    : PanelPart(log, parent),
      digitFont_(theme::uiFont(55, QFont::Bold)),
      colonFont_(theme::uiFont(43, QFont::Bold)),
      colonWidth_(QFontMetrics(colonFont_).horizontalAdvance(QLatin1Char(':')))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ClockTiles::setTime(const QString& time)
{
    if (time == time_) return false;
    const QString before = time_;
    time_ = time;
    if (before.size() != time.size()) {
        requestUpdate();
        return true;
    }
    for (int p = 0; p < time.size(); ++p)
        if (before[p] != time[p]) requestUpdate(tileRect(p));
    return false;
}

void ClockTiles::setColonShown(bool shown)
{
    if (shown == colon_) return;
    colon_ = shown;
    if (time_.size() > 2) requestUpdate(colonInk());
}

QSize ClockTiles::sizeFor(int tiles) const
{
    if (tiles <= 0) return QSize(0, tileHeight);
    int width = tiles * tileWidth + (tiles - 1) * tileSpacing;
    if (tiles > 2) width += colonWidth_ + tileSpacing;
    return QSize(width, tileHeight);
}

QRect ClockTiles::tileRect(int position) const
{
    int x = position * (tileWidth + tileSpacing);
    if (position >= 2) x += colonWidth_ + tileSpacing;
    return QRect(x, 0, tileWidth, tileHeight);
}

QRect ClockTiles::colonRect() const
{
    return QRect(2 * (tileWidth + tileSpacing), 0, colonWidth_, tileHeight);
}

QRect ClockTiles::colonInk()
{
    colon();
    return colonInk_.translated(colonRect().topLeft());
}

void ClockTiles::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Under the gaps and a hidden colon (clipped to what is repainted).
    painter.fillRect(event->rect(), theme::ink());
    toPoints(painter);
    const QRect dirty = painter.transform().inverted().mapRect(event->rect());
    for (int p = 0; p < time_.size(); ++p)
        if (dirty.intersects(tileRect(p)))
            painter.drawPixmap(tileRect(p).topLeft(), tile(time_[p]));
    if (colon_ && time_.size() > 2 && dirty.intersects(colonRect()))
        painter.drawPixmap(colonRect().topLeft(), colon());
}

// Pixmaps are drawn once per character (and once for the colon), device
// pixel ratio and scale factor, on the card's ink.
void ClockTiles::checkRatio()
{
    const qreal dpr = devicePixelRatioF() * scale();
    if (dpr != cacheRatio_) {
        cache_.clear();
        colonPixmap_ = QPixmap();
        cacheRatio_ = dpr;
    }
}

// Painted in device pixels under an explicit scale, and given its ratio
// only when done: a painter takes a pixmap's own ratio into account from
// 1 up only, so below factor 1 the digits came out at their full size in
// the smaller tile.
QPixmap ClockTiles::blank(QSize size) const
{
    QPixmap pixmap(size * cacheRatio_);
    pixmap.fill(theme::ink());
    return pixmap;
}

void ClockTiles::inPoints(QPainter& painter) const
{
    painter.scale(cacheRatio_, cacheRatio_);
}

const QPixmap& ClockTiles::colon()
{
    checkRatio();
    if (colonPixmap_.isNull()) {
        colonPixmap_ = blank(QSize(colonWidth_, tileHeight));
        QPainter painter(&colonPixmap_);
        inPoints(painter);
        painter.setFont(colonFont_);
        painter.setPen(theme::yellow());
        painter.drawText(QRect(0, 0, colonWidth_, tileHeight), Qt::AlignCenter,
                         QStringLiteral(":"));
        painter.end();
        colonPixmap_.setDevicePixelRatio(cacheRatio_);
        colonInk_ = inkIn(colonPixmap_.toImage());
    }
    return colonPixmap_;
}

const QPixmap& ClockTiles::tile(QChar c)
{
    checkRatio();
    auto it = cache_.find(c);
    if (it != cache_.end()) return *it;

    const qreal dpr = cacheRatio_;
    QPixmap pixmap = blank(QSize(tileWidth, tileHeight));
    QPainter painter(&pixmap);
    inPoints(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, tileWidth, tileHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::tileGrey());
    painter.drawRoundedRect(box, 5, 5);
    painter.setFont(digitFont_);
    painter.setPen(theme::cream());
    painter.drawText(box, Qt::AlignCenter, QString(c));
    // The split line, snapped to a device pixel row so that it stays crisp.
    const qreal lineTop = std::floor((tileHeight - 1) / 2.0 * dpr) / dpr;
    painter.fillRect(QRectF(0, lineTop, tileWidth, 1), theme::tileSplit());
    painter.end();
    pixmap.setDevicePixelRatio(dpr);
    return *cache_.insert(c, pixmap);
}

// The points of `image` (drawn on the card's ink at cacheRatio_) that
// differ from the ink, rounded outwards; the whole cell when none do.
QRect ClockTiles::inkIn(const QImage& image) const
{
    const QRgb ground = theme::ink().rgba();
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != ground) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0) return QRect(0, 0, colonWidth_, tileHeight);
    const QRectF device(left, top, right + 1 - left, bottom + 1 - top);
    const QRectF points(device.topLeft() / cacheRatio_, device.size() / cacheRatio_);
    return points.toAlignedRect().intersected(QRect(0, 0, colonWidth_, tileHeight));
}
