// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

// A band of lines for the admin in a warning tint: each line of the text
// wrapped at word boundaries to the band's width, at most maxLines() of them,
// the last one cut with an ellipsis when the text needs more (the tooltip and
// the accessible name keep all of it). Laid out in points at factor 1 and
// painted at scale(). It changes only when its text, scheme or factor does,
// never on a tick of the clock.
class NoticeBand : public QWidget {
public:
    explicit NoticeBand(QWidget* parent = nullptr);

    // Returns whether it changed.
    bool setText(const QString& text);
    const QString& text() const { return text_; }
    // The longer story (a file's error): tooltip and accessible description.
    void setDetail(const QString& detail);
    const QString& detail() const { return detail_; }
    void setDark(bool dark);
    void setScale(qreal factor);
    qreal scale() const { return scale_; }
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }

    // The lines as painted at the band's width.
    QStringList shownLines() const { return linesAt(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont scaledFont() const;
    int toPixels(int points) const;
    QStringList linesAt(int width) const;  // pixels
    void showTexts();

    QString text_;
    QString detail_;
    QFont font_;  // at factor 1
    bool dark_ = false;
    qreal scale_ = 1;
    int maxLines_ = 2;
};
