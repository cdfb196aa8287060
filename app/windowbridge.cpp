// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowbridge.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QLayout>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

#include "clockview.h"
#include "desktopprefs.h"
#include "mainwindow.h"
#include "pinkeeper.h"
#include "theme.h"

namespace windowbridge {
namespace {

ViewLayout layoutOf(const WindowSettings& settings)
{
    if (settings.strip) return ViewLayout::Strip;
    return settings.full ? ViewLayout::Full : ViewLayout::Compact;
}

// Temporary limits while the content changes size; far above any screen.
constexpr QSize unlimited{10000, 10000};

void applyAppearance(QWidget* window, const QString& appearance, const DesktopDark& desktopDark)
{
    const QPalette wanted = theme::palette(theme::effectiveDark(appearance, desktopDark));
    if (window->palette() != wanted) window->setPalette(wanted);
}

// Under X11 the keeper holds the level against the window manager and tells
// the view when the window's real level differs from the pin.
void applyLevel(QWidget* content, bool pin)
{
    QWidget* window = content->window();
    if (PinKeeper* keeper = PinKeeper::of(window)) {
        if (auto* view = qobject_cast<ClockView*>(content))
            QObject::connect(keeper, &PinKeeper::differs, view, &ClockView::setPinned,
                             Qt::UniqueConnection);
        keeper->setWanted(pin);
    }
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == pin) return;
    setFlagsInPlace(window, flags.setFlag(Qt::WindowStaysOnTopHint, pin));
}

void applySize(QWidget* content, QSize wanted)
{
    QWidget* window = content->window();
    const bool differs = sizeDiffers(QSizeF(content->size()), QSizeF(wanted));
    if (!differs && content->minimumSize() == wanted && content->maximumSize() == wanted) return;

    const QPoint topLeft = window->pos();  // frame position
    content->setMinimumSize(0, 0);
    content->setMaximumSize(unlimited);
    if (differs) content->resize(wanted);
    content->setMinimumSize(wanted);
    content->setMaximumSize(wanted);
    // The window's layout holds it at the size of its content (and menu bar);
    // settle that now so that the corner can be put back.
    if (QLayout* layout = window->layout()) layout->activate();
    if (differs && window->pos() != topLeft) window->move(topLeft);

    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowMaximizeButtonHint)) {
        setFlagsInPlace(window, flags & ~Qt::WindowMaximizeButtonHint);
    }
}

// Starts a window move when a left press on the view was taken by no control,
// so the window can be dragged by any empty area of its content.
class BackgroundDrag : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* press = static_cast<QMouseEvent*>(event);
        auto* view = qobject_cast<QWidget*>(watched);
        if (press->button() != Qt::LeftButton || !view) return false;
        // Presses reach the view when it was hit itself or when the widget
        // under them let them pass: labels do, and so do disabled controls,
        // which must not move the window.
        QWidget* target = view->childAt(press->position().toPoint());
        if (target && target->focusPolicy() != Qt::NoFocus) return false;
        QWindow* handle = view->window()->windowHandle();
        return handle && view->window() != view && handle->startSystemMove();
    }
};

}  // namespace

void setFlagsInPlace(QWidget* window, Qt::WindowFlags flags)
{
    if (QWindow* handle = window->windowHandle()) {
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

QSize contentSize(const WindowSettings& settings)
{
    return ClockView::contentSize(layoutOf(settings));
}

bool sizeDiffers(QSizeF current, QSizeF wanted)
{
    return std::abs(current.width() - wanted.width()) > sizeTolerance ||
           std::abs(current.height() - wanted.height()) > sizeTolerance;
}

void apply(const WindowSettings& settings, QWidget* content, const DesktopDark& desktopDark)
{
    if (!content) return;
    QWidget* window = content->window();
    if (window == content) return;  // not placed in a window

    applyAppearance(window, settings.appearance, desktopDark);
    applyLevel(content, settings.pin);
    window->setWindowTitle(QStringLiteral("Klingelwerk"));
    if (auto* main = qobject_cast<MainWindow*>(window))
        main->showLayout(layoutOf(settings));
    else
        applySize(content, contentSize(settings));
}

void schedule(const WindowSettings& settings, QPointer<QWidget> content, DesktopDark desktopDark)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [settings, content = std::move(content), desktopDark = std::move(desktopDark)] {
            apply(settings, content.data(), desktopDark);
        },
        Qt::QueuedConnection);
}

void connect(ClockView* view)
{
    // What the window was last brought into line with. The view hands its
    // settings over on every render, twice a second; only a change (or the
    // desktop's light/dark turning, which an "auto" appearance follows) is
    // worth a step of the event loop and the window calls that follow.
    struct Applied {
        bool full, pin, dark;
        QString appearance;
        bool strip;
        bool operator==(const Applied&) const = default;
    };
    auto last = std::make_shared<std::optional<Applied>>();
    QObject::connect(view, &ClockView::windowSettings, view,
                     [view, last](bool full, bool pin, const QString& appearance, bool strip) {
                         QPointer<DesktopPreferences> prefs = view->desktopPreferences();
                         const DesktopDark desktopDark = [prefs] {
                             return prefs && prefs->prefersDark();
                         };
                         const Applied wanted{full, pin, desktopDark(), appearance, strip};
                         if (*last == wanted) return;
                         QPointer<QWidget> content(view);
                         QMetaObject::invokeMethod(
                             QCoreApplication::instance(),
                             [wanted, content, desktopDark, last] {
                                 if (!content || content->window() == content.data())
                                     return;  // not yet placed
                                 apply({wanted.full, wanted.pin, wanted.appearance, wanted.strip},
                                       content.data(), desktopDark);
                                 *last = wanted;
                             },
                             Qt::QueuedConnection);
                     });
    view->installEventFilter(new BackgroundDrag(view));
}

}  // namespace windowbridge
