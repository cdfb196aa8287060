// SPDX-License-Identifier: GPL-3.0-or-later
#include "linklabel.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

// Turns a plain label into a link and back. A non-null opener_ is the whole link state:
// setTarget() and clearTarget() change it together with underline, cursor, focus policy and
// tooltip, and the mouse, key and paint handlers ask isLink() before they use it.
void LinkLabel::setTarget(QUrl url, UrlOpener* opener)
{
    url_ = std::move(url);
    opener_ = opener;
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(url_.path());
}

void LinkLabel::clearTarget()
{
    url_ = QUrl();
    opener_ = nullptr;
    QFont f = font();
    f.setUnderline(false);
    setFont(f);
    unsetCursor();
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QString());
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (isLink() && event->button() == Qt::LeftButton)
        event->accept();  // so that the release comes here
    else
        QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label opens nothing, so a press can be cancelled by dragging away.
    if (isLink() && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        (*opener_)(url_);
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (isLink() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space))
        (*opener_)(url_);
    else
        QLabel::keyPressEvent(event);
}

void LinkLabel::setFocusFrameWidth(int pixels)
{
    // At width 0 the inner rectangle would equal the box and no frame would be left to paint.
    frameWidth_ = std::max(1, pixels);
    update();
}

// A label draws no focus of its own; the frame is that of the header's
// controls (the palette's highlight), around the text only.
void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    // Qt sets this attribute on the window when the keyboard moves the focus, so a focus gained by
    // a click shows no frame.
    if (!isLink() || !hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    const QRect text = contentsRect();
    // With 80 px of text and a frame of 2 the box is 84 px wide, capped at the contents' width.
    const int textWidth = fontMetrics().horizontalAdvance(this->text()) + 2 * frameWidth_;
    const QRect box(text.topLeft(), QSize(std::min(text.width(), textWidth), text.height()));
    QRegion frame(box);
    frame -= box.adjusted(frameWidth_, frameWidth_, -frameWidth_, -frameWidth_);
    QPainter painter(this);
    for (const QRect& part : frame) painter.fillRect(part, palette().color(QPalette::Highlight));
}
