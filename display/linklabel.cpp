// SPDX-License-Identifier: GPL-3.0-or-later
#include "linklabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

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
