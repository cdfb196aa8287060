// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The program's icon at every size it ships in (16 to 256 pixels), built
// into the program: the window gets it from the program alone, also run from
// the build tree or before the icon theme knows it. Under X11 Qt hands every
// size to the window manager as _NET_WM_ICON; under Wayland the compositor
// finds the icon through the desktop entry that the app id names.
QIcon windowIcon();
