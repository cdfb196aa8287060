# SPDX-License-Identifier: GPL-3.0-or-later
# The one name under which the desktop knows Klingelwerk: the desktop entry's
# file name, the icon name, the AppStream id and the name the program gives
# itself with QGuiApplication::setDesktopFileName (the Wayland app id).
#
# A reverse-DNS name asserts ownership of the domain it reverses. We own no
# domain, so the name lies under "invalid", the top-level domain that RFC 2606
# and RFC 6761 reserve as never valid: it can never be anybody's domain.
set(KLINGELWERK_APP_ID "invalid.klingelwerk.Klingelwerk")
# The class part of WM_CLASS on X11. Qt takes it from the application name,
# or, when none is set, from the executable's name with a capital first letter;
# both give "Klingelwerk".
set(KLINGELWERK_WM_CLASS "Klingelwerk")
