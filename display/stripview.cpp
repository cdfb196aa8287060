// SPDX-License-Identifier: GPL-3.0-or-later
#include "stripview.h"

#include <algorithm>

#include <QPainter>

#include "panelaccessibility.h"
#include "paneltext.h"
#include "segments.h"
#include "theme.h"

namespace {

// Lengths of the strip at factor 1, in points.
constexpr int margin = 12;
constexpr int gap = 12;
constexpr int barWidth = 100;
constexpr int barHeight = 5;  // slim: the bar is a hint, the numbers are read
constexpr int segmentSpacing = 2;

}  // namespace

StripView::StripView(QWidget* parent)
    : Panel(parent),
      name_(new PanelText(&repaints(), this, theme::uiFont(16, QFont::Bold), theme::ink())),
      minutes_(new PanelText(&repaints(), this, theme::uiFont(26, QFont::Bold), theme::ink())),
      colon_(new PanelText(&repaints(), this, theme::uiFont(26, QFont::Bold), theme::ink())),
      seconds_(new PanelText(&repaints(), this, theme::uiFont(26, QFont::Bold), theme::ink())),
      bar_(new SegmentBar(&repaints(), this, segmentSpacing)),
      next_(new PanelText(&repaints(), this, theme::uiFont(13), theme::ink())),
      time_(new PanelText(&repaints(), this, theme::uiFont(18), theme::ink())),
      numbers_({.minutes = minutes_, .seconds = seconds_}, CountdownNumbers::Minutes::Plain)
{
    panel::installAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    name_->setObjectName(QStringLiteral("stripName"));
    minutes_->setObjectName(QStringLiteral("stripMinutes"));
    seconds_->setObjectName(QStringLiteral("stripSeconds"));
    bar_->setObjectName(QStringLiteral("stripBar"));
    next_->setObjectName(QStringLiteral("stripNext"));
    time_->setObjectName(QStringLiteral("stripTime"));
    // A long name from a school's own file shrinks a little, then is elided.
    name_->setMinimumScale(0.75);
    next_->setMinimumScale(0.8);
    colon_->setText(QStringLiteral(":"));
    // The seconds change every second and the minutes every minute: they
    // paint the yellow below themselves, so that the strip is not repainted
    // with them, and come from cached pixmaps of their digits.
    for (PanelText* number : {minutes_, seconds_, time_}) {
        number->setTabular(true);
        number->setBackground(theme::yellow());
    }
    minutes_->setAlignment(Qt::AlignRight);
    // Widths to lay out by before the first render.
    minutes_->setText(QStringLiteral("0"));
    seconds_->setText(QStringLiteral("00"));
    time_->setText(QStringLiteral("00:00"));
    next_->setShown(false);
    // Its own parts exist now; the base has nothing to lay out yet.
    StripView::layOut();
    repaints().clear();
}

std::vector<PanelPart*> StripView::parts() const
{
    return {name_, minutes_, colon_, seconds_, bar_, next_, time_};
}

QSize StripView::sizeHint() const
{
    return contentSize() * scale();
}

int StripView::heightAt(int) const
{
    return contentSize().height();
}

void StripView::render(const RenderFrame& frame)
{
    const ClockState& state = frame.state;
    const bool counting = state.remaining.has_value();
    bool relayout = counting != counting_;
    counting_ = counting;
    for (PanelPart* part : std::initializer_list<PanelPart*>{minutes_, colon_, seconds_, bar_})
        part->setShown(counting);
    next_->setShown(!counting);

    if (state.status != shownName_) {
        shownName_ = state.status;
        relayout |= name_->setText(QString::fromStdString(state.status));
    }
    if (counting) {
        relayout |= numbers_.show(*state.remaining);
        bar_->setProgress(state.progress);
    } else if (state.next != shownNext_) {
        shownNext_ = state.next;
        relayout |= next_->setText(QString::fromStdString(state.next));
    }
    // "HHmm": the colon stays, so the time repaints once a minute.
    if (state.time != shownTime_ && state.time.size() == 4) {
        shownTime_ = state.time;
        time_->setText(
            QString::fromStdString(state.time.substr(0, 2) + ":" + state.time.substr(2)));
    }
    if (relayout) layOut();
}

// Left to right: the name, the countdown, the bar, the time at the right
// edge; all on the baseline of the countdown, which is centred in the height.
void StripView::layOut()
{
    const QSize size = contentSize();
    const int baseline = (size.height() - seconds_->lineHeight()) / 2 + seconds_->ascent();
    const auto onBaseline = [baseline](PanelText* text, int left, int width) {
        text->layOut({left, baseline - text->ascent()}, width);
    };
    const int timeWidth = time_->naturalWidth();
    const int timeLeft = size.width() - margin - timeWidth;
    onBaseline(time_, timeLeft, timeWidth);

    int right = timeLeft - gap;  // where the middle ends
    if (counting_) {
        const int barLeft = right - barWidth;
        bar_->place(QRect(barLeft, (size.height() - barHeight) / 2, barWidth, barHeight));
        // Two digits' room for the minutes, so that the countdown stands still
        // from 10:00 down to 0:00.
        const int secondsWidth = seconds_->naturalWidth();
        const int colonWidth = colon_->naturalWidth();
        const int minutesWidth = std::max(minutes_->naturalWidth(), secondsWidth);
        const int secondsLeft = barLeft - gap - secondsWidth;
        onBaseline(seconds_, secondsLeft, secondsWidth);
        onBaseline(colon_, secondsLeft - colonWidth, colonWidth);
        onBaseline(minutes_, secondsLeft - colonWidth - minutesWidth, minutesWidth);
        right = secondsLeft - colonWidth - minutesWidth - gap;
        onBaseline(name_, margin, std::max(0, right - margin));
    } else {
        const int nameWidth = std::min(name_->naturalWidth(), (right - margin) / 2);
        onBaseline(name_, margin, nameWidth);
        const int nextLeft = margin + nameWidth + gap;
        onBaseline(next_, nextLeft, std::max(0, right - nextLeft));
    }
}

void StripView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), theme::yellow());
}
