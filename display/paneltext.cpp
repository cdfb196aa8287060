// SPDX-License-Identifier: GPL-3.0-or-later
#include "paneltext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include "tabular.h"

namespace {

// Texts come from files (holiday and period names) and may be of any length;
// only what can show is measured and laid out, so that layout takes bounded
// time. No box of the panels holds more lines than this, and no glyph that
// shows is narrower than a point.
constexpr int lineBound = 50;
// Of a text measured on one unbroken line (numbers, units, short labels).
constexpr int naturalBound = 2000;

// The first `count` characters of `text`, not splitting a surrogate pair.
QString leading(const QString& text, qsizetype count)
{
    if (count >= text.size()) return text;
    if (count > 0 && text[count - 1].isHighSurrogate()) --count;
    return text.left(count);
}

bool isDigits(const QString& line)
{
    return !line.isEmpty() &&
           std::all_of(line.begin(), line.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

PanelText::PanelText(RepaintLog* log, QWidget* parent, const QFont& font, const QColor& color)
    : PanelPart(log, parent), font_(font), color_(color), used_(font)
{
}

bool PanelText::setText(const QString& text)
{
    if (text == text_) return false;
    const QString before = lines_.size() == 1 ? lines_.front() : QString();
    const QRect geometryBefore = geometry();
    text_ = text;
    setAccessibleName(leading(text, naturalBound));
    naturalWidth_ = -1;
    stale_ = true;
    relayout();
    if (geometry() != geometryBefore || !requestChangedDigits(before)) requestUpdate();
    return true;
}

// A counting number that keeps its digits' count repaints only the cells
// whose digit changed, with the ink of the old and the new digit there.
bool PanelText::requestChangedDigits(const QString& before)
{
    if (!cellRepaints_ || !tabular_ || lines_.size() != 1) return false;
    const QString& after = lines_.front();
    if (after.size() != before.size() || !isDigits(after) || !isDigits(before)) return false;
    const int c = cell(used_);
    const int left = lineLeft(after);
    const int baseline = QFontMetrics(used_).ascent();
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        const int x = left + int(i) * c;
        // The two digits' ink, a point more for the antialiased edge: the
        // rest of the cell keeps its background.
        QRectF area;
        for (const QChar digit : {before[i], after[i]}) {
            const DigitInk& ink = digitInk(digit);
            area |= ink.outline.translated(x + (c - ink.advance) / 2.0, baseline);
        }
        if (area.isEmpty()) area = QRectF(x, 0, c, height() / scale());
        requestUpdate(area.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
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
    digitCell_ = -1;
    stale_ = true;
    relayout();
    requestUpdate();
    return true;
}

void PanelText::setMaxLines(int lines)
{
    maxLines_ = lines;
    stale_ = true;
}

void PanelText::setTabular(bool tabular)
{
    tabular_ = tabular;
    inkWidth_ = -1;  // the lines start elsewhere
    naturalWidth_ = -1;
    stale_ = true;
}

void PanelText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    inkWidth_ = -1;
}

void PanelText::setMinimumScale(double factor)
{
    minScale_ = std::clamp(factor, 0.1, 1.0);
    stale_ = true;
}

void PanelText::setBackground(const QColor& color)
{
    background_ = color;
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
    const QFontMetrics fm(used_);
    return tabular_ ? panel::tabularAdvance(fm, line, cell(used_)) : fm.horizontalAdvance(line);
}

int PanelText::naturalWidth() const
{
    if (naturalWidth_ < 0) {
        const QFontMetrics fm(font_);
        const QString text = leading(text_, naturalBound);
        naturalWidth_ =
            tabular_ ? panel::tabularAdvance(fm, text, cell(font_)) : fm.horizontalAdvance(text);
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
    if (!stale_ && width == width_ && minScale_ >= 1) return int(lines_.size()) * lineHeight();
    return int(breakLines(font_, width, maxLines_).size()) * lineHeight();
}

// As much of the text as the room can show, and a character more, so that a
// cut text still ends in an ellipsis.
QString PanelText::shownPart(Room room) const
{
    const qsizetype perLine = qsizetype(std::max(room.width, 1)) + 1;
    return leading(text_, perLine * std::clamp(room.lines, 1, lineBound) + 1);
}

QStringList PanelText::breakLines(const QFont& font, int width, int maxLines) const
{
    if (text_.isEmpty()) return {};
    if (maxLines == 1 || tabular_) {
        // Numbers and short labels: one line, elided only when it cannot fit.
        const QString text = shownPart({.width = width, .lines = 1});
        if (tabular_ || QFontMetrics(font).horizontalAdvance(text) <= width) return {text};
        return {QFontMetrics(font).elidedText(text, Qt::ElideRight, width)};
    }

    const QString text = shownPart({.width = width, .lines = maxLines > 0 ? maxLines : lineBound});
    QTextLayout layout(text, font);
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
    starts.append(int(text.size()));

    QStringList lines;
    const int count = int(starts.size()) - 1;
    const int kept = maxLines > 0 ? std::min(count, maxLines) : count;
    for (int i = 0; i < kept; ++i) {
        const bool cut = i == kept - 1 && kept < count;
        const int end = cut ? int(text.size()) : starts[i + 1];
        QString line = text.mid(starts[i], end - starts[i]);
        if (cut) line = QFontMetrics(font).elidedText(line.simplified(), Qt::ElideRight, width);
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        lines.append(line);
    }
    return lines;
}

void PanelText::relayout()
{
    if (width_ < 0) return;
    if (minScale_ >= 1) {
        used_ = font_;
        lines_ = breakLines(font_, width_, maxLines_);
        stale_ = false;
        measureInk();
        return;
    }
    // Largest whole pixel size from the full size down to the minimum share
    // at which the text keeps to the line limit and the box height.
    const int full = font_.pixelSize();
    const int smallest = int(std::ceil(full * minScale_ - 1e-9));
    for (int px = full; px >= smallest; --px) {
        QFont font = font_;
        font.setPixelSize(px);
        const QStringList all = breakLines(font, width_, 0);
        const int height = int(all.size()) * QFontMetrics(font).height();
        if ((maxLines_ <= 0 || all.size() <= maxLines_) && height <= maxHeight_) {
            used_ = font;
            lines_ = all;
            stale_ = false;
            measureInk();
            return;
        }
    }
    used_ = font_;
    used_.setPixelSize(smallest);
    const int fitting = std::max(1, maxHeight_ / QFontMetrics(used_).height());
    lines_ = breakLines(used_, width_, maxLines_ > 0 ? std::min(maxLines_, fitting) : fitting);
    stale_ = false;
    measureInk();
}

// Where the ink of the laid-out lines reaches past the box of lines one font
// height apart: the hinted glyphs of factor 1 and the exact outlines, which
// the glyphs at larger factors follow; above and below by a point more for
// the antialiased edge. Sideways the hinted glyphs' box is rounded out to the
// pixel past the advance, so there only the outlines count.
void PanelText::measureInk()
{
    // Numbers come back every minute: their outlines are measured once per
    // font, width and text.
    if (used_ != inkFont_ || width_ != inkWidth_ || inkCache_.size() > 128) {
        if (used_ != inkFont_) digitInk_ = {};
        inkCache_.clear();
        inkFont_ = used_;
        inkWidth_ = width_;
    }
    const QString key = lines_.join(QLatin1Char('\n'));
    if (const auto it = inkCache_.constFind(key); it != inkCache_.constEnd()) {
        setOverhang(*it);
        return;
    }
    const QFontMetrics fm(used_);
    const int height = int(lines_.size()) * fm.height();
    qreal top = 0;
    qreal bottom = 0;
    qreal left = 0;
    qreal right = 0;
    int baseline = fm.ascent();
    for (const QString& line : lines_) {
        const int x = lineLeft(line);
        QRect hinted;
        QRectF exact;
        if (tabular_ && isDigits(line)) {
            // Each digit stands alone in its cell (drawTabular), so the ink of
            // a new number is that of its digits, moved to their cells: no
            // shaping and no outlines while a countdown meets new numbers.
            const int c = cell(used_);
            for (qsizetype i = 0; i < line.size(); ++i) {
                const DigitInk& ink = digitInk(line[i]);
                const qreal left = x + int(i) * c + (c - ink.advance) / 2.0;
                exact = exact.united(ink.outline.translated(left, baseline));
                hinted = hinted.united(ink.hinted.translated(x, baseline));
            }
        } else {
            hinted = fm.tightBoundingRect(line).translated(x, baseline);
            exact = outlineBounds(QPointF(x, baseline), line);
        }
        top = std::max({top, qreal(-hinted.top()), -exact.top()});
        bottom = std::max({bottom, qreal(hinted.bottom() + 1 - height), exact.bottom() - height});
        left = std::max(left, -exact.left());
        right = std::max(right, exact.right() - width_);
        baseline += fm.height();
    }
    const auto edge = [](qreal side, int pad) {
        return side > 1e-3 ? int(std::ceil(side - 1e-3)) + pad : 0;
    };
    const QMargins overhang(edge(left, 0), edge(top, 1), edge(right, 0), edge(bottom, 1));
    inkCache_.insert(key, overhang);
    setOverhang(overhang);
}

int PanelText::lineLeft(const QString& line) const
{
    if (alignment_ & Qt::AlignRight) return width_ - lineWidth(line);
    if (alignment_ & Qt::AlignHCenter) return (width_ - lineWidth(line)) / 2;
    return 0;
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
        if (lines_ != before || used_ != beforeFont) requestUpdate();
    }
    const int height = int(lines_.size()) * QFontMetrics(used_).height();
    place(QRect(topLeft, QSize(width, height)));
    return height;
}

void PanelText::paintEvent(QPaintEvent* event)
{
    if (lines_.isEmpty() && !background_.isValid()) return;
    QPainter painter(this);
    if (background_.isValid()) painter.fillRect(event->rect(), background_);
    if (paintDigits(painter)) return;
    toPoints(painter);
    painter.setFont(used_);
    painter.setPen(color_);
    const QFontMetrics fm(used_);
    int baseline = fm.ascent();
    for (const QString& line : lines_) {
        const int x = lineLeft(line);
        if (tabular_)
            panel::drawTabular(painter, QPointF(x, baseline), line, cell(used_));
        else
            painter.drawText(QPoint(x, baseline), line);
        baseline += fm.height();
    }
}

// A number that counts (an opaque tabular text of digits alone, the minutes
// and seconds) is copied from pixmaps of its digits, each drawn once exactly
// as the text path below draws it here: the same pixels, without shaping and
// rasterising the text every second. Qt's raster engine draws glyphs of up
// to 64 device pixels from its glyph cache, at whole-pixel positions, so the
// copies match at every factor there (a zoom step of 1.25 or 1.5); larger
// glyphs under a scaling transform are filled as outlines at their exact
// position and come out a shade different when drawn apart (a few edge
// pixels at 2×), so they take the text path, as does a digit whose ink
// reaches its cell's edge. At one device pixel per point the cells lie on
// whole pixels and the copies are kept at any size: the projector's digits,
// hundreds of pixels tall, would otherwise be filled as outlines every second.
bool PanelText::paintDigits(QPainter& painter)
{
    if (!tabular_ || !background_.isValid() || background_.alpha() != 255 || lines_.size() != 1)
        return false;
    const QString& line = lines_.front();
    if (!isDigits(line)) return false;
    const qreal ratio = devicePixelRatioF();
    constexpr int glyphCacheLimit = 64;  // device pixels, Qt's raster engine
    if ((ratio != 1 || scale() != 1) && used_.pixelSize() * scale() * ratio > glyphCacheLimit)
        return false;
    if (used_ != digitFont_ || color_ != digitColor_ || background_ != digitBackground_ ||
        ratio != digitRatio_ || scale() != digitScale_ || height() != digitHeight_) {
        digits_.clear();
        digitFont_ = used_;
        digitColor_ = color_;
        digitBackground_ = background_;
        digitRatio_ = ratio;
        digitScale_ = scale();
        digitHeight_ = height();
    }
    // Where toPoints() puts the box's top left, in logical pixels.
    const QPointF origin(box().left() * scale() - x(), box().top() * scale() - y());
    const int c = cell(used_);
    const int left = lineLeft(line);
    std::array<std::pair<qreal, const DigitCopy*>, 8> blits{};
    if (line.size() > qsizetype(blits.size())) return false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const qreal cellLeft = (origin.x() + (left + int(i) * c) * scale()) * ratio;
        const qreal column = std::floor(cellLeft);
        const int phase = int(std::lround((cellLeft - column) * 64));
        const DigitCopy* copy = digitPixmap(line[i], origin, ratio, phase);
        if (!copy) return false;
        blits[std::size_t(i)] = {column / ratio, copy};
    }
    for (const auto& [left, copy] : blits) {
        if (!copy) break;
        painter.drawPixmap(QPointF(left, copy->top / ratio), copy->pixmap);
    }
    return true;
}

const PanelText::DigitCopy* PanelText::digitPixmap(QChar digit, QPointF origin, qreal ratio,
                                                   int phase)
{
    const std::pair<char16_t, int> key{digit.unicode(), phase};
    if (const auto it = digits_.constFind(key); it != digits_.constEnd())
        return it->pixmap.isNull() ? nullptr : &*it;

    // The digit drawn in the first cell of a line whose cell starts at the
    // phase, with a cell's width to spare on either side for its ink to show.
    const int c = cell(used_);
    const qreal cellWidth = c * scale() * ratio;  // device pixels
    const int spare = int(std::ceil(cellWidth)) + 1;
    const int core = int(std::ceil(phase / 64.0 + cellWidth));
    const int rows = int(std::ceil(height() * ratio));
    QImage image(spare + core + spare, rows, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background_);
    {
        QPainter painter(&image);
        // The cell's left edge at spare + phase device pixels, in the
        // painter's points as toPoints() sets them up.
        painter.translate((spare + phase / 64.0) / ratio - origin.x(), 0);
        painter.translate(origin);
        painter.scale(scale(), scale());
        painter.setFont(used_);
        painter.setPen(color_);
        const QFontMetrics fm = painter.fontMetrics();
        const int advance = fm.horizontalAdvance(digit);
        painter.drawText(QPointF((c - advance) / 2.0, QFontMetrics(used_).ascent()),
                         QString(digit));
    }
    // Usable only when nothing but the background lies outside the cell's
    // inner columns: then copies of neighbouring cells cannot differ from
    // glyphs drawn side by side.
    const QRgb ground = QColor(background_).rgba();
    bool clean = true;
    for (int y = 0; y < rows && clean; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() && clean; ++x)
            if ((x <= spare || x >= spare + core - 1) && row[x] != ground) clean = false;
    }
    // Only the rows with ink are kept: the part paints its background below
    // first, and a projector's digits are hundreds of rows of it.
    DigitCopy copy;
    if (clean) {
        int top = 0;
        int bottom = rows;
        const auto inked = [&](int y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            return std::any_of(row + spare, row + spare + core,
                               [&](QRgb p) { return p != ground; });
        };
        while (top < bottom && !inked(top)) ++top;
        while (bottom > top && !inked(bottom - 1)) --bottom;
        copy.top = top;
        copy.pixmap = QPixmap::fromImage(image.copy(spare, top, core, std::max(1, bottom - top)));
    }
    copy.pixmap.setDevicePixelRatio(ratio);
    const auto it = digits_.insert(key, copy);
    return it->pixmap.isNull() ? nullptr : &*it;
}

const PanelText::DigitInk& PanelText::digitInk(QChar digit)
{
    DigitInk& ink = digitInk_[std::size_t(digit.unicode() - u'0')];
    if (ink.advance < 0) {
        const QString one(digit);
        const QFontMetrics fm(used_);
        // Only the rows of the hinted glyph count (see measureInk).
        const QRect hinted = fm.tightBoundingRect(one);
        ink = DigitInk{outlineBounds(QPointF(0, 0), one),
                       QRect(0, hinted.top(), 1, hinted.height()), fm.horizontalAdvance(digit)};
    }
    return ink;
}

// The bounds of the text's outline as QPainterPath::addText() gives them.
// Loading a glyph's outline runs the font's hinting program, by far the
// dearest step of a new number: the outlines of digits are loaded once per
// font and moved to where each digit stands.
QRectF PanelText::outlineBounds(QPointF origin, const QString& line)
{
    if (!isDigits(line)) {
        QPainterPath outline;
        outline.addText(origin, used_, line);
        return outline.boundingRect();
    }
    if (used_ != outlineFont_) {
        outlines_.clear();
        outlineFont_ = used_;
    }
    QTextLayout layout(line, used_);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine text = layout.createLine();
    layout.endLayout();
    QRectF bounds;
    for (const QGlyphRun& run : text.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            auto it = std::find_if(outlines_.begin(), outlines_.end(), [&](const GlyphOutline& g) {
                return g.glyph == glyphs[i] && g.font == font;
            });
            if (it == outlines_.end())
                it = outlines_.insert(outlines_.end(),
                                      GlyphOutline{font, glyphs[i], font.pathForGlyph(glyphs[i])});
            // Positions are on the line, whose baseline lies at its ascent.
            const QPointF at(origin.x() + positions[i].x(),
                             origin.y() + positions[i].y() - text.ascent());
            bounds = bounds.united(it->path.translated(at).boundingRect());
        }
    }
    return bounds;
}
