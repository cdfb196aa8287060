// SPDX-License-Identifier: GPL-3.0-or-later
#include "noticeband.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "theme.h"

namespace {

// Lengths at factor 1, in points.
constexpr int padX = 10;  // from the marked edge and the right end to the text
constexpr int padY = 3;
constexpr int edgeWidth = 4;
constexpr qreal radius = 5;
constexpr int defaultWidth = 648;

}  // namespace

NoticeBand::NoticeBand(QWidget* parent) : QWidget(parent), font_(theme::uiFont(10, QFont::DemiBold))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets a layout ask heightForWidth(), since a narrower band may wrap into more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool NoticeBand::setText(const QString& text)
{
    if (text == text_) return false;
    text_ = text;
    showTexts();
    updateGeometry();
    update();
    return true;
}

// The detail is not painted, so neither geometry nor pixels need an update here.
void NoticeBand::setDetail(const QString& detail)
{
    if (detail == detail_) return;
    detail_ = detail;
    showTexts();
}

// The tooltip tells the admin why; without a detail the line itself is the
// tooltip, so that a line cut in the compact window can still be read whole.
void NoticeBand::showTexts()
{
    setToolTip(detail_.isEmpty() ? text_ : detail_);
    setAccessibleName(text_);
    setAccessibleDescription(detail_);
}

void NoticeBand::setDark(bool dark)
{
    if (dark == dark_) return;
    dark_ = dark;
    // Only colours differ between the schemes, so the size stays and a repaint is enough.
    update();
}

void NoticeBand::setScale(qreal factor)
{
    if (factor == scale_) return;
    scale_ = factor;
    updateGeometry();
    update();
}

void NoticeBand::setMaxLines(int lines)
{
    // linesAt() compares for equality with a count that starts at 1; a limit of 0 would never
    // match and so would not limit anything.
    lines = std::max(lines, 1);
    if (lines == maxLines_) return;
    maxLines_ = lines;
    updateGeometry();
    update();
}

QFont NoticeBand::scaledFont() const
{
    QFont font = font_;
    // Rounded to whole pixels and kept at 1 or more, as Qt refuses a pixel size of 0: 13 px at
    // factor 1.5 gives 19.5, so 20.
    font.setPixelSize(std::max(1, int(std::lround(font_.pixelSize() * scale_))));
    return font;
}

int NoticeBand::toPixels(int points) const
{
    return int(std::lround(points * scale_));
}

// The one place that breaks the text: heightForWidth(), paintEvent() and shownLines() all use it,
// so the height asked for fits the lines painted at that width.
QStringList NoticeBand::linesAt(int width) const
{
    const QFont font = scaledFont();
    const QFontMetrics metrics(font);
    // The edge and the padding on both sides take 4 + 2 * 10 = 24 points: at factor 1 a width of
    // 648 leaves 624 for the text.
    const int inner = std::max(1, width - toPixels(edgeWidth + 2 * padX));
    QStringList lines;
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // A word wider than the line is broken inside instead of running past the right end.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(inner);
            if (lines.size() + 1 == maxLines_) {
                // The last line there is room for takes the rest of the text.
                QString rest = paragraph.mid(line.textStart());
                // Later paragraphs join this line with spaces in place of their line breaks. With
                // a limit of 2, "A\nB\nC" gives "A" and "B C".
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                const bool more = line.textStart() + line.textLength() < paragraph.size() ||
                                  p + 1 < paragraphs.size();
                // elidedText() returns the text unchanged if it fits, so joined paragraphs get an
                // ellipsis only when they are too wide.
                lines << (more ? metrics.elidedText(rest, Qt::ElideRight, inner) : rest.trimmed());
                layout.endLayout();
                return lines;
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

int NoticeBand::heightForWidth(int width) const
{
    // Splitting an empty text still yields one paragraph, and the padding would add to it; without
    // text the band is to take no height.
    if (text_.isEmpty()) return 0;
    const auto lines = int(linesAt(width).size());
    // Two lines of 16 px at factor 1 need 2 * 16 + 2 * 3 = 38 px.
    return lines * QFontMetrics(scaledFont()).height() + 2 * toPixels(padY);
}

QSize NoticeBand::sizeHint() const
{
    const int width = toPixels(defaultWidth);
    return QSize(width, heightForWidth(width));
}

QSize NoticeBand::minimumSizeHint() const
{
    // The minimum width of 0 lets the window get narrower than the text, while the height follows
    // the present width, or the default one while the width is 0.
    return QSize(0, heightForWidth(width() > 0 ? width() : toPixels(defaultWidth)));
}

void NoticeBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box(rect());
    const qreal r = radius * scale_;
    painter.setBrush(theme::noticeBackground(dark_));
    painter.drawRoundedRect(box, r, r);
    // The edge keeps the band's rounded outline: the band's own shape clips it.
    QPainterPath outline;
    outline.addRoundedRect(box, r, r);
    painter.setClipPath(outline);
    painter.fillRect(QRectF(box.left(), box.top(), edgeWidth * scale_, box.height()),
                     theme::noticeEdge(dark_));
    // Lifted before the text, which is placed by its padding and not cut by the outline.
    painter.setClipping(false);

    const QFont font = scaledFont();
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(theme::noticeText(dark_));
    const int left = toPixels(edgeWidth + padX);
    // drawText() takes the baseline, not the top: with a padding of 3, an ascent of 12 and a
    // height of 16 the lines sit at 15 and 31.
    int baseline = toPixels(padY) + metrics.ascent();
    for (const QString& line : linesAt(width())) {
        painter.drawText(QPoint(left, baseline), line);
        baseline += metrics.height();
    }
}
