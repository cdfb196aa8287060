// SPDX-License-Identifier: GPL-3.0-or-later
#include "dayview.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <klingelwerk/buildconfig.h>

#include "panelaccessibility.h"
#include "paneltext.h"
#include "periodrow.h"
#include "shownday.h"
#include "theme.h"

namespace {

constexpr int panelMargin = 16;
constexpr int panelSpacing = 5;
constexpr qreal panelRadius = 15;
constexpr int headingExtra = 8;    // below the heading
constexpr int calendarExtra = 10;  // above the calendar notice
constexpr int rowPadding = 8;
constexpr qreal rowRadius = 6;
constexpr qreal markedEdge = 1.5;  // width of the running row's edge
constexpr int rowSpacing = 8;      // least space between a row's name and range
// The shipped plan's row count; more rows share its height.
constexpr int roomyRows = 14;

}  // namespace

// One period: name on the left, range on the right; the running one in ink
// and yellow, breaks tinted. A period cut from the day (teaching ends before
// it) is dimmed and struck through, and says so to assistive technology.
class DayRow : public PanelPart {
public:
    DayRow(RepaintLog* log, QWidget* parent, const Slot& slot)
        : PanelPart(log, parent),
          name_(periodrow::name(slot)),
          range_(QString::fromStdString(slot.range())),
          pause_(slot.pause)
    {
        setAccessibleName(name_ + QLatin1Char(' ') + range_);
    }

    void setCut(bool cut)
    {
        if (cut == cut_) return;
        cut_ = cut;
        showName();
        requestUpdate();
    }
    bool cut() const { return cut_; }

    void setOver(bool over)
    {
        if (over == over_) return;
        over_ = over;
        showName();
        requestUpdate();
    }
    bool over() const { return over_; }

    void setMarked(bool marked)
    {
        if (marked != marked_) {
            marked_ = marked;
            requestUpdate();
        }
    }
    void setDark(bool dark)
    {
        if (dark != dark_) {
            dark_ = dark;
            requestUpdate();
        }
    }
    bool marked() const { return marked_; }

    static int textHeight()
    {
        return std::max(QFontMetrics(font(false)).height(), QFontMetrics(font(true)).height());
    }
    // With more than the shipped 14 rows, the padding shrinks so that all
    // rows together take no more height than 14 did; the text keeps a pixel
    // above and below.
    static int rowHeight(std::size_t rows)
    {
        const int roomy = textHeight() + 2 * rowPadding;
        if (rows <= roomyRows) return roomy;
        const int share =
            (roomyRows * (roomy + panelSpacing)) / static_cast<int>(rows) - panelSpacing;
        return std::max(textHeight() + 2, share);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        toPoints(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRect rect(QPoint(0, 0), box().size());
        if (marked_) {
            // The edge runs just inside the row, where the ink meets the panel.
            painter.setPen(QPen(theme::markedRowEdge(dark_), markedEdge));
            painter.setBrush(theme::ink());
            const qreal inset = markedEdge / 2;
            painter.drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset),
                                    rowRadius - inset, rowRadius - inset);
            painter.setPen(Qt::NoPen);
        } else if (pause_) {
            painter.setBrush(theme::breakTint());
            painter.drawRoundedRect(QRectF(rect), rowRadius, rowRadius);
        }

        QFont f = font(marked_);
        f.setStrikeOut(cut_ && !marked_);
        const QFontMetrics fm(f);
        painter.setFont(f);
        painter.setPen(marked_ ? theme::yellow()
                       : cut_  ? theme::cutText(dark_)
                       : over_ ? theme::pastText(dark_)
                               : theme::text(dark_));
        const int pad = std::min(rowPadding, std::max(0, (rect.height() - fm.height()) / 2));
        const QRect inner = rect.adjusted(rowPadding, pad, -rowPadding, -pad);
        periodrow::paint(painter, fm, inner, {.name = name_, .range = range_}, rowSpacing);
    }

private:
    static QFont font(bool marked)
    {
        return theme::uiFont(12, marked ? QFont::DemiBold : QFont::Normal);
    }
    void showName()
    {
        setAccessibleName(name_ + QLatin1Char(' ') + range_ +
                          (cut_    ? QStringLiteral(", entfällt")
                           : over_ ? QStringLiteral(", vorbei")
                                   : QString()));
    }

    QString name_;
    QString range_;
    bool pause_;
    bool marked_ = false;
    bool cut_ = false;
    bool over_ = false;
    bool dark_ = false;
};

// "Ferientermine Niedersachsen ↗", drawn as a link; a click, Return, Enter
// or Space with the keyboard focus on it (reached with Tab), or a press by
// assistive technology runs the panel's opener.
class DayLink : public PanelPart {
    Q_OBJECT
public:
    DayLink(RepaintLog* log, QWidget* parent, QString label, std::function<void()> onActivate)
        : PanelPart(log, parent),
          text_(std::move(label)),
          font_(theme::captionFont()),
          onActivate_(std::move(onActivate))
    {
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }

    Q_INVOKABLE void activate() { onActivate_(); }

    void setText(const QString& text)
    {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text_);
        requestUpdate();
    }

    void setDark(bool dark)
    {
        if (dark != dark_) {
            dark_ = dark;
            requestUpdate();
        }
    }

    QSize boxSize() const
    {
        const QFontMetrics fm(font_);
        return QSize(fm.horizontalAdvance(text()), fm.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        toPoints(painter);
        painter.setFont(font_);
        painter.setPen(theme::linkColor(dark_));
        painter.drawText(QPoint(0, QFontMetrics(font_).ascent()), text());
        if (hasFocus()) {
            // A thin frame along the edge of the part, in the link's colour.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(0.5, 0.5, box().width() - 1, box().height() - 1));
        }
    }
    void focusInEvent(QFocusEvent*) override { requestUpdate(); }
    void focusOutEvent(QFocusEvent*) override { requestUpdate(); }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            event->accept();
            activate();
        } else {
            PanelPart::keyPressEvent(event);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && pressed_ &&
            rect().contains(event->position().toPoint()))
            activate();
        pressed_ = false;
        event->accept();
    }

private:
    QString text() const { return text_; }

    QString text_;  // "Ferientermine Niedersachsen ↗"
    QFont font_;
    std::function<void()> onActivate_;
    bool dark_ = false;
    bool pressed_ = false;
};

namespace {

// The ministry's page of holiday dates; for a configured host its start
// page, as the path differs from ministry to ministry.
QUrl ministryAddress(const std::string& host)
{
    const QString h = QString::fromStdString(host);
    if (host == buildconfig::ministryHost)
        return QUrl(QStringLiteral("https://") + h +
                    QStringLiteral("/startseite/service/ferientermine/"));
    return QUrl(QStringLiteral("https://") + h + QLatin1Char('/'));
}

}  // namespace

DayView::DayView(QWidget* parent, const SchoolPlan& plan) : DayView(parent, SchoolClock({}, plan))
{
}

DayView::DayView(QWidget* parent, const SchoolClock& school)
    : Panel(parent),
      school_(school),
      dayPlan_([school](Instant date) { return school.dayPlan(date); }),
      heading_(
          new PanelText(&repaints(), this, theme::uiFont(17, QFont::Bold), theme::text(false))),
      calendar_(
          new PanelText(&repaints(), this, theme::captionFont(), theme::secondaryText(false))),
      link_(new DayLink(&repaints(), this,
                        QStringLiteral("Ferientermine ") +
                            QString::fromStdString(stateName(school.plan().state)) +
                            QStringLiteral(" ↗"),
                        [this] {
                            if (opener_) opener_(address_);
                        })),
      address_(ministryAddress(school.plan().ministryHost)),
      opener_(defaultUrlOpener())
{
    const SchoolPlan& plan = school.plan();
    panel::installAccessibility();
    setHeightFollowsWidth(QSizePolicy::Preferred);
    setDefaultWidth(355);

    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setText(QStringLiteral("Dein Schultag"));
    makeRows(plan.periods);
    calendar_->setObjectName(QStringLiteral("calendar"));
    // Three lines hold every notice the calendar gives; a longer text (a
    // holiday name from a school's own file) is cut with an ellipsis.
    calendar_->setMaxLines(3);
    link_->setObjectName(QStringLiteral("link"));

    // Its own parts exist now; the base has nothing to lay out yet.
    DayView::layOut();
    repaints().clear();
}

std::vector<PanelPart*> DayView::parts() const
{
    std::vector<PanelPart*> parts{heading_, calendar_, link_};
    parts.insert(parts.end(), rows_.begin(), rows_.end());
    return parts;
}

void DayView::render(const RenderFrame& frame)
{
    const ClockState& state = frame.state;
    showDay(frame.now);
    if (frame.dark != dark_) {
        dark_ = frame.dark;
        // Everything takes the new scheme: one repaint of the whole panel.
        repaints().add(rect());
        update();
        heading_->setColor(theme::text(dark_));
        calendar_->setColor(theme::secondaryText(dark_));
        link_->setDark(dark_);
        for (DayRow* row : rows_) row->setDark(dark_);
    }

    std::optional<int> marked;
    if (state.index && *state.index >= 0 && *state.index < int(rows_.size())) marked = state.index;
    if (marked != marked_) {
        if (marked_) rows_[std::size_t(*marked_)]->setMarked(false);
        if (marked) rows_[std::size_t(*marked)]->setMarked(true);
        marked_ = marked;
    }
    showOver(state);

    if (state.calendar != shownCalendar_) {
        shownCalendar_ = state.calendar;
        if (calendar_->setText(QString::fromStdString(state.calendar))) layOut();
    }
}

// The periods before the running one are over. Between periods (a plan
// with gaps, or before and after the day by the bell's offset) the clock's
// time of day decides: a period is over once its end has passed. A free day
// greys out nothing, as it marks nothing.
void DayView::showOver(const ClockState& state)
{
    // The clock's time of day, "HHmm".
    const QString hhmm = QString::fromStdString(state.time);
    bool hours = false;
    bool minutes = false;
    const int minute = hhmm.left(2).toInt(&hours) * 60 + hhmm.mid(2, 2).toInt(&minutes);
    const bool known = hhmm.size() == 4 && hours && minutes;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        bool over = false;
        if (!dayOff_ && marked_)
            over = int(i) < *marked_;
        else if (!dayOff_ && known)
            over = shownPeriods_[i].end <= minute;
        rows_[i]->setOver(over);
    }
}

bool DayView::over(int row) const
{
    return row >= 0 && row < int(rows_.size()) && rows_[std::size_t(row)]->over();
}

void DayView::makeRows(const std::vector<Slot>& periods)
{
    shownPeriods_ = periods;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        auto* row = new DayRow(&repaints(), this, periods[i]);
        row->setObjectName(QStringLiteral("row%1").arg(i));
        row->setScale(scale());
        row->setDark(dark_);
        rows_.push_back(row);
    }
}

// The day's plan is asked only when the day changed.
void DayView::showDay(Instant now)
{
    if (!shownDay_.turned(school_, now)) return;

    const DayPlan plan = dayPlan_(now);
    dayOff_ = plan.off.has_value();
    // A free day cuts nothing, as the view always did.
    const std::vector<Slot>& periods = listedPeriods(plan, school_.plan());
    if (periods != shownPeriods_) {
        for (DayRow* row : rows_) {
            // A tick's held repaints must not reach a row that is gone.
            std::erase_if(repaints().held, [row](const auto& held) { return held.first == row; });
            delete row;
        }
        rows_.clear();
        marked_.reset();
        makeRows(periods);
        layOut();
        for (DayRow* row : rows_) row->show();
        repaints().add(rect());
        update();
    }
    // Cut from the morning on, so that the class knows early.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->setCut(!plan.off && plan.end && periods[i].end > *plan.end);
}

void DayView::setSchool(const SchoolClock& school)
{
    school_ = school;
    address_ = ministryAddress(school.plan().ministryHost);
    link_->setText(QStringLiteral("Ferientermine ") +
                   QString::fromStdString(stateName(school.plan().state)) + QStringLiteral(" ↗"));
    setDayPlanSource([school](Instant date) { return school.dayPlan(date); });
    layOut();
}

void DayView::setDayPlanSource(DayPlanSource source)
{
    dayPlan_ = std::move(source);
    shownDay_.reset();
}

bool DayView::cut(int row) const
{
    return row >= 0 && row < int(rows_.size()) && rows_[std::size_t(row)]->cut();
}

void DayView::setUrlOpener(UrlOpener opener)
{
    opener_ = std::move(opener);
}

DayView::Layout DayView::measure(int width) const
{
    Layout l;
    const int inner = std::max(0, width - 2 * panelMargin);
    const int x = panelMargin;
    int y = panelMargin;
    l.heading = QRect(x, y, inner, heading_->heightAt(inner));
    y += l.heading.height() + headingExtra;

    l.rows.resize(rows_.size());
    const int rowHeight = DayRow::rowHeight(rows_.size());
    for (QRect& row : l.rows) {
        y += panelSpacing;
        row = QRect(x, y, inner, rowHeight);
        y += rowHeight;
    }

    y += panelSpacing + calendarExtra;
    l.calendar = QRect(x, y, inner, calendar_->heightAt(inner));
    y += l.calendar.height() + panelSpacing;
    l.link = QRect(QPoint(x, y), link_->boxSize());
    l.height = y + l.link.height() + panelMargin;
    return l;
}

void DayView::layOut()
{
    const Layout l = measure(pointWidth());
    heading_->layOut(l.heading.topLeft(), l.heading.width());
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->place(l.rows[i]);
    calendar_->layOut(l.calendar.topLeft(), l.calendar.width());
    link_->place(l.link);
    setLaidOutHeight(l.height);
}

int DayView::heightAt(int width) const
{
    return measure(width).height;
}

void DayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::dayPanel(dark_));
    painter.drawRoundedRect(QRectF(rect()), panelRadius * scale(), panelRadius * scale());
}

#include "dayview.moc"
