// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QUrl>

// What opens the addresses of the card, the day view's link and the footer;
// tests replace it to see the address instead.
using UrlOpener = std::function<void(const QUrl&)>;

// The desktop's handler for the address (QDesktopServices::openUrl).
UrlOpener defaultUrlOpener();
