// SPDX-License-Identifier: GPL-3.0-or-later
#include "dayview.h"

#include <algorithm>

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <klingelwerk/buildconfig.h>

#include "panelaccessibility.h"
#include "paneltext.h"
#include "tabular.h"
#include "theme.h"

namespace {

constexpr int panelMargin = 16;
constexpr int panelSpacing = 5;
constexpr qreal panelRadius = 15;
constexpr int headingExtra = 8;    // below the heading
constexpr int calendarExtra = 10;  // above the calendar notice
constexpr int rowPadding = 8;
constexpr qreal rowRadius = 6;
constexpr int rowSpacing = 8;      // least space between a row's name and range
constexpr int canteenStart = 675;  // 11:15, the long break
constexpr int defaultWidth = 355;
// Period names come from a school's own plan and may be of any length; a row
// shows a few dozen characters at most.
constexpr int nameBound = 300;

}  // namespace

// One period: name on the left, range on the right; the running one in ink
// and yellow, breaks tinted.
class DayRow : public PanelPart {
public:
    DayRow(RepaintLog* log, QWidget* parent, const Slot& slot)
        : PanelPart(log, parent),
          name_(QString::fromStdString(slot.name).left(nameBound) +
                (slot.start == canteenStart ? QStringLiteral(" · Mensazeit") : QString())),
          range_(QString::fromStdString(slot.range())),
          pause_(slot.pause)
    {
        setAccessibleName(name_ + QLatin1Char(' ') + range_);
    }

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

    static int rowHeight()
    {
        const int text =
            std::max(QFontMetrics(font(false)).height(), QFontMetrics(font(true)).height());
        return text + 2 * rowPadding;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        toPoints(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRect rect(QPoint(0, 0), box().size());
        if (marked_ || pause_) {
            painter.setBrush(marked_ ? theme::ink() : theme::breakTint());
            painter.drawRoundedRect(QRectF(rect), rowRadius, rowRadius);
        }

        const QFont f = font(marked_);
        const QFontMetrics fm(f);
        painter.setFont(f);
        painter.setPen(marked_ ? theme::yellow() : theme::text(dark_));
        const QRect inner = rect.adjusted(rowPadding, rowPadding, -rowPadding, -rowPadding);
        const int baseline = inner.top() + (inner.height() - fm.height()) / 2 + fm.ascent();
        const int rangeWidth = panel::tabularAdvance(fm, range_);
        panel::drawTabular(painter, QPointF(inner.right() + 1 - rangeWidth, baseline), range_);
        const int nameWidth = std::max(0, inner.width() - rangeWidth - rowSpacing);
        painter.drawText(QPoint(inner.left(), baseline),
                         fm.elidedText(name_, Qt::ElideRight, nameWidth));
    }

private:
    static QFont font(bool marked)
    {
        return theme::uiFont(12, marked ? QFont::DemiBold : QFont::Normal);
    }

    QString name_;
    QString range_;
    bool pause_;
    bool marked_ = false;
    bool dark_ = false;
};

// "Ferientermine Niedersachsen ↗", drawn as a link; a click, Return, Enter
// or Space with the keyboard focus on it (reached with Tab), or a press by
// assistive technology runs the panel's opener.
class DayLink : public PanelPart {
    Q_OBJECT
public:
    DayLink(RepaintLog* log, QWidget* parent, std::function<void()> onActivate)
        : PanelPart(log, parent), font_(theme::captionFont()), onActivate_(std::move(onActivate))
    {
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }

    Q_INVOKABLE void activate() { onActivate_(); }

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
    static QString text() { return QStringLiteral("Ferientermine Niedersachsen ↗"); }

    QFont font_;
    std::function<void()> onActivate_;
    bool dark_ = false;
    bool pressed_ = false;
};

DayView::DayView(QWidget* parent)
    : QWidget(parent),
      heading_(new PanelText(&repaints_, this, theme::uiFont(17, QFont::Bold), theme::text(false))),
      calendar_(new PanelText(&repaints_, this, theme::captionFont(), theme::secondaryText(false))),
      link_(new DayLink(&repaints_, this,
                        [this] {
                            if (opener_) opener_(address_);
                        })),
      address_(QStringLiteral("https://") + QString::fromUtf8(buildconfig::ministryHost) +
               QStringLiteral("/startseite/service/ferientermine/")),
      opener_(defaultUrlOpener())
{
    panel::installAccessibility();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setText(QStringLiteral("Dein Schultag"));
    const auto& slots = SchoolClock::slots();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i] = new DayRow(&repaints_, this, slots[i]);
        rows_[i]->setObjectName(QStringLiteral("row%1").arg(i));
    }
    calendar_->setObjectName(QStringLiteral("calendar"));
    // Three lines hold every notice the calendar gives; a longer text (a
    // holiday name from a school's own file) is cut with an ellipsis.
    calendar_->setMaxLines(3);
    link_->setObjectName(QStringLiteral("link"));

    layOut();
    repaints_.clear();
}

void DayView::setScale(qreal factor)
{
    if (factor == scale_) return;
    scale_ = factor;
    heading_->setScale(factor);
    calendar_->setScale(factor);
    link_->setScale(factor);
    for (DayRow* row : rows_) row->setScale(factor);
    updateGeometry();
    layOut();
    update();
}

void DayView::render(const RenderFrame& frame)
{
    const ClockState& state = frame.state;
    if (frame.dark != dark_) {
        dark_ = frame.dark;
        // Everything takes the new scheme: one repaint of the whole panel.
        repaints_.add(rect());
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

    if (state.calendar != shownCalendar_) {
        shownCalendar_ = state.calendar;
        if (calendar_->setText(QString::fromStdString(state.calendar))) layOut();
    }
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

    const int rowHeight = DayRow::rowHeight();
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
    const Layout l = measure(std::max(int(std::floor(width() / scale_ + 1e-6)), 1));
    heading_->layOut(l.heading.topLeft(), l.heading.width());
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->place(l.rows[i]);
    calendar_->layOut(l.calendar.topLeft(), l.calendar.width());
    link_->place(l.link);
    if (l.height != height_) {
        height_ = l.height;
        updateGeometry();
    }
}

int DayView::toPixels(int points) const
{
    return int(std::ceil(points * scale_ - 1e-6));
}

int DayView::heightForWidth(int width) const
{
    return toPixels(measure(int(std::floor(width / scale_ + 1e-6))).height);
}

QSize DayView::sizeHint() const
{
    return QSize(toPixels(defaultWidth), toPixels(measure(defaultWidth).height));
}

void DayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::dayPanel(dark_));
    painter.drawRoundedRect(QRectF(rect()), panelRadius * scale_, panelRadius * scale_);
}

void DayView::resizeEvent(QResizeEvent*)
{
    layOut();
}

#include "dayview.moc"
