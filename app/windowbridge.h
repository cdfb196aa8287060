// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

class ClockView;

// The three settings the main view hands to its window on every render.
struct WindowSettings {
    bool full = false;   // true: full layout, content 1080 × 880; false: compact, 680 × 362
    bool pin = false;    // window kept above ordinary windows
    QString appearance;  // "dark", "light"; anything else follows the desktop
    bool strip = false;  // the strip, content 420 × 56 (`full` is false then)
};

namespace windowbridge {

// Changes window flags in place. QWidget::setWindowFlags would re-create the
// native window of a shown widget and hide it; the native window takes the
// new hints (on X11 the _NET_WM_STATE and the decorations of the window
// manager) while mapped.
void setFlagsInPlace(QWidget* window, Qt::WindowFlags flags);

// Sizes closer than this to the wanted one, in either dimension, count as equal.
inline constexpr double sizeTolerance = 0.5;

// The view's content size of a layout at factor 1.
QSize contentSize(const WindowSettings& settings);
bool sizeDiffers(QSizeF current, QSizeF wanted);

// Whether the desktop prefers a dark scheme; asked only for an appearance that
// follows the desktop.
using DesktopDark = std::function<bool()>;

// One apply step: brings the window holding `content` into line with
// `settings`. `content` is the widget whose size is the window's content size
// (the main view); a content widget that is not inside a window, or that is
// gone, changes nothing.
void apply(const WindowSettings& settings, QWidget* content, const DesktopDark& desktopDark);

// Schedules one apply step with this snapshot on a later turn of the event loop.
void schedule(const WindowSettings& settings, QPointer<QWidget> content, DesktopDark desktopDark);

// A windowSettings emission of `view` that differs from what the window was
// last brought into line with (or finds the desktop's light/dark preference
// changed) schedules one apply step, in the order of the emissions; the same
// settings again schedule nothing. Also lets the user drag the window by any
// empty area of the view.
void connect(ClockView* view);

}  // namespace windowbridge
