// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>

#include "aboutdialog.h"
#include "clockmodel.h"
#include "clockview.h"
#include "lessonsignal.h"
#include "projectorview.h"
#include "settingsstore.h"
#include "windowfit.h"

namespace {

const QString zoomKey = QStringLiteral("zoom");
const QString positionKey = QStringLiteral("windowPosition");
const QString screenKey = QStringLiteral("windowScreen");

// Temporary limits while the content changes size; far above any screen.
constexpr QSize unlimited{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};

QList<QKeySequence> keysOr(QKeySequence::StandardKey standard, const QList<QKeySequence>& extra)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence& key : extra)
        if (!keys.contains(key)) keys.append(key);
    return keys;
}

QScreen* screenNamed(const QString& name)
{
    if (name.isEmpty()) return nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&name](const QScreen* s) { return s->name() == name; });
    return found == screens.end() ? nullptr : *found;
}

// A damaged or hand-edited value reads as nothing stored.
std::optional<QPoint> readPosition(const QSettings& settings)
{
    const QVariant value = settings.value(positionKey);
    if (value.typeId() != QMetaType::QPoint) return std::nullopt;
    return value.toPoint();
}

double readZoom(const QSettings& settings)
{
    bool ok = false;
    const double value = settings.value(zoomKey).toDouble(&ok);
    return ok ? windowfit::validZoom(value) : 1.0;
}

}  // namespace

MainWindow::MainWindow(QWidget* content) : MainWindow(content, Options{}) {}

MainWindow::MainWindow(QWidget* content, Options options)
    // Titled, closable, minimisable; no maximise button.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      content_(content),
      // Null when the store is no regular file: defaults, nothing stored.
      settings_(openSettings(options.settingsFile)),
      about_(std::move(options.about))
{
    setWindowTitle(QStringLiteral("Klingelwerk"));
    zoom_ = settings_ ? readZoom(*settings_) : 1.0;
    buildMenus();

    // In the windowed mode the window takes exactly the size of the menu bar
    // plus the content: the content's fixed size is the window's content
    // size, and the window cannot be resized by hand. In full screen the
    // content sits in the middle of the larger window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_, 0, Qt::AlignCenter);
    if (auto* clock = qobject_cast<ClockView*>(content_)) {
        projector_ = new ProjectorView(clock->model()->school(), this);
        projector_->hide();
        projector_->setMenu(fullScreenMenu_);
        layout->addWidget(projector_, 1);
        clock->setProjector(projector_);
        QObject::connect(projector_, &ProjectorView::leaveRequested, this,
                         [this] { setFullScreenMode(false); });
        QObject::connect(projector_, &ProjectorView::variantChanged, this, [this] {
            if (fullScreen_) layoutItem_->setText(otherVariant());
        });
    }
    setContentScale(zoom_);

    // The screen asked for, else the stored one, else the primary screen.
    const std::optional<QPoint> storedPosition =
        settings_ ? readPosition(*settings_) : std::nullopt;
    const QString storedScreen = settings_ ? settings_->value(screenKey).toString() : QString();
    QScreen* screen = screenNamed(options.screen);
    if (!screen) screen = screenNamed(storedScreen);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) setScreen(screen);
    fitToScreen();

    QList<windowfit::ScreenArea> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.append({s->name(), s->availableGeometry()});
    const std::optional<QPoint> corner =
        windowfit::restoredTopLeft(storedPosition, storedScreen, frameGeometry().size(), areas,
                                   screen ? screen->name() : QString());
    if (corner)
        move(*corner);
    else
        centreWindow(this);
    fullScreenAtStart_ = options.fullScreen;

    // Moves come in bursts while the window is dragged; the place is written
    // once it has come to rest.
    storeTimer_.setSingleShot(true);
    storeTimer_.setInterval(storeDelayMs);
    QObject::connect(&storeTimer_, &QTimer::timeout, this, &MainWindow::storePlace);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    menuBar_ = new QMenuBar(this);
    QMenu* menu = menuBar_->addMenu(QStringLiteral("Klingelwerk"));
    QAction* about = menu->addAction(QStringLiteral("Über Klingelwerk"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, this, [this] {
        QString bell;
        if (const auto* clock = qobject_cast<const ClockView*>(content_))
            bell = bellLine(clock->bellOffset(), clock->bellAligned());
        showAboutDialog(this, about_, bell);
    });
    menu->addSeparator();
    // Pressed when the bell rings: the moment is the bell's.
    alignBellItem_ = menu->addAction(QStringLiteral("Klingel abgleichen"));
    alignBellItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QObject::connect(alignBellItem_, &QAction::triggered, this, &MainWindow::alignBell);
    resetBellItem_ = menu->addAction(QStringLiteral("Abgleich zurücksetzen"));
    QObject::connect(resetBellItem_, &QAction::triggered, this, [this] {
        if (auto* clock = qobject_cast<ClockView*>(content_)) clock->resetBellAlignment();
    });
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Klingelwerk beenden"));
    // The desktop's quit keys; a key scheme without any (Windows-like) gets Ctrl+Q.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty()) keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(keys);
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* view = menuBar_->addMenu(QStringLiteral("Ansicht"));
    // The item names the layout it switches to, as the layout button does.
    layoutItem_ = view->addAction(QStringLiteral("Schultag"));
    layoutItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QObject::connect(layoutItem_, &QAction::triggered, this, &MainWindow::clickLayoutButton);
    view->addSeparator();

    fullScreenItem_ = view->addAction(QStringLiteral("Vollbild"));
    fullScreenItem_->setCheckable(true);
    fullScreenItem_->setShortcuts(keysOr(QKeySequence::FullScreen, {QKeySequence(Qt::Key_F11)}));
    QObject::connect(fullScreenItem_, &QAction::triggered, this,
                     [this] { setFullScreenMode(!fullScreen_); });
    view->addSeparator();

    zoomInItem_ = view->addAction(QStringLiteral("Größer"));
    zoomInItem_->setShortcuts(
        keysOr(QKeySequence::ZoomIn,
               {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)}));
    QObject::connect(zoomInItem_, &QAction::triggered, this, &MainWindow::zoomIn);
    zoomOutItem_ = view->addAction(QStringLiteral("Kleiner"));
    zoomOutItem_->setShortcuts(
        keysOr(QKeySequence::ZoomOut,
               {QKeySequence(Qt::CTRL | Qt::Key_Minus),
                QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)}));
    QObject::connect(zoomOutItem_, &QAction::triggered, this, &MainWindow::zoomOut);
    zoomResetItem_ = view->addAction(QStringLiteral("Originalgröße"));
    zoomResetItem_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_0),
         QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0)});
    QObject::connect(zoomResetItem_, &QAction::triggered, this, &MainWindow::resetZoom);
    if (auto* clock = qobject_cast<ClockView*>(content_)) {
        view->addSeparator();
        QAction* signal = view->addAction(QStringLiteral("Signal zum Stundenende"));
        signal->setCheckable(true);
        signal->setChecked(clock->lessonSignal()->enabled());
        QObject::connect(signal, &QAction::toggled, clock->lessonSignal(),
                         &LessonSignal::setEnabled);
    }

    // In full screen the bar of the projector's view and its right click
    // offer the same menus.
    fullScreenMenu_ = new QMenu(this);
    fullScreenMenu_->addMenu(menu);
    fullScreenMenu_->addMenu(view);

    // Esc leaves full screen; it is no shortcut otherwise, so that it keeps
    // its meaning in the controls.
    leaveFullScreen_ = new QAction(this);
    leaveFullScreen_->setShortcut(QKeySequence(Qt::Key_Escape));
    leaveFullScreen_->setEnabled(false);
    QObject::connect(leaveFullScreen_, &QAction::triggered, this,
                     [this] { setFullScreenMode(false); });

    // The shortcuts work while the menus are closed, and in full screen
    // without a menu bar.
    addActions({quit, alignBellItem_, layoutItem_, fullScreenItem_, zoomInItem_, zoomOutItem_,
                zoomResetItem_, leaveFullScreen_});
}

// Not modal, as the about box: the clock goes on while the message shows.
void MainWindow::alignBell()
{
    auto* clock = qobject_cast<ClockView*>(content_);
    if (!clock) return;
    const QString problem = clock->alignBell();
    if (problem.isEmpty()) return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Klingel abgleichen"),
                                problem, QMessageBox::Close, this);
    box->setObjectName(QStringLiteral("bellMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::clickLayoutButton()
{
    if (fullScreen_ && projector_) {
        projector_->toggleVariant();
        return;
    }
    if (auto* button = content_->findChild<QPushButton*>(QStringLiteral("layoutButton")))
        button->click();
}

void MainWindow::showLayout(bool full)
{
    const QSize wanted = windowfit::scaled(ClockView::contentSize(full), scale_);
    if (full == full_ && content_->size() == wanted && content_->minimumSize() == wanted &&
        content_->maximumSize() == wanted)
        return;
    full_ = full;
    layoutItem_->setText(full ? QStringLiteral("Kompakt") : QStringLiteral("Schultag"));
    fitToScreen();
}

void MainWindow::zoomIn()
{
    if (fullScreen_) return;
    QScreen* screen = this->screen();
    if (!screen) return;
    const QSize extras = windowedExtras();
    const double limit = windowfit::fittingScale(ClockView::contentSize(full_), extras,
                                                 screen->availableGeometry().size(), 1e9);
    setZoom(windowfit::zoomIn(zoom_, limit));
}

void MainWindow::zoomOut()
{
    if (!fullScreen_) setZoom(windowfit::zoomOut(zoom_));
}

void MainWindow::resetZoom()
{
    if (!fullScreen_) setZoom(1.0);
}

void MainWindow::setZoom(double step)
{
    if (step != zoom_) {
        zoom_ = step;
        // Written at once, as the view's own settings are.
        if (settings_) {
            settings_->setValue(zoomKey, zoom_);
            settings_->sync();
        }
    }
    fitToScreen();
}

void MainWindow::setFullScreenMode(bool on)
{
    if (on == fullScreen_) return;
    fullScreen_ = on;
    fullScreenItem_->setChecked(on);
    leaveFullScreen_->setEnabled(on);
    for (QAction* item : {zoomInItem_, zoomOutItem_, zoomResetItem_}) item->setEnabled(!on);
    if (on) {
        storeTimer_.stop();
        noteFrame();
        windowedTopLeft_ = pos();
        menuBar_->hide();
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
        // A window manager gives full screen only to a window that may take
        // the screen's size.
        setMinimumSize(0, 0);
        setMaximumSize(unlimited);
        showProjector(true);
        if (!isFullScreen()) showFullScreen();
        fillScreen();
    } else {
        showProjector(false);
        menuBar_->show();
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        // The window manager gives back the old place and size some time
        // later, and may do so after the fit below; until it is done, every
        // move and resize fits again (a fit that changes nothing ends it).
        settle();
        if (isFullScreen()) showNormal();
        // Under X11 move() puts the window's inside at the given corner plus
        // the frame Qt knows at the moment, which just after full screen is
        // none: with the frame it had, the window comes back where it was
        // instead of creeping up by a title bar at every round trip. (Other
        // platforms give the frame back first.)
        const QPoint knownOffset = geometry().topLeft() - pos();
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        move(windowedTopLeft_ + (x11 ? frameOffset_ - knownOffset : QPoint(0, 0)));
        fitToScreen();
    }
}

// The projector's view in the content's place, or back; the view renders
// into whichever shows.
void MainWindow::showProjector(bool on)
{
    auto* clock = qobject_cast<ClockView*>(content_);
    if (!projector_ || !clock) return;
    content_->setVisible(!on);
    projector_->setVisible(on);
    clock->setProjecting(on);
    if (on) {
        layoutItem_->setText(otherVariant());
        projector_->setFocus();
    } else {
        layoutItem_->setText(full_ ? QStringLiteral("Kompakt") : QStringLiteral("Schultag"));
        content_->setFocus();
    }
}

QString MainWindow::otherVariant() const
{
    return ProjectorView::variantName(projector_->variant() == ProjectorView::Variant::Countdown
                                          ? ProjectorView::Variant::CountdownDay
                                          : ProjectorView::Variant::Countdown);
}

void MainWindow::showAtStart()
{
    // The window manager places and frames the window after it is shown.
    settle();
    if (fullScreenAtStart_)
        setFullScreenMode(true);
    else
        show();
    raise();
    activateWindow();
}

QScreen* MainWindow::targetScreen() const
{
    QScreen* s = screen();
    return s ? s : QGuiApplication::primaryScreen();
}

void MainWindow::fitToScreen()
{
    if (fullScreen_) {
        fillScreen();
        return;
    }
    QScreen* screen = targetScreen();
    if (!screen) {
        setContentScale(zoom_);
        return;
    }
    const QSize extras = windowedExtras();
    const QPoint topLeft = pos();
    const windowfit::Fit fit = windowfit::fit(topLeft, ClockView::contentSize(full_), extras, zoom_,
                                              screen->availableGeometry());
    setContentScale(fit.scale);
    if (pos() != fit.topLeft) move(fit.topLeft);
}

bool MainWindow::noteFrame()
{
    // The frame is known once the window manager has framed the window; in
    // full screen, and for a moment after, it has none, so the last one
    // counts.
    const QSize frame = frameGeometry().size() - size();
    if (!isVisible() || fullScreen_ || isFullScreen() || frame.isNull()) return false;
    frameOffset_ = geometry().topLeft() - frameGeometry().topLeft();
    if (frame == frame_) return false;
    frame_ = frame;
    return true;
}

QSize MainWindow::windowedExtras()
{
    noteFrame();
    const int width = content_->width();
    const int bar = menuBar_->heightForWidth(width);
    return frame_ + QSize(0, bar > 0 ? bar : menuBar_->sizeHint().height());
}

void MainWindow::fillScreen()
{
    // The projector's view fills the window through the layout, at its own sizes.
    if (projector_) return;
    setContentScale(windowfit::fillScale(ClockView::contentSize(full_), size()));
}

void MainWindow::setContentScale(double factor)
{
    scale_ = factor;
    if (auto* view = qobject_cast<ClockView*>(content_)) view->setScale(factor);
    const QSize wanted = windowfit::scaled(ClockView::contentSize(full_), factor);
    if (content_->size() == wanted && content_->minimumSize() == wanted &&
        content_->maximumSize() == wanted)
        return;
    content_->setMinimumSize(0, 0);
    content_->setMaximumSize(unlimited);
    content_->resize(wanted);
    content_->setMinimumSize(wanted);
    content_->setMaximumSize(wanted);
    // Settle the window's size now, so that its place can be checked.
    layout()->activate();
}

void MainWindow::storePlace()
{
    if (fullScreen_ || !isVisible() || !settings_) return;
    settings_->setValue(positionKey, pos());
    if (const QScreen* s = screen()) settings_->setValue(screenKey, s->name());
    settings_->sync();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!isVisible() || fullScreen_ || isFullScreen() || isMinimized()) return;
    storeTimer_.start();
    // The window manager frames the window after it is shown (and again after
    // full screen); with the frame known the window may need to move or
    // shrink a little to stay whole.
    if (noteFrame() || !settled_.hasExpired()) queueFit();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (fullScreen_) {
        fillScreen();
    } else if (isVisible() && !settled_.hasExpired()) {
        queueFit();
    }
}

void MainWindow::settle()
{
    settled_.setRemainingTime(settleMs);
    // A frame that comes late moves nothing in the window, so nothing would
    // tell; one more fit when the time is up.
    QTimer::singleShot(settleMs, this, &MainWindow::fitToScreen);
}

void MainWindow::queueFit()
{
    if (fitQueued_) return;
    fitQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fitQueued_ = false;
            fitToScreen();
        },
        Qt::QueuedConnection);
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Full screen given or taken by the window manager (its own key, say).
    if (event->type() == QEvent::WindowStateChange && isVisible() && isFullScreen() != fullScreen_)
        setFullScreenMode(isFullScreen());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!screenWatched_ && windowHandle()) {
        screenWatched_ = true;
        // Another screen may have another size: the window stays whole on it.
        QObject::connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fitToScreen,
                         Qt::QueuedConnection);
    }
}

QWidget* createMainWindow(QWidget* content)
{
    return new MainWindow(content);
}

void centreWindow(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(available.center());
    // A window taller or wider than the screen keeps its title bar reachable.
    frame.moveTop(std::max(frame.top(), available.top()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    window->move(frame.topLeft());
}

bool frameOnAnyScreen(const QRect& frame, const QList<QRect>& availableAreas)
{
    return std::any_of(availableAreas.begin(), availableAreas.end(),
                       [&frame](const QRect& area) { return area.intersects(frame); });
}

void bringToFront(QWidget* window)
{
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);

    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    if (!frameOnAnyScreen(window->frameGeometry(), areas)) centreWindow(window);

    window->show();
    window->raise();
    window->activateWindow();
}
