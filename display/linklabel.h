// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QUrl>

#include "linkopener.h"

// A line of text that opens an address when clicked or, with the keyboard
// focus on it, when Return, Enter or Space is pressed. Plain text until it is
// given a target.
class LinkLabel : public QLabel {
public:
    using QLabel::QLabel;

    // `opener` is not owned and must outlive the label.
    void setTarget(QUrl url, UrlOpener* opener);
    void clearTarget();  // plain text again
    bool isLink() const { return opener_ != nullptr; }
    // Width in pixels of the frame around the text while the keyboard has
    // brought the focus here; 1 by default, as the view's factor sets it.
    void setFocusFrameWidth(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QUrl url_;
    UrlOpener* opener_ = nullptr;
    int frameWidth_ = 1;
};
