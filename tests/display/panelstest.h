// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "renderframe.h"

#include "instants.h"
#include "paneltext.h"

namespace panelstest {

using namespace std::chrono;

inline ClockState state(std::string time, std::string status, std::optional<int> index = {},
                        std::optional<int> remaining = {}, double progress = 0)
{
    ClockState s;
    s.time = std::move(time);
    s.status = std::move(status);
    s.index = index;
    s.remaining = remaining;
    s.progress = progress;
    s.label = "Bis zum Ende der Stunde";
    s.next = "Danach: 2. Stunde · 08:40 Uhr";
    s.calendar = "Ferienkalender 2026–2030";
    s.greeting = "Schönen Feierabend!";
    return s;
}

inline RenderFrame frame(ClockState s, Instant now = berlinMarch10(9, 41), bool dark = false,
                         bool reduceMotion = false)
{
    return RenderFrame{now, QStringLiteral("PTB-ZEIT"), std::move(s), dark, reduceMotion};
}

template <typename Part = PanelText>
Part* part(const QWidget& panel, const char* name)
{
    return panel.findChild<Part*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Colours differ by at most `tolerance` in each channel (antialiasing, rounding).
inline bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// `top` at `alpha` over the opaque `below`.
inline QColor over(QColor top, double alpha, QColor below)
{
    const auto mix = [alpha](int t, int b) {
        return int(std::lround(t * alpha + b * (1 - alpha)));
    };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()),
                  mix(top.blue(), below.blue()));
}

// Pixels in `area` of `image` near `colour`.
inline int count(const QImage& image, const QRect& area, QColor colour, int tolerance = 12)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) ++n;
    return n;
}

inline QImage grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window holding `widget` shows now, over the widget's area: unlike
// grab(), which paints the widget afresh, this is the result of the repaints.
inline QImage onScreen(QWidget& widget)
{
    QWidget* window = widget.window();
    const QPoint origin = widget.mapTo(window, QPoint(0, 0));
    return widget.screen()
        ->grabWindow(window->winId(), origin.x(), origin.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace panelstest
