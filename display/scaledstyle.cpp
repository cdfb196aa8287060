// SPDX-License-Identifier: GPL-3.0-or-later
#include "scaledstyle.h"

#include <cmath>

#include <QApplication>

ScaledStyle::ScaledStyle(QObject* parent) : QProxyStyle(QApplication::style()->name())
{
    setParent(parent);
}

int ScaledStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const
{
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
