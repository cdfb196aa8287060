// SPDX-License-Identifier: GPL-3.0-or-later
#include "projectorview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "panelaccessibility.h"
#include "paneltext.h"
#include "periodrow.h"
#include "segments.h"
#include "shownday.h"
#include "tabular.h"
#include "theme.h"

namespace {

// Shares of the screen's height the design is made of; the fractions that
// matter from the back of the room are the least ink heights below.
constexpr double margin = 3.5;
// In percent, like the sizes below: layOut multiplies them by a hundredth of the height, so at a
// height of 1080 this gap is 2.5 * 10.8 = 27.
constexpr double gap = 2.5;
constexpr double panelPadding = 2.5;
constexpr double statusSize = 6.0;
constexpr double rangeSize = 3.6;
constexpr double sourceSize = 2.6;
constexpr double labelSize = 3.4;
constexpr double barHeight = 3.0;
constexpr double nextSize = 4.2;
constexpr double greetingSize = 13.0;
constexpr double freeStatusSize = 5.5;
constexpr double freeNextSize = 4.5;
constexpr double daySize = 3.0;  // at most; down to 1/40 of the height for long plans
constexpr double barFontSize = 1.8;
// The clock's digits at least a tenth of the screen's height, the countdown's
// a quarter where the width allows (always in "Countdown"; beside the day's
// rows the width of a 16:10 or 4:3 screen does not).
constexpr double clockInk = 1.0 / 10;
// A fraction, not a percentage like daySize: at a height of 1080 the day's font can shrink from 32
// down to 27 and no further.
constexpr double dayText = 1.0 / 40;
// Of the day column's width at most, so that the countdown keeps the rest.
constexpr double dayShare = 0.4;

// Rounds to the nearest whole length but never below 1, which also keeps font sizes valid: QFont
// refuses a pixel size of zero.
int px(double length)
{
    return std::max(1, int(std::lround(length)));
}

// The ink height of the digits and the line height per pixel of font size,
// in the bold UI font; measured once at a size where hinting hardly counts.
struct DigitShape {
    double ink;
    double line;
    // Like the other members a ratio to the font size; cell is the width of one tabular digit and
    // colon that of the colon, which layOutCountdown adds up to the width of the whole number.
    double cell;
    double colon;
};
// Measured on the first call and kept for the life of the process, so the font must be available
// by then; a font changed later is not measured again.
const DigitShape& digitShape()
{
    static const DigitShape shape = [] {
        constexpr int reference = 400;
        const QFontMetrics fm(theme::uiFont(reference, QFont::Bold));
        // The flat digits are the lowest; round ones overshoot a little.
        int ink = reference;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            ink = std::min(ink, fm.tightBoundingRect(QString(QChar(d))).height());
        return DigitShape{ink / double(reference), fm.height() / double(reference),
                          panel::digitCell(fm) / double(reference),
                          fm.horizontalAdvance(QLatin1Char(':')) / double(reference)};
    }();
    return shape;
}

// Line height per pixel of font size, as in DigitShape::line but for a given weight; it is
// measured anew at each call.
double lineShare(QFont::Weight weight)
{
    constexpr int reference = 400;
    return QFontMetrics(theme::uiFont(reference, weight)).height() / double(reference);
}

// The colon shows in the first half of every second, as on the clock card.
bool colonShown(const RenderFrame& frame)
{
    // With reduced motion the colon stands still instead of blinking.
    if (frame.reduceMotion) return true;
    using namespace std::chrono;
    // The remainder is the time since the last full second: 12.3 s leaves 0.3 and shows the colon,
    // 12.7 s leaves 0.7 and hides it.
    const auto fraction = frame.now.time_since_epoch() % seconds(1);
    return duration<double>(fraction).count() < 0.5;
}

// Builds a complete font, so a letter spacing set earlier is gone unless it is passed again.
// PanelText ignores an equal font, so layOut can call this each time.
void setPixelSize(PanelText* text, int size, QFont::Weight weight, double spacing = 0)
{
    QFont font = theme::uiFont(size, weight);
    if (spacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    text->setFont(font);
}

}  // namespace

// The day's periods, one row each: name at the left, range at the right; the
// running one in the countdown's yellow and ink in either scheme, the breaks
// tinted. Its rows change a few
// times a day, so it is painted as a whole.
class ProjectorDay : public PanelPart {
public:
    ProjectorDay(RepaintLog* log, QWidget* parent) : PanelPart(log, parent)
    {
        // Mirrors of the state as dynamic properties, readable through QObject without this
        // class's declaration; -1 stands for no marked row.
        setProperty("pixelSize", size_);
        setProperty("marked", -1);
    }

    // Fills three lists that share one index per row. The mark is dropped because its index may
    // now mean another period, so the caller has to set it again afterwards.
    void setPeriods(const std::vector<Slot>& periods)
    {
        names_.clear();
        ranges_.clear();
        pauses_.clear();
        for (const Slot& slot : periods) {
            names_.append(periodrow::name(slot));
            ranges_.append(QString::fromStdString(slot.range()));
            pauses_.push_back(slot.pause);
        }
        marked_.reset();
        widths_ = -1;
        requestUpdate();
    }
    void setMarked(std::optional<int> row)
    {
        // A row outside the list counts as no row, so the periods have to be set before the mark
        // that refers to them.
        if (row && (*row < 0 || *row >= rows())) row.reset();
        if (row == marked_) return;
        marked_ = row;
        setProperty("marked", row.value_or(-1));
        requestUpdate();
    }
    void setDark(bool dark)
    {
        if (dark == dark_) return;
        dark_ = dark;
        requestUpdate();
    }
    void setPixelSize(int size)
    {
        if (size == size_) return;
        size_ = size;
        setProperty("pixelSize", size);
        // The cached text widths belong to the old size; -1 makes naturalWidth measure again.
        widths_ = -1;
        requestUpdate();
    }

    int rows() const { return int(names_.size()); }
    int pixelSize() const { return size_; }
    std::optional<int> marked() const { return marked_; }
    // Room around the rows and inside each.
    int padding() const { return px(size_ * 0.5); }
    // Shares the height evenly among the rows, but gives each at most 1.6 line heights. With size
    // 32, a line share of 1.2, height 800 and 10 rows, the share is (800 - 32) / 10 = 76 and the
    // cap 61, so the rows are 61 apart and the rest stays empty below. Without rows the cap is
    // returned, which avoids dividing by zero.
    int rowPitch(int height) const
    {
        const int most = px(lineShare(QFont::Normal) * size_ * 1.6);
        return rows() > 0 ? std::min(most, (height - 2 * padding()) / rows()) : most;
    }
    // The width that shows every row whole.
    int naturalWidth() const
    {
        // The widest name and the widest range are added even if they come from different rows,
        // since the names share a left edge and the ranges a right one.
        if (widths_ < 0) {
            const QFontMetrics fm(font());
            int name = 0;
            int range = 0;
            for (qsizetype i = 0; i < names_.size(); ++i) {
                name = std::max(name, fm.horizontalAdvance(names_[i]));
                range = std::max(range, panel::tabularAdvance(fm, ranges_[i]));
            }
            widths_ = name + range;
        }
        // Two paddings lie outside the rows (rowRect) and two inside them (paintEvent); size_ is
        // the spacing paintEvent passes to periodrow::paint. Changing one of these places without
        // this sum would elide names that should fit.
        return widths_ + 4 * padding() + size_;
    }
    // One weight for all rows, so that the running one takes no more room.
    QFont font() const { return theme::uiFont(size_); }
    // Where row `i` lies, in the part.
    QRect rowRect(int i) const
    {
        const int pad = padding();
        const int pitch = rowPitch(box().height());
        // The gap comes off the bottom of each pitch: a pitch of 61 gives a gap of 7 and a row 54
        // high.
        const int spacing = std::max(1, pitch / 8);
        return QRect(pad, pad + i * pitch, box().width() - 2 * pad, pitch - spacing);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        toPoints(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::dayPanel(dark_));
        const qreal radius = padding();
        painter.drawRoundedRect(QRectF(QPoint(0, 0), box().size()), radius, radius);
        for (int i = 0; i < rows(); ++i) {
            const QRect row = rowRect(i);
            // An empty optional equals no index, so without a mark this is false for each row.
            const bool marked = marked_ == i;
            if (marked || pauses_[std::size_t(i)]) {
                // The row before left its text pen set, which would draw an outline around this
                // rectangle. The mark's colour takes precedence when the running period is itself
                // a break.
                painter.setPen(Qt::NoPen);
                painter.setBrush(marked ? theme::yellow() : theme::breakTint());
                painter.drawRoundedRect(QRectF(row), radius / 2, radius / 2);
            }
            const QFont f = font();
            const QFontMetrics fm(f);
            painter.setFont(f);
            painter.setPen(marked ? theme::ink() : theme::text(dark_));
            const QRect inner = row.adjusted(padding(), 0, -padding(), 0);
            periodrow::paint(painter, fm, inner, {.name = names_[i], .range = ranges_[i]}, size_);
        }
    }

private:
    QStringList names_;
    QStringList ranges_;
    std::vector<bool> pauses_;
    std::optional<int> marked_;
    bool dark_ = false;
    int size_ = 20;
    mutable int widths_ = -1;
};

// The font sizes given here last until layOut derives them from the height, and applyScheme
// replaces the light text colours. Members are initialised in the order of their declaration, so
// countMinutes_ and countSeconds_ must be declared before numbers_, which copies their pointers.
ProjectorView::ProjectorView(const SchoolClock& school, QWidget* parent)
    : QWidget(parent),
      school_(school),
      status_(new PanelText(&repaints_, this, theme::uiFont(40, QFont::Bold), theme::text(false))),
      range_(new PanelText(&repaints_, this, theme::uiFont(20), theme::text(false))),
      source_(new PanelText(&repaints_, this, theme::uiFont(14, QFont::Medium),
                            theme::secondaryText(false))),
      clockHours_(
          new PanelText(&repaints_, this, theme::uiFont(100, QFont::Bold), theme::text(false))),
      clockColon_(
          new PanelText(&repaints_, this, theme::uiFont(100, QFont::Bold), theme::text(false))),
      clockMinutes_(
          new PanelText(&repaints_, this, theme::uiFont(100, QFont::Bold), theme::text(false))),
      label_(new PanelText(&repaints_, this, theme::uiFont(20, QFont::DemiBold), theme::ink())),
      countMinutes_(new PanelText(&repaints_, this, theme::uiFont(200, QFont::Bold), theme::ink())),
      countColon_(new PanelText(&repaints_, this, theme::uiFont(200, QFont::Bold), theme::ink())),
      countSeconds_(new PanelText(&repaints_, this, theme::uiFont(200, QFont::Bold), theme::ink())),
      bar_(new SegmentBar(&repaints_, this, 2, SegmentBar::Ahead::Framed)),
      greeting_(new PanelText(&repaints_, this, theme::uiFont(60, QFont::Bold), theme::ink())),
      freeStatus_(new PanelText(&repaints_, this, theme::uiFont(40, QFont::Bold), theme::ink())),
      freeNext_(new PanelText(&repaints_, this, theme::uiFont(30), theme::ink())),
      next_(new PanelText(&repaints_, this, theme::uiFont(30), theme::text(false))),
      day_(new ProjectorDay(&repaints_, this)),
      numbers_({.minutes = countMinutes_, .seconds = countSeconds_})
{
    panel::installAccessibility();
    setObjectName(QStringLiteral("projector"));
    // Qt then does not clear the background first, so paintEvent has to fill the whole exposed
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is pressed, and moving the pointer would
    // not bring up the bar.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    status_->setObjectName(QStringLiteral("status"));
    range_->setObjectName(QStringLiteral("range"));
    source_->setObjectName(QStringLiteral("source"));
    clockHours_->setObjectName(QStringLiteral("clockHours"));
    clockColon_->setObjectName(QStringLiteral("clockColon"));
    clockMinutes_->setObjectName(QStringLiteral("clockMinutes"));
    label_->setObjectName(QStringLiteral("label"));
    countMinutes_->setObjectName(QStringLiteral("countMinutes"));
    countColon_->setObjectName(QStringLiteral("countColon"));
    countSeconds_->setObjectName(QStringLiteral("countSeconds"));
    bar_->setObjectName(QStringLiteral("bar"));
    greeting_->setObjectName(QStringLiteral("greeting"));
    freeStatus_->setObjectName(QStringLiteral("freeStatus"));
    freeNext_->setObjectName(QStringLiteral("freeNext"));
    next_->setObjectName(QStringLiteral("next"));
    day_->setObjectName(QStringLiteral("day"));

    // Tabular digits are equally wide, so a new value with the same count of digits needs no new
    // positions.
    for (PanelText* digits : {clockHours_, clockMinutes_, countMinutes_, countSeconds_})
        digits->setTabular(true);
    // What changes every second or half second paints its own ground, so that
    // it repaints alone and its digits are copied from pixmaps. The minutes
    // change once a minute: drawn as text, they keep no pixmaps of their size.
    countSeconds_->setBackground(theme::yellow());
    for (PanelText* digits : {clockHours_, clockMinutes_, countMinutes_, countSeconds_})
        digits->setCellRepaints(true);
    clockColon_->setText(QStringLiteral(":"));
    countColon_->setText(QStringLiteral(":"));
    // Names from a school's own files may be long; the shipped ones fit.
    greeting_->setMaxLines(2);
    greeting_->setMinimumScale(0.5);
    freeNext_->setMaxLines(2);
    label_->setMaxLines(1);
    // A long "Danach: …" beside the day's rows of a narrow screen shrinks
    // before it is cut.
    next_->setMinimumScale(0.7);
    for (PanelText* t : {greeting_, freeStatus_, freeNext_}) t->setAlignment(Qt::AlignHCenter);
    // The free day's parts start hidden and the countdown's shown. render switches them only when
    // counting_ changes, so its initial value has to match this state.
    greeting_->setShown(false);
    freeStatus_->setShown(false);
    freeNext_->setShown(false);
    range_->setShown(false);
    day_->setShown(false);
    // Mouse events over a part go to the view below it, so that mouseMoveEvent sees moves anywhere
    // on the image.
    for (PanelPart* part : parts()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    day_->setPeriods(school_.plan().periods);
    // Has to stay the same list as the one in day_: render looks up the range in periods_ and
    // marks the row in day_ by one index.
    periods_ = school_.plan().periods;

    // Comes before applyScheme and layOut, which both use controls_.
    buildBar();
    applyScheme();
    layOut();
    // Drops what the setup itself logged, so that the log starts with the first real change.
    repaints_.clear();
}

std::vector<PanelPart*> ProjectorView::parts() const
{
    return {status_,     range_,        source_,     clockHours_,   clockColon_, clockMinutes_,
            label_,      countMinutes_, countColon_, countSeconds_, bar_,        greeting_,
            freeStatus_, freeNext_,     next_,       day_};
}

QString ProjectorView::variantName(Variant variant)
{
    return variant == Variant::Countdown ? QStringLiteral("Countdown")
                                         : QStringLiteral("Countdown + Schultag");
}

void ProjectorView::setVariant(Variant variant)
{
    if (variant == variant_) return;
    variant_ = variant;
    day_->setShown(variant == Variant::CountdownDay);
    // The button names the variant a click leads to, not the one being shown.
    const Variant other =
        variant == Variant::Countdown ? Variant::CountdownDay : Variant::Countdown;
    variantButton_->setText(variantName(other));
    // The day column takes width from the yellow panel and the line below it, so showing or hiding
    // it moves more than the column itself.
    layOut();
    repaints_.add(rect());
    update();
    Q_EMIT variantChanged(variant);
}

void ProjectorView::toggleVariant()
{
    setVariant(variant_ == Variant::Countdown ? Variant::CountdownDay : Variant::Countdown);
}

void ProjectorView::buildBar()
{
    controls_ = new QWidget(this);
    controls_->setObjectName(QStringLiteral("projectorBar"));
    // A child widget paints no background by default; the view would show through between the
    // buttons.
    controls_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(controls_);
    leaveButton_ = new QPushButton(QStringLiteral("Vollbild beenden"), controls_);
    leaveButton_->setObjectName(QStringLiteral("leaveFullScreen"));
    // Names the other variant, which fits as long as variant_ starts as Countdown.
    variantButton_ = new QPushButton(variantName(Variant::CountdownDay), controls_);
    variantButton_->setObjectName(QStringLiteral("variantButton"));
    menuButton_ = new QPushButton(QStringLiteral("Menü"), controls_);
    menuButton_->setObjectName(QStringLiteral("menuButton"));
    for (QPushButton* button : {leaveButton_, variantButton_, menuButton_}) {
        // Keyboard focus stays with the view when a button is clicked.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    menuButton_->setEnabled(false);
    controls_->setMouseTracking(true);
    // Moves over the bar go to the bar rather than to the view; through the filter they restart
    // the timer too.
    controls_->installEventFilter(this);
    connect(leaveButton_, &QPushButton::clicked, this, &ProjectorView::leaveRequested);
    connect(variantButton_, &QPushButton::clicked, this, &ProjectorView::toggleVariant);
    controls_->hide();
    barTimer_ = new QTimer(this);
    barTimer_->setSingleShot(true);
    barTimer_->setInterval(barMs);
    // The timer is single shot, so while the bar is held it is started again and the check repeats
    // after another interval. menu_ is null until setMenu is called.
    connect(barTimer_, &QTimer::timeout, this, [this] {
        // Kept while the pointer rests on it or its menu is open.
        if (controls_->underMouse() || (menu_ && menu_->isVisible()))
            barTimer_->start();
        else
            hideBar();
    });
}

// Null is allowed: the button is disabled and contextMenuEvent does nothing. QPushButton does not
// take ownership of the menu.
void ProjectorView::setMenu(QMenu* menu)
{
    menu_ = menu;
    menuButton_->setMenu(menu);
    menuButton_->setEnabled(menu != nullptr);
}

bool ProjectorView::barShown() const
{
    // isHidden asks for the bar's own state; isVisible would also be false while the view itself
    // is not on screen.
    return !controls_->isHidden();
}

void ProjectorView::showBar()
{
    unsetCursor();
    if (controls_->isHidden()) {
        controls_->show();
        // Puts the bar above the parts, which are its siblings.
        controls_->raise();
    }
    // Starting a running timer restarts it, so the interval counts from the last move.
    barTimer_->start();
}

// The pointer goes with the bar: nothing of the desktop stays on the image.
void ProjectorView::hideBar()
{
    controls_->hide();
    setCursor(Qt::BlankCursor);
}

void ProjectorView::mouseMoveEvent(QMouseEvent* event)
{
    showBar();
    QWidget::mouseMoveEvent(event);
}

void ProjectorView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!menu_) return;
    showBar();
    menu_->popup(event->globalPos());
}

bool ProjectorView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) showBar();
    // The base class returns false, so the event still reaches the bar after being noticed here.
    return QWidget::eventFilter(watched, event);
}

// Recolours what stands on the page. The texts on the yellow panel are left out, as their ink is
// the same in both schemes.
void ProjectorView::applyScheme()
{
    setPalette(theme::palette(dark_));
    controls_->setPalette(theme::palette(dark_));
    const QColor text = theme::text(dark_);
    const QColor page = theme::pageBackground(dark_);
    for (PanelText* t : {status_, range_, next_}) t->setColor(text);
    source_->setColor(theme::secondaryText(dark_));
    for (PanelText* digits : {clockHours_, clockColon_, clockMinutes_}) {
        // The clock's parts paint their own ground, so it has to follow the page colour or they
        // would stand out as boxes.
        digits->setBackground(page);
        digits->setColor(text);
    }
    // The loop above gave the colon the text colour. If it is in its hidden half second, it has to
    // go back to the page colour, because render touches it only at the next change.
    if (!colon_) clockColon_->setColor(page);
    day_->setDark(dark_);
    repaints_.add(rect());
    update();
}

// Compares the fields of the state with what was shown last and passes on the differences. Changes
// that can move or resize something set a flag, so several of them in one frame lead to a single
// layOut at the end, when all texts are in place.
void ProjectorView::render(const RenderFrame& frame)
{
    const ClockState& state = frame.state;
    if (frame.dark != dark_) {
        dark_ = frame.dark;
        applyScheme();
    }
    // Has to run before the index is handled below: on a new day it may replace periods_ and reset
    // shownIndex_.
    showDay(frame.now);
    bool relayout = false;

    // The time is four digits without a colon: "0945" becomes "09" and "45". A text of another
    // length is ignored and the last time stays.
    if (state.time != shownTime_ && state.time.size() == 4) {
        shownTime_ = state.time;
        const QString time = QString::fromStdString(state.time);
        clockHours_->setText(time.left(2));
        clockMinutes_->setText(time.mid(2, 2));
    }
    if (const bool colon = colonShown(frame); colon != colon_) {
        colon_ = colon;
        // Hidden by painting it in the page colour, so the part keeps its place and no layout is
        // needed.
        clockColon_->setColor(colon ? theme::text(dark_) : theme::pageBackground(dark_));
    }
    source_->setText(frame.source);

    const bool counting = state.remaining.has_value();
    if (counting != counting_) {
        counting_ = counting;
        relayout = true;
        // The casts give the list a single element type; it mixes PanelText and SegmentBar
        // pointers.
        for (PanelPart* part :
             {static_cast<PanelPart*>(status_), static_cast<PanelPart*>(label_),
              static_cast<PanelPart*>(countMinutes_), static_cast<PanelPart*>(countColon_),
              static_cast<PanelPart*>(countSeconds_), static_cast<PanelPart*>(bar_),
              static_cast<PanelPart*>(next_)})
            part->setShown(counting);
        for (PanelPart* part : {greeting_, freeStatus_, freeNext_}) part->setShown(!counting);
        // panel_ is still the rectangle of the old arrangement here; layOut at the end computes
        // the new one.
        repaints_.add(panel_);
        update(panel_);
    }
    if (state.status != shownStatus_) {
        shownStatus_ = state.status;
        const QString status = QString::fromStdString(state.status);
        status_->setText(status);
        // Both versions get the text, so the hidden one is current when the view switches. The |=
        // does not short-circuit, unlike ||, so setText runs even if a layout is already due.
        relayout |= freeStatus_->setText(status);
    }
    if (state.index != shownIndex_) {
        shownIndex_ = state.index;
        // The index may be missing or lie outside the plan; the range is then hidden rather than
        // read from beyond the list.
        const bool known = state.index && *state.index >= 0 && *state.index < int(periods_.size());
        if (known)
            range_->setText(QString::fromStdString(periods_[std::size_t(*state.index)].range()) +
                            QStringLiteral(" Uhr"));
        range_->setShown(known);
        day_->setMarked(state.index);
    }
    if (state.next != shownNext_) {
        shownNext_ = state.next;
        const QString next = QString::fromStdString(state.next);
        next_->setText(next);
        // This text may wrap to a second line, which changes the height of the centred block in
        // layOutFreeDay.
        relayout |= freeNext_->setText(next);
    }
    // Label and greeting are compared only in their own mode. What changes in the meantime is not
    // recorded as shown, so the comparison catches up after the switch.
    if (counting) {
        if (state.label != shownLabel_) {
            shownLabel_ = state.label;
            label_->setText(QString::fromStdString(state.label).toUpper());
        }
        // layOutCountdown sizes the font by the count of digits, so the result of show decides
        // whether a layout is due.
        relayout |= numbers_.show(*state.remaining);
        bar_->setProgress(state.progress);
    } else if (state.greeting != shownGreeting_) {
        shownGreeting_ = state.greeting;
        relayout |= greeting_->setText(QString::fromStdString(state.greeting));
    }
    if (relayout) layOut();
}

// The day's plan is asked only when the day changed.
void ProjectorView::showDay(Instant now)
{
    if (!shownDay_.turned(school_, now)) return;
    const DayPlan plan = school_.dayPlan(now);
    std::vector<Slot> periods = listedPeriods(plan, school_.plan());
    // An equal plan, as on most ordinary days, keeps the rows and the mark as they are.
    if (periods == periods_) return;
    // Has to be taken before periods is moved from in the next step.
    const bool count = periods.size() != periods_.size();
    periods_ = std::move(periods);
    day_->setPeriods(periods_);
    // Makes even an unchanged index count as new, so that render looks up the new range and sets
    // the mark that setPeriods dropped.
    shownIndex_.reset();
    // The count of rows decides their font size and with it the column's width.
    if (count) layOut();
}

void ProjectorView::layOut()
{
    const int w = width();
    const int h = height();
    // Too small for the sums below; the last layout stays until resizeEvent brings a usable size.
    if (w < 64 || h < 64) return;
    const double u = h / 100.0;
    const int edge = px(margin * u);
    const int space = px(gap * u);
    const DigitShape& shape = digitShape();

    // The clock at the top right, its digits' ink a tenth of the height.
    const int clockSize = int(std::ceil(h * clockInk / shape.ink)) + 1;
    // At a height of 1080 and ink of 0.7 of the font size, the clock needs 108 / 0.7 = 154.3,
    // rounded up to 155 and one added: 156. The fonts are set in a loop of their own because the
    // widths below depend on them.
    for (PanelText* t : {clockHours_, clockColon_, clockMinutes_})
        setPixelSize(t, clockSize, QFont::Bold);
    const int clockWidth =
        clockHours_->naturalWidth() + clockColon_->naturalWidth() + clockMinutes_->naturalWidth();
    // The three parts are placed edge to edge from here, so that the minutes end at the right
    // margin.
    int x = w - edge - clockWidth;
    for (PanelText* t : {clockHours_, clockColon_, clockMinutes_}) {
        t->layOut({x, edge}, t->naturalWidth());
        x += t->naturalWidth();
    }
    int top = edge + clockHours_->lineHeight();

    // The period, its range and the clock's source at the top left.
    setPixelSize(status_, px(statusSize * u), QFont::Bold);
    setPixelSize(range_, px(rangeSize * u), QFont::Normal);
    setPixelSize(source_, px(sourceSize * u), QFont::Medium, sourceSize * u * 0.08);
    const int columnWidth = std::max(1, w - 2 * edge - clockWidth - space);
    int y = edge;
    y += status_->layOut({edge, y}, columnWidth);
    // Laid out even while hidden, so the source line below does not jump when the range appears.
    y += range_->layOut({edge, y}, columnWidth);
    y += source_->layOut({edge, y}, columnWidth);
    // Whichever reaches lower, the clock or the left column, decides where the panel and the day's
    // rows begin.
    top = std::max(top, y) + space;

    // The day's rows at the right, below the clock.
    int right = w - edge;
    if (variant_ == Variant::CountdownDay) {
        const int height = h - edge - top;
        // Avoids a division by zero for a day without periods.
        const int rows = std::max(1, day_->rows());
        // The reverse of rowPitch: the font size at which the rows fill the height at 1.6 lines
        // each. With height 800, a screen of 1080 and a line share of 1.2, 14 rows give (800 -
        // 32.4) / 14 / 1.92 = 28.6, so 28; 16 rows give 24.
        const double fitting =
            (height - 2 * 0.5 * daySize * u) / rows / (lineShare(QFont::Normal) * 1.6);
        // Smaller, down to the least, until the widest row fits its share.
        const int least = int(std::ceil(h * dayText));
        // The least size wins over the fitting one: where 16 rows would need 24, the font stays at
        // 27 and rowPitch moves the rows closer together.
        int size = std::max(least, std::min(px(daySize * u), int(fitting)));
        day_->setPixelSize(size);
        while (size > least && day_->naturalWidth() > int(w * dayShare)) day_->setPixelSize(--size);
        // At the least size the rows may still be wider than the share; the column is then cut to
        // it and periodrow::paint elides the names.
        const int dayWidth = std::min(day_->naturalWidth(), int(w * dayShare));
        day_->setProperty("rowsWhole", day_->naturalWidth() <= dayWidth);
        day_->place(QRect(w - edge - dayWidth, top, dayWidth, height));
        // The panel and the line below it end here, one gap left of the column.
        right = w - edge - dayWidth - space;
    }

    // "Danach: …" along the bottom, below the yellow.
    setPixelSize(next_, px(nextSize * u), QFont::Normal);
    const int nextHeight = next_->lineHeight();
    int bottom = h - edge;
    // On a free day this line is hidden, so the panel reaches down to the margin.
    if (counting_) {
        next_->layOut({edge, h - edge - nextHeight}, right - edge);
        bottom -= nextHeight + space;
    }
    panel_ = QRect(edge, top, std::max(1, right - edge), std::max(1, bottom - top));
    const int pad = px(panelPadding * u);
    const QRect inner = panel_.adjusted(pad, pad, -pad, -pad);
    if (counting_)
        layOutCountdown(inner);
    else
        layOutFreeDay(inner);
    // The bar's old place, taken before it is resized and moved.
    const QRect barBox = controls_->isHidden() ? QRect() : controls_->geometry();
    QFont barFont = font();
    barFont.setPixelSize(std::max(13, px(barFontSize * u)));
    controls_->setFont(barFont);
    // Needs the new font, and the centring below needs the new width, so the order of these calls
    // matters.
    controls_->adjustSize();
    controls_->move((w - controls_->width()) / 2, edge / 2);
    if (barBox.isValid()) update(barBox);
    update();
}

void ProjectorView::layOutCountdown(const QRect& inner)
{
    const double u = height() / 100.0;
    const DigitShape& shape = digitShape();
    setPixelSize(label_, px(labelSize * u), QFont::DemiBold, labelSize * u * 0.08);
    const int labelHeight = label_->layOut(inner.topLeft(), inner.width());
    const int barTall = px(barHeight * u);
    // QRect::bottom() is the last row inside, hence the 1 that makes the bar end flush with the
    // inner edge.
    const int barTop = inner.bottom() + 1 - barTall;
    bar_->place(QRect(inner.left(), barTop, inner.width(), barTall));
    // The segments a third of the bar's height apart, so that they stay
    // apart from afar.
    bar_->setSpacing(std::max(2, barTall / 3));

    // The numbers take what is left between, as large as height and width allow.
    const int top = inner.top() + labelHeight + px(u);
    // What lies between the label and the bar, less a small gap at each; at least 1 for very low
    // windows.
    const int room = std::max(1, barTop - px(1.5 * u) - top);
    const int digits = int(countMinutes_->text().size() + countSeconds_->text().size());
    // Counts at least four digits, so the font does not grow when the minutes drop to one digit;
    // more than four make it smaller. With a cell of 0.6 and a colon of 0.3 the line is 2.7 font
    // sizes wide: 1200 of width allow 444, while a room of 500 at a line share of 1.2 allows 416,
    // which is used.
    const double em = std::max(digits, 4) * shape.cell + shape.colon;
    const int size = std::max(8, int(std::floor(std::min(room / shape.line, inner.width() / em))));
    for (PanelText* t : {countMinutes_, countColon_, countSeconds_})
        setPixelSize(t, size, QFont::Bold);
    // Measured at the final font rather than taken from the ratios, so that the group is centred
    // exactly.
    const int group =
        countMinutes_->naturalWidth() + countColon_->naturalWidth() + countSeconds_->naturalWidth();
    int x = inner.left() + (inner.width() - group) / 2;
    const int y = top + (room - countMinutes_->lineHeight()) / 2;
    for (PanelText* t : {countMinutes_, countColon_, countSeconds_}) {
        t->layOut({x, y}, t->naturalWidth());
        x += t->naturalWidth();
    }
}

void ProjectorView::layOutFreeDay(const QRect& inner)
{
    const double u = height() / 100.0;
    const int space = px(gap * u);
    setPixelSize(greeting_, px(greetingSize * u), QFont::Bold);
    setPixelSize(freeStatus_, px(freeStatusSize * u), QFont::Bold);
    setPixelSize(freeNext_, px(freeNextSize * u), QFont::Normal);
    // Status and next line get their heights first; the greeting has to make do with the rest, as
    // it is the one that can shrink.
    const int statusHeight = freeStatus_->heightAt(inner.width());
    const int nextHeight = freeNext_->heightAt(inner.width());
    const int greetingRoom = std::max(1, inner.height() - statusHeight - nextHeight - 2 * space);
    // heightAt ignores the minimum scale, so a greeting too tall for its room is counted as
    // filling it. With 700 of height, 70 and 60 for the other texts and gaps of 27, the room is
    // 516; a greeting of 170 makes a total of 354, and the block starts 173 below the top.
    const int greetingHeight = std::min(greeting_->heightAt(inner.width()), greetingRoom);
    const int total = greetingHeight + statusHeight + nextHeight + 2 * space;
    // A block taller than the panel starts at its top edge instead of above it.
    int y = inner.top() + std::max(0, (inner.height() - total) / 2);
    // Moves on by the height really used, which may be less than estimated once the text has
    // shrunk.
    y += greeting_->layOut({inner.left(), y}, inner.width(), greetingRoom) + space;
    y += freeStatus_->layOut({inner.left(), y}, inner.width()) + space;
    freeNext_->layOut({inner.left(), y}, inner.width());
}

void ProjectorView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Covers the whole exposed rectangle, as WA_OpaquePaintEvent demands, also under the panel's
    // rounded corners.
    painter.fillRect(event->rect(), theme::pageBackground(dark_));
    // Spares the antialiased panel when only the page is exposed. Before the first layout panel_
    // is a null rectangle, which intersects nothing.
    if (!event->rect().intersects(panel_)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::yellow());
    const qreal radius = height() / 100.0 * 2;
    painter.drawRoundedRect(QRectF(panel_), radius, radius);
}

void ProjectorView::resizeEvent(QResizeEvent*)
{
    // All sizes derive from the height, so a new size means a full layout.
    layOut();
}
