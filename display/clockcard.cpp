// SPDX-License-Identifier: GPL-3.0-or-later
#include "clockcard.h"

#include <algorithm>
#include <chrono>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <klingelwerk/buildconfig.h>

#include "calendarfile.h"
#include "clocktiles.h"
#include "mensanotice.h"
#include "panelaccessibility.h"
#include "paneltext.h"
#include "theme.h"

namespace {

// These measures are in unscaled points. layOut() works in them directly, while painting, hit
// testing and size hints multiply by scale().
constexpr int cardHeight = 142;
constexpr int cardMargin = 18;
constexpr qreal cardRadius = 15;
constexpr int rowSpacing = 22;    // time group to information column
constexpr int columnSpacing = 6;  // between the lines of the information column
constexpr qreal focusFrame = 2;   // width of the focus frame

const QString tooltipText = QStringLiteral("Web-Version / Downloads öffnen");

// Accepts only a valid https address with a host. Everything else, such as an http address, leads
// to the local info.html in the data directory, so the card has a target in either case.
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
    // With reduced motion the colon stands still instead of blinking.
    if (frame.reduceMotion) return true;
    using namespace std::chrono;
    // 12.3 s after the epoch leaves 0.3 and shows the colon, 12.7 s leaves 0.7 and hides it. It
    // depends on the frame's time alone, not on how often render() is called.
    const auto fraction = frame.now.time_since_epoch() % seconds(1);
    return duration<double>(fraction).count() < 0.5;
}

}  // namespace

// address_ is made from plan_, not from the parameter, which has been moved from by then. Members
// are initialised in the order of their declaration, so plan_ has to stay declared ahead of
// address_.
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
    // Both margins, four time tiles, the gap, and 360 points for the information column;
    // minimumSizeHint() grants that column only 120.
    setDefaultWidth(2 * cardMargin + tiles_->sizeFor(4).width() + rowSpacing + 360);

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
    // Both stay hidden until render() finds a current period; the canteen notice also needs that
    // period to be marked for it.
    range_->setShown(false);
    mensa_->setShown(false);
    // The whole card is the button: its parts let every click through to it.
    for (QWidget* part : {static_cast<QWidget*>(tiles_), static_cast<QWidget*>(source_),
                          static_cast<QWidget*>(current_), static_cast<QWidget*>(status_),
                          static_cast<QWidget*>(range_), static_cast<QWidget*>(mensa_)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its own parts exist now; the base has nothing to lay out yet.
    ClockCard::layOut();
    // Drops whatever the set-up above has recorded, so that the list starts empty for the first
    // render.
    repaints().clear();
}

// Leaves the visible texts as they are; the next render() brings them up to date. Forgetting the
// slot matters because render() compares addresses: a new period could lie where an old one was
// and pass for unchanged.
void ClockCard::setPlan(SchoolPlan plan)
{
    plan_ = std::move(plan);
    address_ = webAddress(plan_.webUrl);
    shownSlot_ = nullptr;  // pointed into the old plan
    shownStatus_.clear();
}

// Compares each value with the one last shown, updates the parts that differ and collects in one
// flag whether the arrangement is affected. layOut() then runs at most once, at the end, when
// texts and visibility are final.
void ClockCard::render(const RenderFrame& frame)
{
    // Most ticks change nothing but the colon: texts are made only from
    // values that differ from the last render's.
    const ClockState& state = frame.state;
    // Gathered with |=, which does not short-circuit: with || a part would miss its update as soon
    // as an earlier one had asked for a new layout.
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
    // An absent index, or one outside the plan, leaves the slot null, which hides both the range
    // and the canteen notice.
    if (state.index && *state.index >= 0 && *state.index < int(slots.size()))
        slot = &slots[std::size_t(*state.index)];
    // Comparing pointers is enough, as the periods are replaced only in setPlan(), which resets
    // shownSlot_.
    if (slot && slot != shownSlot_)
        relayout |= range_->setText(QString::fromStdString(slot->range()) + QStringLiteral(" Uhr"));
    shownSlot_ = slot;
    const bool rangeShown = slot != nullptr;
    const bool mensaShown = slot && slot->canteen;
    // True if either part has to change its visibility: hidden but wanted, or shown but not
    // wanted. This must be asked before the two setShown() calls. isHidden() gives the part's own
    // state, even while the card itself is not on screen.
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

// The common end of mouse and keyboard use. An empty opener turns it into a no-op.
void ClockCard::activate()
{
    if (opener_) opener_(address_);
}

int ClockCard::heightAt(int) const
{
    return cardHeight;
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

// The tile group answers in its own points; the result is turned into pixels and then moved by the
// group's position, which gives card coordinates. The two colon functions below work the same way.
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

// Places all parts in points, inside the margins: 142 - 2 * 18 leaves 106 in height. The tiles are
// centred vertically on the left, and the lines of the column stack to their right, each starting
// where the one above ended.
void ClockCard::layOut()
{
    const QRect content = QRect(0, 0, pointWidth(), cardHeight)
                              .adjusted(cardMargin, cardMargin, -cardMargin, -cardMargin);
    const QSize tiles = tiles_->boxSize();
    tiles_->place(QRect(
        QPoint(content.left(), content.top() + (content.height() - tiles.height()) / 2), tiles));

    // The column takes what the row leaves; its lines stack from the top.
    const int x = content.left() + tiles.width() + rowSpacing;
    // QRect::right() is the last column inside, one less than left plus width, hence the + 1. On a
    // card too narrow for the column the width stops at 0 instead of turning negative.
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

// Uses the same rounded shape that paintEvent() draws, so the cut-off corners count neither for
// clicks nor for the hand cursor.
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
        // The pen is centred on its path. At scale 1 it is 2 wide and the inset is 1 + 1 = 2, so
        // the frame covers the strip from 1 to 3 inside the edge. The radius shrinks by the same
        // inset, which keeps the curves parallel.
        const qreal inset = pen / 2 + scale();
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                radius - inset, radius - inset);
    }
}

// The frame runs around the whole card, so the full rectangle is recorded and redrawn, here and
// when the focus leaves.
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

// Return, Enter and Space open the page as on a button. Other keys go to the base class, so that
// they can still reach the parent.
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

// Also forgets a press in progress; otherwise a release after the card is shown again could still
// open the page.
void ClockCard::hideEvent(QHideEvent*)
{
    setCursor(Qt::ArrowCursor);
    pressed_ = false;
}

void ClockCard::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(onCard(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A press only arms the card; the page opens on release. Presses with other buttons or on the
// cut-off corners are passed on.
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
    // Releasing another button leaves an armed left press as it is.
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared wherever the release happens and before the opener runs: dragging off the card
    // before letting go cancels the click.
    pressed_ = false;
    if (onCard(event->position())) activate();
}
