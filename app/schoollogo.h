// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include "clockview.h"

// The logo the clock's view shows, read from the files here so that the view
// only draws what it is handed: the school's own (klingelwerk/logo.png and
// logo-dark.png in the configuration folders) before the shipped one in
// `dataFolder` (kvl-logo.svg and kvl-logo-dark.svg, else the .png beside
// them), for the dark or the light scheme. Kept within `box` device pixels in
// its own proportions; a vector logo is drawn at that size. Null when there is
// none to show.
QPixmap schoolLogo(const QString& dataFolder, bool dark, QSize box);

// schoolLogo() on `dataFolder`, read again at each call: a logo the school
// puts in place shows at the next change of scheme or size.
LogoSource schoolLogos(const QString& dataFolder);
