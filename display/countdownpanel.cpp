// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdownpanel.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QPainter>

#include <klingelwerk/buildconfig.h>

#include "countdownnumbers.h"
#include "lessonsignal.h"
#include "panelaccessibility.h"
#include "paneltext.h"
#include "segments.h"
#include "theme.h"

namespace {

constexpr int panelMargin = 16;
constexpr int panelSpacing = 9;
constexpr qreal panelRadius = 15;
constexpr int timeSpacing = 9;
constexpr int bottomSpacing = 12;
constexpr int segmentSpacing = 3;
constexpr int barHeight = 6;
// Inside the margin, clear of every part, so that the parts need not repaint.
constexpr qreal markWidth = 4;

QString versionLabel()
{
    const std::string_view version = buildconfig::version;
    return QStringLiteral("v") +
           (version.empty() ? QStringLiteral("–") : QString::fromUtf8(version));
}

}  // namespace

CountdownPanel::CountdownPanel(QWidget* parent)
    : Panel(parent),
      label_(new PanelText(&repaints(), this, theme::uiFont(11, QFont::DemiBold), theme::ink())),
      minutes_(new PanelText(&repaints(), this, theme::uiFont(33, QFont::Bold), theme::ink())),
      minutesUnit_(new PanelText(&repaints(), this, theme::uiFont(13), theme::ink())),
      seconds_(new PanelText(&repaints(), this, theme::uiFont(33, QFont::Bold), theme::ink())),
      secondsUnit_(new PanelText(&repaints(), this, theme::uiFont(13), theme::ink())),
      bar_(new SegmentBar(&repaints(), this, segmentSpacing)),
      greeting_(new PanelText(&repaints(), this, theme::uiFont(27, QFont::Bold), theme::ink())),
      next_(new PanelText(&repaints(), this, theme::uiFont(13), theme::ink())),
      version_(new PanelText(&repaints(), this, theme::uiFont(9), theme::versionText())),
      numbers_({.minutes = minutes_, .seconds = seconds_})
{
    panel::installAccessibility();
    setHeightFollowsWidth(QSizePolicy::Expanding);
    setDefaultWidth(400);

    label_->setObjectName(QStringLiteral("label"));
    minutes_->setObjectName(QStringLiteral("minutes"));
    minutesUnit_->setObjectName(QStringLiteral("minutesUnit"));
    seconds_->setObjectName(QStringLiteral("seconds"));
    secondsUnit_->setObjectName(QStringLiteral("secondsUnit"));
    bar_->setObjectName(QStringLiteral("bar"));
    greeting_->setObjectName(QStringLiteral("greeting"));
    next_->setObjectName(QStringLiteral("next"));
    version_->setObjectName(QStringLiteral("version"));

    QFont spaced = label_->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label_->setFont(spaced);
    // Names from a school's own files may be long: the label and the greeting
    // keep to the lines the compact window has room for.
    label_->setMaxLines(2);
    greeting_->setMaxLines(2);
    next_->setMaxLines(nextLines_);
    minutes_->setTabular(true);
    seconds_->setTabular(true);
    // The numbers change every second: they paint the panel's yellow below
    // themselves, so that the panel is not repainted with them.
    minutes_->setBackground(theme::yellow());
    seconds_->setBackground(theme::yellow());
    minutesUnit_->setText(QStringLiteral("Minuten"));
    secondsUnit_->setText(QStringLiteral("Sekunden"));
    version_->setText(versionLabel());
    // The bar says its share from the start, not only from the first render.
    bar_->setProgress(0);
    greeting_->setShown(false);

    // Its own parts exist now; the base has nothing to lay out yet.
    CountdownPanel::layOut();
    repaints().clear();
}

void CountdownPanel::setNextLines(int lines)
{
    if (lines == nextLines_) return;
    nextLines_ = lines;
    next_->setMaxLines(lines);
    layOut();
}

std::vector<PanelPart*> CountdownPanel::parts() const
{
    return {label_, minutes_,  minutesUnit_, seconds_, secondsUnit_,
            bar_,   greeting_, next_,        version_};
}

void CountdownPanel::setLastMinutesMark(bool allowed)
{
    markAllowed_ = allowed;
}

void CountdownPanel::render(const RenderFrame& frame)
{
    const ClockState& state = frame.state;
    // Steady, never blinking: it changes twice per lesson.
    if (const bool marked = markAllowed_ && inLastMinutes(state); marked != marked_) {
        marked_ = marked;
        update();
    }
    const bool counting = state.remaining.has_value();
    bool relayout = counting != counting_;
    counting_ = counting;
    for (PanelPart* part :
         {static_cast<PanelPart*>(label_), static_cast<PanelPart*>(minutes_),
          static_cast<PanelPart*>(minutesUnit_), static_cast<PanelPart*>(seconds_),
          static_cast<PanelPart*>(secondsUnit_), static_cast<PanelPart*>(bar_)})
        part->setShown(counting);
    greeting_->setShown(!counting);

    // Texts are made only from values that differ from the last render's, so
    // that a tick which changes nothing visible builds no strings.
    if (counting) {
        if (state.label != shownLabel_) {
            shownLabel_ = state.label;
            relayout |= label_->setText(QString::fromStdString(state.label).toUpper());
        }
        // A new number moves the texts after it only when its width changes.
        relayout |= numbers_.show(*state.remaining);
        bar_->setProgress(state.progress);
    } else if (state.greeting != shownGreeting_) {
        shownGreeting_ = state.greeting;
        relayout |= greeting_->setText(QString::fromStdString(state.greeting));
    }
    if (state.next != shownNext_) {
        shownNext_ = state.next;
        relayout |= next_->setText(QString::fromStdString(state.next));
    }

    if (relayout) layOut();
}

CountdownPanel::Layout CountdownPanel::measure(int width) const
{
    Layout l;
    const int inner = std::max(0, width - 2 * panelMargin);
    const int x = panelMargin;
    int y = panelMargin;
    const auto block = [](PanelText* text, int left, int top, int w) {
        return QRect(left, top, w, text->heightAt(w));
    };

    if (counting_) {
        l.label = block(label_, x, y, inner);
        y = l.label.bottom() + 1 + panelSpacing;

        // Numbers and units share the baseline of the big numbers' first line.
        const int baseline = y + std::max(minutes_->ascent(), minutesUnit_->ascent());
        int bottom = y;
        int left = x;
        for (auto [text, box] :
             {std::pair{minutes_, &l.minutes}, std::pair{minutesUnit_, &l.minutesUnit},
              std::pair{seconds_, &l.seconds}, std::pair{secondsUnit_, &l.secondsUnit}}) {
            const int w = text->naturalWidth();
            *box = block(text, left, baseline - text->ascent(), w);
            bottom = std::max(bottom, box->bottom() + 1);
            left += w + timeSpacing;
        }
        y = bottom + panelSpacing;

        l.bar = QRect(x, y, inner, barHeight);
        y += barHeight + panelSpacing;
    } else {
        l.greeting = block(greeting_, x, y, inner);
        y = l.greeting.bottom() + 1 + panelSpacing;
    }

    // The version keeps its natural size; the next line gets what is left.
    const int versionWidth = version_->naturalWidth();
    const int versionHeight = version_->lineHeight();
    const int nextWidth = std::max(0, inner - bottomSpacing - versionWidth);
    const int nextHeight = next_->heightAt(nextWidth);
    const int rowHeight = std::max(nextHeight, versionHeight);
    l.next = QRect(x, y + rowHeight - nextHeight, nextWidth, nextHeight);
    l.version =
        QRect(x + inner - versionWidth, y + rowHeight - versionHeight, versionWidth, versionHeight);
    l.height = y + rowHeight + panelMargin;
    return l;
}

void CountdownPanel::layOut()
{
    const Layout l = measure(pointWidth());
    const auto place = [](PanelText* text, const QRect& box) {
        text->layOut(box.topLeft(), box.width());
    };
    if (counting_) {
        place(label_, l.label);
        place(minutes_, l.minutes);
        place(minutesUnit_, l.minutesUnit);
        place(seconds_, l.seconds);
        place(secondsUnit_, l.secondsUnit);
        bar_->place(l.bar);
    } else {
        place(greeting_, l.greeting);
    }
    place(next_, l.next);
    place(version_, l.version);
    setLaidOutHeight(l.height);
}

int CountdownPanel::heightAt(int width) const
{
    return measure(width).height;
}

QSize CountdownPanel::minimumSizeHint() const
{
    return pixelSize(2 * panelMargin + bottomSpacing + version_->naturalWidth() + 120);
}

void CountdownPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::yellow());
    painter.drawRoundedRect(QRectF(rect()), panelRadius * scale(), panelRadius * scale());
    if (marked_) {
        const qreal w = markWidth * scale();
        painter.setPen(QPen(theme::countdownMark(), w));
        painter.setBrush(Qt::NoBrush);
        const qreal r = (panelRadius - markWidth / 2) * scale();
        painter.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r);
    }
}
