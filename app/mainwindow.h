// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

// The program's one window: a fixed-size top-level titled "Klingelwerk" with a
// menu bar holding "Über Klingelwerk" and "Klingelwerk beenden" (Ctrl+Q) above
// `content`, which is held at a content size of 680 × 362. The window is
// centred on its screen; it has no maximise button and keeps no state between
// runs. Closing it only hides it. The caller owns the window.
QWidget* createMainWindow(QWidget* content);

// Centres the window's frame in the available area of its screen (the primary
// one if it has none). With no screen at all the window stays where it is.
void centreWindow(QWidget* window);

// Whether `frame` overlaps any of the screens' available areas.
bool frameOnAnyScreen(const QRect& frame, const QList<QRect>& availableAreas);

// Restores the window from minimised, centres it when its frame lies on no
// screen, then shows it in front and activates it.
void bringToFront(QWidget* window);
