#pragma once

#include <QColor>

// The brand colours and page backgrounds, in one place for every panel.
namespace theme {
inline QColor yellow() { return QColor::fromRgbF(245 / 255.0, 214 / 255.0, 0.0); }
inline QColor ink() { return QColor::fromRgbF(32 / 255.0, 35 / 255.0, 34 / 255.0); }
inline QColor cream() { return QColor::fromRgbF(1.0, 0.977, 0.902); }
inline QColor pageBackground(bool dark)
{
    return dark ? QColor::fromRgbF(0.08, 0.09, 0.085) : QColor::fromRgbF(0.965, 0.965, 0.95);
}
}  // namespace theme
