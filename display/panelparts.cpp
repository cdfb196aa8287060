// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelparts.h"

#include <algorithm>
#include <cmath>

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include "theme.h"

namespace panel {

QColor standardGrey()
{
    return QColor(Qt::gray);
}

QColor linkColor(bool dark)
{
    return theme::palette(dark).color(QPalette::Link);
}

int digitCell(const QFontMetrics& metrics)
{
    int cell = 0;
    // The widest of the ten digits, so that any digit fits the cell and a number keeps its width
    // while its digits change.
    for (char c = '0'; c <= '9'; ++c) cell = std::max(cell, metrics.horizontalAdvance(QChar(c)));
    return cell;
}

int tabularAdvance(const QFontMetrics& metrics, const QString& text)
{
    return tabularAdvance(metrics, text, digitCell(metrics));
}

int tabularAdvance(const QFontMetrics& metrics, const QString& text, int cell)
{
    int width = 0;
    // Adds up single characters without kerning, the same steps drawTabular() takes, so a text
    // aligned by this width ends where it was measured to end.
    for (QChar c : text) width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

void drawTabular(QPainter& painter, QPointF origin, const QString& text)
{
    drawTabular(painter, origin, text, digitCell(painter.fontMetrics()));
}

void drawTabular(QPainter& painter, QPointF origin, const QString& text, int cell)
{
    const QFontMetrics metrics = painter.fontMetrics();
    qreal x = origin.x();
    for (QChar c : text) {
        const int advance = metrics.horizontalAdvance(c);
        const int box = c.isDigit() ? cell : advance;
        // Centres a digit in its cell: with a cell of 10 and an advance of 6 it is drawn 2 further
        // right, and the next character starts 10 on. Other characters fill exactly their own
        // advance.
        painter.drawText(QPointF(x + (box - advance) / 2.0, origin.y()), QString(c));
        x += box;
    }
}

namespace {

// A widget that acts when pressed: the clock card (a button) and the day
// view's link. Pressing runs the widget's invokable activate().
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Queued, so that activate() runs from the event loop after this call has returned to the
        // assistive client. It is looked up by name and must stay invokable under that name.
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "activate", Qt::QueuedConnection);
    }
};

// A painted part; the segment bar also reports its percentage as a value.
class PartAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    PartAccessible(PanelPart* part, QAccessible::Role role) : QAccessibleWidget(part, role) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only a progress bar offers the value interface; other parts would otherwise be announced
        // with a value they lack. The cast matters because the caller reads the void pointer as a
        // QAccessibleValueInterface, which is the second base and lies at another address than
        // `this`.
        if (type == QAccessible::ValueInterface && role() == QAccessible::ProgressBar)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // Read by property name, so the part needs no further type here; a part without the property
    // yields an invalid QVariant.
    QVariant currentValue() const override { return widget()->property("percent"); }
    // The value is for reading only: attempts to set it are ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Qt calls this with the class name of the object and then with those of its base classes, until
// an interface comes back. Subclasses of PanelPart are therefore reached through the one key, and
// null leaves other widgets to Qt's own interfaces.
QAccessibleInterface* factory(const QString& key, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (key == QLatin1String("ClockCard"))
        return new PressableAccessible(widget, QAccessible::Button);
    if (key == QLatin1String("PanelPart")) {
        auto* part = static_cast<PanelPart*>(widget);
        const QAccessible::Role role = part->accessibleRole();
        if (role == QAccessible::Link || role == QAccessible::Button)
            return new PressableAccessible(widget, role);
        return new PartAccessible(part, role);
    }
    return nullptr;
}

}  // namespace

void installAccessibility()
{
    // The static's initialiser runs on the first call only, which lets every part's constructor
    // call this.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace panel

PanelPart::PanelPart(RepaintLog* log, QWidget* parent) : QWidget(parent), log_(log)
{
    panel::installAccessibility();
}

void PanelPart::setShown(bool shown)
{
    // isHidden() is the part's own flag, unlike isVisible(), which is also false while the panel
    // is not on screen. Shown and hidden parts are thus told apart before the window opens.
    if (isHidden() != shown) return;
    setVisible(shown);
    log_->add(geometry());
}

void PanelPart::place(const QRect& rect)
{
    if (rect == geometry()) return;
    // One rectangle covers the place left and the place taken. A hidden part covers neither, so
    // nothing is logged.
    if (!isHidden()) log_->add(geometry().united(rect));
    setGeometry(rect);
}

void PanelPart::requestUpdate(const QRect& rect)
{
    const QRect local = rect.isNull() ? this->rect() : rect;
    // The log takes the panel's coordinates, as geometry() gives them, while update() takes the
    // widget's own.
    if (!isHidden()) log_->add(local.translated(pos()));
    update(local);
}

PanelText::PanelText(RepaintLog* log, QWidget* parent, const QFont& font, const QColor& color)
    : PanelPart(log, parent), font_(font), color_(color), used_(font)
{
}

bool PanelText::setText(const QString& text)
{
    if (text == text_) return false;
    text_ = text;
    setAccessibleName(text);
    naturalWidth_ = -1;
    stale_ = true;
    // Breaks the new text at the width last given to layOut(). The widget keeps its size until
    // layOut() is called again, so a change in the number of lines needs that call.
    relayout();
    requestUpdate();
    return true;
}

bool PanelText::setColor(const QColor& color)
{
    if (color == color_) return false;
    color_ = color;
    requestUpdate();
    return true;
}

bool PanelText::setFont(const QFont& font)
{
    if (font == font_) return false;
    font_ = font;
    naturalWidth_ = -1;
    // The digit cell depends on the font alone, so it is dropped here but kept when only the text
    // changes.
    digitCell_ = -1;
    stale_ = true;
    relayout();
    requestUpdate();
    return true;
}

void PanelText::setMaxLines(int lines)
{
    maxLines_ = lines;
    // Only marks the lines as out of date; the next layOut() breaks them anew.
    stale_ = true;
}

void PanelText::setTabular(bool tabular)
{
    tabular_ = tabular;
    naturalWidth_ = -1;
    stale_ = true;
}

void PanelText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
}

void PanelText::setMinimumScale(double factor)
{
    // A factor of 1 switches shrinking off, which relayout() and heightAt() test for.
    minScale_ = std::clamp(factor, 0.1, 1.0);
    stale_ = true;
}

void PanelText::setBackground(const QColor& color)
{
    background_ = color;
    // Qt does not clear the area below an opaque widget before painting, so this may be set only
    // when the fill in paintEvent() covers every pixel fully.
    setAttribute(Qt::WA_OpaquePaintEvent, color.isValid() && color.alpha() == 255);
    requestUpdate();
}

// The digit cell of font_ is measured once; a text shrunk below it (rare)
// measures its own.
int PanelText::cell(const QFont& font) const
{
    if (font != font_) return panel::digitCell(QFontMetrics(font));
    if (digitCell_ < 0) digitCell_ = panel::digitCell(QFontMetrics(font_));
    return digitCell_;
}

int PanelText::lineWidth(const QString& line) const
{
    // Measures in the font in use, which may be shrunk; naturalWidth() measures in the full-size
    // one.
    const QFontMetrics fm(used_);
    return tabular_ ? panel::tabularAdvance(fm, line, cell(used_)) : fm.horizontalAdvance(line);
}

int PanelText::naturalWidth() const
{
    if (naturalWidth_ < 0) {
        const QFontMetrics fm(font_);
        naturalWidth_ =
            tabular_ ? panel::tabularAdvance(fm, text_, cell(font_)) : fm.horizontalAdvance(text_);
    }
    return naturalWidth_;
}

int PanelText::lineHeight() const
{
    return QFontMetrics(font_).height();
}

int PanelText::ascent() const
{
    return QFontMetrics(font_).ascent();
}

int PanelText::heightAt(int width) const
{
    // The laid-out lines answer only when they are current and in full size. A text that may
    // shrink is broken again, so its result is the height before any shrinking.
    if (!stale_ && width == width_ && minScale_ >= 1) return int(lines_.size()) * lineHeight();
    return int(breakLines(font_, width, maxLines_).size()) * lineHeight();
}

// Returns the lines without trailing spaces. A tabular text comes back whole even when wider than
// `width`; other text is elided to fit its last permitted line.
QStringList PanelText::breakLines(const QFont& font, int width, int maxLines) const
{
    if (text_.isEmpty()) return {};
    if (maxLines == 1 || tabular_) {
        // Numbers and short labels: one line, elided only when it cannot fit.
        if (tabular_ || QFontMetrics(font).horizontalAdvance(text_) <= width) return {text_};
        return {QFontMetrics(font).elidedText(text_, Qt::ElideRight, width)};
    }

    QTextLayout layout(text_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        starts.append(line.textStart());
    }
    layout.endLayout();
    // The end of the text closes the list, so each line runs from one entry to the next: 0, 5, 9,
    // 12 stand for three lines of a 12-character text.
    starts.append(int(text_.size()));

    QStringList lines;
    const int count = int(starts.size()) - 1;
    const int kept = maxLines > 0 ? std::min(count, maxLines) : count;
    for (int i = 0; i < kept; ++i) {
        // The last line kept takes all the remaining text, so that it is too long and ends in an
        // ellipsis. With two of those three lines kept, the second is elided from characters 5 to
        // 12.
        const bool cut = i == kept - 1 && kept < count;
        const int end = cut ? int(text_.size()) : starts[i + 1];
        QString line = text_.mid(starts[i], end - starts[i]);
        if (cut) line = QFontMetrics(font).elidedText(line.simplified(), Qt::ElideRight, width);
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        lines.append(line);
    }
    return lines;
}

void PanelText::relayout()
{
    // No width is known before the first layOut(); the text stays stale until then.
    if (width_ < 0) return;
    if (minScale_ >= 1) {
        used_ = font_;
        lines_ = breakLines(font_, width_, maxLines_);
        stale_ = false;
        return;
    }
    // Largest whole pixel size from the full size down to the minimum share
    // at which the text keeps to the line limit and the box height.
    const int full = font_.pixelSize();
    // Rounded up, so no size falls below the share: 21 pixels at 0.75 give 16. The tiny deduction
    // keeps rounding noise from adding a pixel. The font must be sized in pixels, as pixelSize()
    // is -1 for one sized in points.
    const int smallest = int(std::ceil(full * minScale_ - 1e-9));
    for (int px = full; px >= smallest; --px) {
        QFont font = font_;
        font.setPixelSize(px);
        // Broken without a line limit, since a limited result would be cut to fit and every size
        // would seem to do.
        const QStringList all = breakLines(font, width_, 0);
        const int height = int(all.size()) * QFontMetrics(font).height();
        if ((maxLines_ <= 0 || all.size() <= maxLines_) && height <= maxHeight_) {
            used_ = font;
            lines_ = all;
            stale_ = false;
            return;
        }
    }
    used_ = font_;
    used_.setPixelSize(smallest);
    // Even the smallest size is too large, so the text is cut to the lines the height holds: 50
    // over a line height of 18 gives 2. One line is kept even in a lower box.
    const int fitting = std::max(1, maxHeight_ / QFontMetrics(used_).height());
    lines_ = breakLines(used_, width_, maxLines_ > 0 ? std::min(maxLines_, fitting) : fitting);
    stale_ = false;
}

int PanelText::layOut(QPoint topLeft, int width, int maxHeight)
{
    if (stale_ || width != width_ || maxHeight != maxHeight_) {
        const QStringList before = lines_;
        const QFont beforeFont = used_;
        width_ = width;
        maxHeight_ = maxHeight;
        stale_ = true;
        relayout();
        // A new width often breaks the text the same way; comparing the results spares that
        // repaint.
        if (lines_ != before || used_ != beforeFont) requestUpdate();
    }
    const int height = int(lines_.size()) * QFontMetrics(used_).height();
    // The box is as high as its lines, not as `maxHeight`, and the same height is returned to the
    // caller.
    place(QRect(topLeft, QSize(width, height)));
    return height;
}

void PanelText::paintEvent(QPaintEvent* event)
{
    if (lines_.isEmpty() && !background_.isValid()) return;
    QPainter painter(this);
    if (background_.isValid()) painter.fillRect(event->rect(), background_);
    painter.setFont(used_);
    painter.setPen(color_);
    const QFontMetrics fm(used_);
    int baseline = fm.ascent();
    for (const QString& line : lines_) {
        int x = 0;
        // In a box 100 wide, a line of 60 starts at 40, or at 20 when centred. A tabular line
        // wider than the box gets a negative start and loses its left end first when aligned
        // right.
        if (alignment_ & Qt::AlignRight)
            x = width() - lineWidth(line);
        else if (alignment_ & Qt::AlignHCenter)
            x = (width() - lineWidth(line)) / 2;
        if (tabular_)
            panel::drawTabular(painter, QPointF(x, baseline), line, cell(used_));
        else
            painter.drawText(QPoint(x, baseline), line);
        baseline += fm.height();
    }
}
