// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// The brand colours, page backgrounds, palettes and fonts, in one place for
// every panel; and the one decision between the light and the dark scheme.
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

// Every text stands at least 4.5:1 against what lies behind it, every bar
// segment, edge and focus frame at least 3:1 (WCAG 2.1 AA), in both schemes.

// Default text of the scheme, and its dimmed form for secondary lines (date
// line, footer); the dimmed one is translucent, so it tints towards the page.
QColor text(bool dark);
QColor secondaryText(bool dark);
// Focus frames of the header's controls against the page, and the edge of a
// check box, which is all that sets its box off the page.
QColor focusFrame(bool dark);
QColor controlEdge(bool dark);

// The toolkit's standard grey: the card's small labels, the breaks' tint.
QColor standardGrey();
// Links as the program's palette draws them.
QColor linkColor(bool dark);
// The card: its digit tiles, the line splitting each tile, the time range.
QColor tileGrey();
QColor tileSplit();
QColor rangeText();
// The countdown panel's version label.
QColor versionText();
// The bar's segments still to come, on the panel's yellow: apart from the
// yellow and from the passed ones (ink), 3:1 against both.
QColor segmentAhead();
// The frame of the last 5 minutes of a lesson on the panel's yellow, the
// same in both schemes as the panel is.
QColor countdownMark();
// The band of notices for the admin: a warning tint apart from the brand's
// yellow, its text (well above 4.5:1 on it in both schemes) and the stronger
// edge that marks it as a warning.
QColor noticeBackground(bool dark);
QColor noticeText(bool dark);
QColor noticeEdge(bool dark);
// The day view: its panel and the tint of the breaks.
QColor dayPanel(bool dark);
QColor breakTint();
// The edge of the running period's row, which sets its ink off the panel
// (on the dark panel the ink alone all but vanishes).
QColor markedRowEdge(bool dark);
// The text of a period that does not take place today (teaching ends before
// it): dimmed, yet at least 4.5:1 against the panel and the breaks' tint.
QColor cutText(bool dark);
// The text of a period that is over today: greyed as a cut one, not struck.
QColor pastText(bool dark);

// The program's own palette for each scheme; Window is the page background,
// PlaceholderText the secondary text colour. Set it on windows, popups and
// tooltips, never on the application: the desktop's own preference is read
// from the application palette.
QPalette palette(bool dark);

// Whether an appearance ("dark", "light"; anything else follows the desktop)
// comes out dark; `desktopDark` is asked only for one that follows the desktop.
bool effectiveDark(const QString& appearance, const std::function<bool()>& desktopDark);

// Gives the program's popups, menus, dialogs (such as the alert) and tooltips
// the palette of the scheme, now and to those made later. Main windows are the
// window bridge's business.
void applyToPopups(bool dark);

// The desktop's UI font at a pixel size (logical pixels) and weight.
QFont uiFont(int px, QFont::Weight weight = QFont::Normal);
// The small font of footnotes (10 px).
QFont captionFont();
}  // namespace theme
