// SPDX-License-Identifier: GPL-3.0-or-later
#include "scaledstyle.h"

#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionComboBox>

#include "theme.h"

namespace {

// The combo box's arrow box and frame at factor 1, as Qt's own styles size
// them (Fusion: 19 pixels for the arrow, a frame of 2), and the arrow itself:
// a triangle 8 wide and 4 high, in the button text at 160 of 255 alpha.
constexpr qreal comboArrowBox = 19;
constexpr qreal comboFrame = 2;
constexpr qreal arrowWidth = 8;
constexpr qreal arrowHeight = 4;
constexpr int arrowAlpha = 160;

// Both flags are needed: State_HasFocus alone is also set after a mouse click, and then no frame
// should appear.
bool keyboardFocus(const QStyleOption* option)
{
    return (option->state & QStyle::State_HasFocus) &&
           (option->state & QStyle::State_KeyboardFocusChange);
}

// A frame of `width` pixels just inside `rect`.
void drawFrame(QPainter* painter, const QRect& rect, const QColor& color, int width)
{
    painter->save();
    // Without antialiasing the edges stay on whole pixels instead of blurring into their
    // neighbours.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    // The ring is what remains of the rectangle once its inside is cut out, so its parts never
    // overlap. A 20 by 20 rectangle with width 2 loses the inner 16 by 16. If nothing is left
    // inside, as at a height of 3, the whole rectangle is filled.
    QRegion frame(rect);
    frame -= QRegion(rect.adjusted(width, width, -width, -width));
    for (const QRect& part : frame) painter->drawRect(part);
    painter->restore();
}

}  // namespace

// The base style is created anew from its name. Handing over the application's style object itself
// would make QProxyStyle its owner, although the application owns it already.
ScaledStyle::ScaledStyle(QObject* parent) : QProxyStyle(QApplication::style()->name())
{
    setParent(parent);
}

int ScaledStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const
{
    // The base style answers first and only the listed lengths are multiplied, rounded to whole
    // pixels: 13 at factor 1.5 gives 20. A further metric that should grow has to be added to the
    // list.
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
        case PM_ButtonMargin:
        case PM_DefaultFrameWidth:
        case PM_ComboBoxFrameWidth:
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_CheckBoxLabelSpacing:
        case PM_FocusFrameHMargin:
        case PM_FocusFrameVMargin:
        case PM_SmallIconSize:
        case PM_ButtonIconSize:
        case PM_MenuButtonIndicator:
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing:
            return int(std::lround(base * factor_));
        default:
            return base;
    }
}

QRect ScaledStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl sub, const QWidget* widget) const
{
    // At factor 1 the base style's own geometry holds. Otherwise only the arrow and the edit field
    // are computed here, and they must agree with each other, since the arrow's width is taken off
    // the field.
    if (control != CC_ComboBox || factor_ == 1 ||
        (sub != SC_ComboBoxArrow && sub != SC_ComboBoxEditField))
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = option->rect;
    const int frame = int(std::lround(comboFrame * factor_));
    const int arrow = int(std::lround(comboArrowBox * factor_));
    // The + 1 is there because QRect::right() is the last pixel inside. For a box 200 by 40 at x 0
    // and factor 2, the frame is 4 and the arrow 38: the arrow covers x 162 to 199, the field x 4
    // to 157, with one frame width between them.
    QRect box = sub == SC_ComboBoxArrow
                    ? QRect(r.right() - arrow + 1, r.top(), arrow, r.height())
                    : QRect(r.left() + frame, r.top() + frame, r.width() - arrow - 2 * frame,
                            r.height() - 2 * frame);
    // Both boxes are computed for left-to-right text; visualRect() mirrors them in a right-to-left
    // layout.
    return visualRect(option->direction, r, box);
}

void ScaledStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const
{
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // The cast gives null for an option of another type, so this test also guards every use of
    // combo below.
    if (control != CC_ComboBox || factor_ == 1 || !combo ||
        !(combo->subControls & SC_ComboBoxArrow)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox) drawFocusFrame(option, painter);
        return;
    }
    // The option is const and belongs to the caller, so the arrow is taken out of a copy; the base
    // style then draws the rest of the box.
    QStyleOptionComboBox without = *combo;
    without.subControls &= ~SC_ComboBoxArrow;
    QProxyStyle::drawComplexControl(control, &without, painter, widget);

    // Taken from the method above, so the arrow follows its scaling and mirroring. With the box at
    // x 162, 38 wide and 40 high, the centre is (181, 20), and at factor 2 the triangle runs from
    // (173, 16) and (189, 16) down to (181, 24).
    const QRectF box = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    const QPointF centre = box.center();
    const qreal w = arrowWidth * factor_;
    const qreal h = arrowHeight * factor_;
    QColor color = combo->palette.buttonText().color();
    color.setAlpha(arrowAlpha);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPolygon(QPolygonF({centre + QPointF(-w / 2, -h / 2),
                                    centre + QPointF(w / 2, -h / 2), centre + QPointF(0, h / 2)}));
    painter->restore();
    // Drawn last, so that nothing of the control covers the frame.
    drawFocusFrame(option, painter);
}

int ScaledStyle::frameWidth() const
{
    // At least one pixel, as a small factor would round to 0 and the frame would vanish: 0.4 gives
    // 1, 1.5 gives 2.
    return std::max(1, int(std::lround(factor_)));
}

// Over the control's own edge, which the styles colour on focus at one pixel.
void ScaledStyle::drawFocusFrame(const QStyleOption* option, QPainter* painter) const
{
    if (keyboardFocus(option))
        drawFrame(painter, option->rect, option->palette.color(QPalette::Highlight), frameWidth());
}

void ScaledStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    switch (element) {
        case PE_FrameFocusRect:
            // Only where the keyboard moved the focus, as the styles do.
            if (keyboardFocus(option))
                drawFrame(painter, option->rect, option->palette.color(QPalette::Highlight),
                          frameWidth());
            // The base style is not called here, so without keyboard focus nothing is drawn at
            // all.
            return;
        case PE_PanelButtonCommand:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            drawFocusFrame(option, painter);
            return;
        case PE_IndicatorCheckBox: {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            // The option carries no colour scheme, so it is read from the lightness of the window
            // colour.
            const bool dark = option->palette.color(QPalette::Window).lightnessF() < 0.5;
            // Unlike the button's frame, this edge is drawn with or without focus; focus changes
            // only its colour, not its width.
            drawFrame(painter, option->rect,
                      keyboardFocus(option) ? option->palette.color(QPalette::Highlight)
                                            : theme::controlEdge(dark),
                      frameWidth());
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}
