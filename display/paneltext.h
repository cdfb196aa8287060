// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <climits>
#include <vector>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QMargins>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include "panelpart.h"

// A text in one font and colour: one line, or wrapped at word boundaries up to a
// number of lines with the last one elided. Optionally drawn with tabular
// digits or shrunk to fit its box. Lines are one font height apart with the
// first baseline at the ascent; ink reaching past that box (the dots of a
// capital umlaut, a descender below the descent) widens the part's widget, so
// that nothing the text draws is clipped.
class PanelText : public PanelPart {
    Q_OBJECT
public:
    PanelText(RepaintLog* log, QWidget* parent, const QFont& font, const QColor& color);

    // Each setter repaints only when the value changes; they return whether it did.
    bool setText(const QString& text);
    bool setColor(const QColor& color);
    bool setFont(const QFont& font);
    void setMaxLines(int lines);  // 1 by default; 0: no limit
    void setTabular(bool tabular);
    void setAlignment(Qt::Alignment alignment);  // Qt::AlignLeft or Qt::AlignRight
    // With a factor below 1 the text shrinks, down to that share of its font
    // size, until it fits the line limit and the box height given to layOut.
    void setMinimumScale(double factor);
    // An opaque part fills its box with `color` before the text, so that a
    // new text repaints this part alone and not the panel below it. Only for
    // a box that lies wholly on that colour; invalid (the default): transparent.
    void setBackground(const QColor& color);
    // A tabular number that keeps its count of digits repaints only the cells
    // whose digit changed (most seconds one digit of two; on a projector that
    // is most of what is sent to the display). Off: the whole part.
    void setCellRepaints(bool on) { cellRepaints_ = on; }

    const QString& text() const { return text_; }
    const QFont& font() const { return font_; }
    Qt::Alignment alignment() const { return alignment_; }

    // Width of the text on one unbroken line; measured once per text and font.
    int naturalWidth() const;
    int lineHeight() const;
    int ascent() const;
    // Height of the text wrapped at `width` (ignores the minimum scale).
    int heightAt(int width) const;

    // Lays the text out at `width` within at most `maxHeight`, places the part
    // at `topLeft` and returns its height. All lengths are points.
    int layOut(QPoint topLeft, int width, int maxHeight = INT_MAX);

    // As laid out by the last layOut (tests).
    int lineCount() const { return int(lines_.size()); }
    int usedPixelSize() const { return used_.pixelSize(); }
    const QStringList& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList breakLines(const QFont& font, int width, int maxLines) const;
    // Room for text: `lines` lines of `width` points.
    struct Room {
        int width;
        int lines;
    };
    QString shownPart(Room room) const;
    void measureInk();
    QRectF outlineBounds(QPointF origin, const QString& line);
    struct DigitInk;
    const DigitInk& digitInk(QChar digit);
    int lineWidth(const QString& line) const;
    int lineLeft(const QString& line) const;  // where a line starts in the box
    int cell(const QFont& font) const;
    void relayout();
    bool requestChangedDigits(const QString& before);
    bool paintDigits(QPainter& painter);
    struct DigitCopy {
        QPixmap pixmap;  // null: the digit's ink reaches its cell's edge
        int top = 0;     // the first row of ink, in device pixels
    };
    const DigitCopy* digitPixmap(QChar digit, QPointF origin, qreal ratio, int phase);

    QString text_;
    QFont font_;
    QColor color_;
    int maxLines_ = 1;
    bool tabular_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double minScale_ = 1;
    QColor background_;
    bool cellRepaints_ = false;
    mutable int naturalWidth_ = -1;  // -1: not measured since the last change
    mutable int digitCell_ = -1;     // of font_; -1: not measured yet

    // Result of the last layout, and what it was made for.
    QFont used_;
    QStringList lines_;
    int width_ = -1;
    int maxHeight_ = INT_MAX;
    bool stale_ = true;

    // Overhangs measured for the lines (joined by newlines) at inkFont_ and inkWidth_.
    QHash<QString, QMargins> inkCache_;
    QFont inkFont_;
    int inkWidth_ = -1;
    // Of each digit alone at the origin on the baseline, in inkFont_: its
    // outline's bounds, the rows of its hinted glyph (one column wide) and
    // its advance; -1: not measured yet.
    struct DigitInk {
        QRectF outline;
        QRect hinted;
        int advance = -1;
    };
    std::array<DigitInk, 10> digitInk_{};
    // Outlines of the digits met so far, in outlineFont_ at the origin.
    struct GlyphOutline {
        QRawFont font;
        quint32 glyph;
        QPainterPath path;
    };
    std::vector<GlyphOutline> outlines_;
    QFont outlineFont_;

    // Digits of a counting number, each as drawn in its cell, for the font,
    // colours, scale and device pixel ratio they were drawn at; keyed by the
    // digit and the cell's phase on the device pixel grid (1/64 px); the rows
    // of ink alone.
    QHash<std::pair<char16_t, int>, DigitCopy> digits_;
    QFont digitFont_;
    QColor digitColor_;
    QColor digitBackground_;
    qreal digitRatio_ = 0;
    qreal digitScale_ = 0;
    int digitHeight_ = -1;
};
