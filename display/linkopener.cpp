// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkopener.h"

#include <QDesktopServices>

// Wraps QDesktopServices::openUrl as a UrlOpener; its success flag is dropped.
UrlOpener defaultUrlOpener()
{
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}
