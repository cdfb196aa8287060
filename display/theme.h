// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// The brand colours, page backgrounds, palettes and fonts, in one place for
// every panel.
namespace theme {
inline QColor yellow()
{
    return QColor::fromRgbF(245 / 255.0, 214 / 255.0, 0.0);
}
inline QColor ink()
{
    return QColor::fromRgbF(32 / 255.0, 35 / 255.0, 34 / 255.0);
}
inline QColor cream()
{
    return QColor::fromRgbF(1.0, 0.977, 0.902);
}
inline QColor pageBackground(bool dark)
{
    return dark ? QColor::fromRgbF(0.08, 0.09, 0.085) : QColor::fromRgbF(0.965, 0.965, 0.95);
}

// Default text of the scheme, and its dimmed form for secondary lines (date
// line, footer); the dimmed one is translucent, so it tints towards the page.
QColor text(bool dark);
QColor secondaryText(bool dark);

// The program's own palette for each scheme; Window is the page background,
// PlaceholderText the secondary text colour. Set it on a window or on the
// view, never on the application: the desktop's own preference is read from
// the application palette.
QPalette palette(bool dark);

// The desktop's UI font at a pixel size (logical pixels) and weight.
QFont uiFont(int px, QFont::Weight weight = QFont::Normal);
// The small font of footnotes (10 px).
QFont captionFont();
}  // namespace theme
