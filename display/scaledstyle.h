// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The application's style with its lengths (indicator, frame and margin
// widths, icon sizes) multiplied by a factor: the header's controls grow with
// the view. Drawing stays the style's own, in vector shapes at the larger
// sizes; only the drop-down arrow of a combo box, which styles draw at a
// fixed size of a few pixels, is drawn here, in its box at the factor.
// Focus frames and the check box's edge are drawn here too, solid and in the
// palette's and the theme's colours, at a width that grows with the factor:
// the styles' own are a translucent or page-derived pixel, too faint to see.
class ScaledStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit ScaledStyle(QObject* parent);

    void setFactor(qreal factor) { factor_ = factor; }
    qreal factor() const { return factor_; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Width of focus frames and edges in pixels: one point at the factor.
    int frameWidth() const;

private:
    void drawFocusFrame(const QStyleOption* option, QPainter* painter) const;

    qreal factor_ = 1;
};
