// SPDX-License-Identifier: GPL-3.0-or-later
#include "clockcard.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QEnterEvent>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <klingelwerk/buildconfig.h>

#include "calendarfile.h"
#include "panelaccessibility.h"
#include "paneltext.h"
#include "theme.h"

namespace {

constexpr int cardHeight = 142;
constexpr int cardMargin = 18;
constexpr qreal cardRadius = 15;
constexpr int rowSpacing = 22;    // time group to information column
constexpr int columnSpacing = 6;  // between the lines of the information column
constexpr int tileWidth = 47;
constexpr int tileHeight = 88;
constexpr int tileSpacing = 5;
constexpr qreal focusFrame = 2;  // width of the focus frame

const QString tooltipText = QStringLiteral("Web-Version / Downloads öffnen");

QUrl webAddress(const std::string& url)
{
    const QUrl web(QString::fromStdString(url), QUrl::StrictMode);
    if (web.isValid() && web.scheme() == QLatin1String("https") && !web.host().isEmpty())
        return web;
    return QUrl::fromLocalFile(QString::fromStdString((dataDir() / "info.html").string()));
}

// The colon shows in the first half of every second, counted from the epoch;
// the remainder keeps the sign of the time, as t − trunc(t) does.
bool colonShown(const RenderFrame& frame)
{
    if (frame.reduceMotion) return true;
    using namespace std::chrono;
    const auto fraction = frame.now.time_since_epoch() % seconds(1);
    return duration<double>(fraction).count() < 0.5;
}

}  // namespace

// The four split-flap tiles and the blinking colon: one accessible element
// whose name is the time, with no children of its own. It lies wholly on the
// card's ink and paints that ink itself, so that the colon's blinking repaints
// this part alone and not the card and the page below it.
class ClockTiles : public PanelPart {
public:
    ClockTiles(RepaintLog* log, QWidget* parent)
        : PanelPart(log, parent),
          digitFont_(theme::uiFont(55, QFont::Bold)),
          colonFont_(theme::uiFont(43, QFont::Bold)),
          colonWidth_(QFontMetrics(colonFont_).horizontalAdvance(QLatin1Char(':')))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Clock; }

    // Returns whether the number of tiles, and so the size, changed.
    bool setTime(const QString& time)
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

    void setColonShown(bool shown)
    {
        if (shown == colon_) return;
        colon_ = shown;
        if (time_.size() > 2) requestUpdate(colonInk());
    }

    QSize sizeFor(int tiles) const
    {
        if (tiles <= 0) return QSize(0, tileHeight);
        int width = tiles * tileWidth + (tiles - 1) * tileSpacing;
        if (tiles > 2) width += colonWidth_ + tileSpacing;
        return QSize(width, tileHeight);
    }
    QSize boxSize() const { return sizeFor(int(time_.size())); }

    QRect tileRect(int position) const
    {
        int x = position * (tileWidth + tileSpacing);
        if (position >= 2) x += colonWidth_ + tileSpacing;
        return QRect(x, 0, tileWidth, tileHeight);
    }
    QRect colonRect() const
    {
        return QRect(2 * (tileWidth + tileSpacing), 0, colonWidth_, tileHeight);
    }
    // The part of the colon's cell that its glyph inks: all that its blinking
    // needs to repaint, and to send to the display server twice a second
    // (about a seventh of the cell at the design size).
    QRect colonInk()
    {
        colon();
        return colonInk_.translated(colonRect().topLeft());
    }

protected:
    void paintEvent(QPaintEvent* event) override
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

private:
    // Pixmaps are drawn once per character (and once for the colon), device
    // pixel ratio and scale factor, on the card's ink.
    void checkRatio()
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
    QPixmap blank(QSize size) const
    {
        QPixmap pixmap(size * cacheRatio_);
        pixmap.fill(theme::ink());
        return pixmap;
    }
    void inPoints(QPainter& painter) const { painter.scale(cacheRatio_, cacheRatio_); }

    const QPixmap& colon()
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

    const QPixmap& tile(QChar c)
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
    QRect inkIn(const QImage& image) const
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

// "Mensazeit" after a small fork-and-knife icon, in the caption style.
class MensaNotice : public PanelPart {
public:
    MensaNotice(RepaintLog* log, QWidget* parent)
        : PanelPart(log, parent), font_(theme::captionFont())
    {
        setAccessibleName(text());
    }

    QSize boxSize() const
    {
        const QFontMetrics fm(font_);
        return QSize(iconSize() + gap + fm.horizontalAdvance(text()), fm.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        toPoints(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm(font_);
        const int size = iconSize();
        painter.save();
        painter.translate(0, (fm.height() - size) / 2.0);
        painter.scale(size / 12.0, size / 12.0);
        drawForkAndKnife(painter);
        painter.restore();
        painter.setFont(font_);
        painter.setPen(theme::yellow());
        painter.drawText(QPoint(size + gap, fm.ascent()), text());
    }

private:
    static constexpr int gap = 4;
    static QString text() { return QStringLiteral("Mensazeit"); }
    int iconSize() const { return QFontMetrics(font_).ascent(); }

    // On a 12 × 12 grid: a three-tined fork on the left, a knife on the right.
    static void drawForkAndKnife(QPainter& painter)
    {
        QPen pen(theme::yellow(), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (qreal x : {1.5, 3.25, 5.0}) painter.drawLine(QPointF(x, 0.8), QPointF(x, 4.2));
        QPainterPath bowl;
        bowl.moveTo(1.5, 4.2);
        bowl.cubicTo(1.5, 6.2, 5.0, 6.2, 5.0, 4.2);
        painter.drawPath(bowl);
        pen.setWidthF(1.4);
        painter.setPen(pen);
        painter.drawLine(QPointF(3.25, 5.8), QPointF(3.25, 11.2));

        QPainterPath blade;
        blade.moveTo(10.2, 0.8);
        blade.lineTo(10.2, 6.8);
        blade.lineTo(8.0, 6.8);
        blade.cubicTo(7.6, 4.2, 8.4, 2.0, 10.2, 0.8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::yellow());
        painter.drawPath(blade);
        painter.setPen(pen);
        painter.drawLine(QPointF(9.4, 6.8), QPointF(9.4, 11.2));
    }

    QFont font_;
};

ClockCard::ClockCard(QWidget* parent, SchoolPlan plan)
    : Panel(parent),
      tiles_(new ClockTiles(&repaints(), this)),
      source_(new PanelText(&repaints(), this, theme::uiFont(10, QFont::Medium),
                            theme::standardGrey())),
      current_(new PanelText(&repaints(), this, theme::uiFont(13), theme::standardGrey())),
      status_(new PanelText(&repaints(), this, theme::uiFont(24, QFont::Bold), theme::yellow())),
      range_(new PanelText(&repaints(), this, theme::uiFont(13), theme::rangeText())),
      mensa_(new MensaNotice(&repaints(), this)),
      plan_(std::move(plan)),
      address_(webAddress(plan_.webUrl)),
      opener_(defaultUrlOpener())
{
    panel::installAccessibility();
    setToolTip(tooltipText);
    setAccessibleName(tooltipText);
    // Reached with the Tab key only: a click opens the page at once.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(cardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);

    tiles_->setObjectName(QStringLiteral("time"));
    source_->setObjectName(QStringLiteral("source"));
    current_->setObjectName(QStringLiteral("current"));
    status_->setObjectName(QStringLiteral("status"));
    range_->setObjectName(QStringLiteral("range"));
    mensa_->setObjectName(QStringLiteral("mensa"));

    source_->setAlignment(Qt::AlignRight);
    current_->setText(QStringLiteral("aktuell:"));
    status_->setMaxLines(2);
    status_->setMinimumScale(0.7);
    range_->setShown(false);
    mensa_->setShown(false);
    // The whole card is the button: its parts let every click through to it.
    for (QWidget* part : {static_cast<QWidget*>(tiles_), static_cast<QWidget*>(source_),
                          static_cast<QWidget*>(current_), static_cast<QWidget*>(status_),
                          static_cast<QWidget*>(range_), static_cast<QWidget*>(mensa_)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    layOut();
    repaints().clear();
}

void ClockCard::setPlan(SchoolPlan plan)
{
    plan_ = std::move(plan);
    address_ = webAddress(plan_.webUrl);
    shownSlot_ = nullptr;  // pointed into the old plan
    shownStatus_.clear();
}

void ClockCard::render(const RenderFrame& frame)
{
    // Most ticks change nothing but the colon: texts are made only from
    // values that differ from the last render's.
    const ClockState& state = frame.state;
    bool relayout = false;
    if (state.time != shownTime_) {
        shownTime_ = state.time;
        const QString time = QString::fromStdString(state.time);
        relayout |= tiles_->setTime(time);
        // Same instant and zone as the tiles, so no formatter is needed.
        const QString label =
            QStringLiteral("Uhrzeit ") + time.left(2) + QLatin1Char(':') + time.mid(2, 2);
        if (label != timeLabel_) {
            timeLabel_ = label;
            tiles_->setAccessibleName(label);
        }
    }
    tiles_->setColonShown(colonShown(frame));

    relayout |= source_->setText(frame.source);
    if (state.status != shownStatus_) {
        shownStatus_ = state.status;
        relayout |= status_->setText(QString::fromStdString(state.status));
    }

    const auto& slots = plan_.periods;
    const Slot* slot = nullptr;
    if (state.index && *state.index >= 0 && *state.index < int(slots.size()))
        slot = &slots[std::size_t(*state.index)];
    if (slot && slot != shownSlot_)
        relayout |= range_->setText(QString::fromStdString(slot->range()) + QStringLiteral(" Uhr"));
    shownSlot_ = slot;
    const bool rangeShown = slot != nullptr;
    const bool mensaShown = slot && slot->canteen;
    relayout |= range_->isHidden() == rangeShown || mensa_->isHidden() == mensaShown;
    range_->setShown(rangeShown);
    mensa_->setShown(mensaShown);

    if (relayout) layOut();
}

void ClockCard::setUrlOpener(UrlOpener opener)
{
    opener_ = std::move(opener);
}

void ClockCard::scaleChanged()
{
    setFixedHeight(toPixels(cardHeight));
}

std::vector<PanelPart*> ClockCard::parts() const
{
    return {tiles_, source_, current_, status_, range_, mensa_};
}

void ClockCard::activate()
{
    if (opener_) opener_(address_);
}

int ClockCard::heightAt(int) const
{
    return cardHeight;
}

int ClockCard::defaultWidth() const
{
    return 2 * cardMargin + tiles_->sizeFor(4).width() + rowSpacing + 360;
}

// Rounded to the nearest pixel rather than up like the other panels' hints,
// so that the window keeps its size at every zoom step.
QSize ClockCard::sizeHint() const
{
    return QSize(defaultWidth(), cardHeight) * scale();
}

QSize ClockCard::minimumSizeHint() const
{
    const int width = 2 * cardMargin + tiles_->sizeFor(4).width() + rowSpacing + 120;
    return QSize(width, cardHeight) * scale();
}

QRect ClockCard::tileRect(int position) const
{
    return tiles_->pixelRect(tiles_->tileRect(position)).translated(tiles_->pos());
}

QRect ClockCard::colonRect() const
{
    return tiles_->pixelRect(tiles_->colonRect()).translated(tiles_->pos());
}

QRect ClockCard::colonInkRect() const
{
    return tiles_->pixelRect(tiles_->colonInk()).translated(tiles_->pos());
}

void ClockCard::layOut()
{
    const QRect content = QRect(0, 0, pointWidth(), cardHeight)
                              .adjusted(cardMargin, cardMargin, -cardMargin, -cardMargin);
    const QSize tiles = tiles_->boxSize();
    tiles_->place(QRect(
        QPoint(content.left(), content.top() + (content.height() - tiles.height()) / 2), tiles));

    // The column takes what the row leaves; its lines stack from the top.
    const int x = content.left() + tiles.width() + rowSpacing;
    const int width = std::max(0, content.right() + 1 - x);
    const int bottom = content.bottom() + 1;
    int y = content.top();
    y += source_->layOut({x, y}, width) + columnSpacing;
    y += current_->layOut({x, y}, width) + columnSpacing;
    int below = 0;
    if (!range_->isHidden()) below += columnSpacing + range_->lineHeight();
    if (!mensa_->isHidden()) below += columnSpacing + mensa_->boxSize().height();
    y += status_->layOut({x, y}, width, std::max(0, bottom - y - below));
    if (!range_->isHidden()) {
        y += columnSpacing;
        y += range_->layOut({x, y}, width);
    }
    if (!mensa_->isHidden()) {
        y += columnSpacing;
        mensa_->place(QRect(QPoint(x, y), mensa_->boxSize()));
    }
}

bool ClockCard::onCard(QPointF pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cardRadius * scale(), cardRadius * scale());
    return shape.contains(pos);
}

void ClockCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::ink());
    const qreal radius = cardRadius * scale();
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (hasFocus()) {
        // The focus frame runs just inside the card's edge, in the brand
        // yellow that stands out on the ink in either scheme.
        const qreal pen = focusFrame * scale();
        painter.setPen(QPen(theme::yellow(), pen));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = pen / 2 + scale();
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                radius - inset, radius - inset);
    }
}

void ClockCard::focusInEvent(QFocusEvent*)
{
    repaints().add(rect());
    update();
}

void ClockCard::focusOutEvent(QFocusEvent*)
{
    repaints().add(rect());
    update();
}

void ClockCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        activate();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ClockCard::enterEvent(QEnterEvent* event)
{
    setCursor(onCard(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ClockCard::leaveEvent(QEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void ClockCard::hideEvent(QHideEvent*)
{
    setCursor(Qt::ArrowCursor);
    pressed_ = false;
}

void ClockCard::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(onCard(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ClockCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onCard(event->position())) {
        pressed_ = true;
        event->accept();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void ClockCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    if (onCard(event->position())) activate();
}
