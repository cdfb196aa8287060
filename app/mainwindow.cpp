// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "aboutdialog.h"
#include "clockmodel.h"
#include "clockview.h"
#include "lessonsignal.h"
#include "projectorview.h"
#include "windowbridge.h"
#include "windowfit.h"

namespace {

const QString switchLayoutText = QStringLiteral("Kompakt oder Schultag");
// The strip's first place: the top right corner of the screen, clear of its edges.
constexpr int stripCornerMargin = 16;

constexpr std::size_t indexOf(ViewLayout layout)
{
    return std::size_t(layout);
}

// Temporary limits while the content changes size; far above any screen.
constexpr QSize unlimited{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};

QList<QKeySequence> keysOr(QKeySequence::StandardKey standard, const QList<QKeySequence>& extra)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence& key : extra)
        if (!keys.contains(key)) keys.append(key);
    return keys;
}

// "Farben" with the picker's options as radio items: one setting, so a
// choice in either shows in both.
void addColourMenu(QMenu* view, QComboBox* picker)
{
    QMenu* colours = view->addMenu(QStringLiteral("Farben"));
    auto* group = new QActionGroup(colours);
    for (int i = 0; i < picker->count(); ++i) {
        QAction* item = colours->addAction(picker->itemText(i));
        item->setCheckable(true);
        item->setChecked(i == picker->currentIndex());
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, picker,
                         [picker, i] { picker->setCurrentIndex(i); });
    }
    QObject::connect(picker, &QComboBox::currentIndexChanged, group, [group](int i) {
        if (QAction* item = group->actions().value(i)) item->setChecked(true);
    });
}

QScreen* screenNamed(const QString& name)
{
    if (name.isEmpty()) return nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&name](const QScreen* s) { return s->name() == name; });
    return found == screens.end() ? nullptr : *found;
}

}  // namespace

MainWindow::MainWindow(QWidget* content) : MainWindow(content, Options{}) {}

MainWindow::MainWindow(QWidget* content, Options options)
    // Titled, closable, minimisable; no maximise button.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      content_(content),
      // Defaults and nothing stored when the store is no regular file.
      settings_(options.settings ? std::move(options.settings)
                                 : std::make_shared<ClockSettings>(options.settingsFile)),
      layout_(ViewLayout::Compact),
      fullScreenLayout_(ViewLayout::Compact),
      about_(std::move(options.about)),
      setUpSchool_(std::move(options.setUpSchool))
{
    setWindowTitle(QStringLiteral("Klingelwerk"));
    zoom_ = settings_->zoom();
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
            if (fullScreen_) switchLayout_->setText(otherVariant());
        });
    }
    setContentScale(zoom_);

    // The screen asked for, else the stored one, else the primary screen.
    const ClockSettings::Place stored = settings_->windowPlace(false);
    QScreen* screen = screenNamed(options.screen);
    if (!screen) screen = screenNamed(stored.screen);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) setScreen(screen);
    fitToScreen();

    QList<windowfit::ScreenArea> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.append({s->name(), s->availableGeometry()});
    const std::optional<QPoint> corner =
        windowfit::restoredTopLeft(stored.position, stored.screen, frameGeometry().size(), areas,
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
    if (setUpSchool_) {
        QAction* setUp = menu->addAction(QStringLiteral("Schule einrichten …"));
        setUp->setObjectName(QStringLiteral("setUpSchool"));
        QObject::connect(setUp, &QAction::triggered, this, [this] { setUpSchool_(); });
    }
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
    quitItem_ = quit;
    // The desktop's quit keys; a key scheme without any (Windows-like) gets Ctrl+Q.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty()) keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(keys);
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* view = menuBar_->addMenu(QStringLiteral("Ansicht"));
    layoutItems_ = new QActionGroup(this);
    struct LayoutItem {
        const char* text;
        ViewLayout layout;
        Qt::Key key;
    };
    for (const LayoutItem& item : {LayoutItem{"Kompakt", ViewLayout::Compact, Qt::Key_1},
                                   LayoutItem{"Schultag", ViewLayout::Full, Qt::Key_2},
                                   LayoutItem{"Leiste", ViewLayout::Strip, Qt::Key_3}}) {
        QAction* action = view->addAction(QString::fromUtf8(item.text));
        action->setCheckable(true);
        action->setChecked(item.layout == layout_);
        action->setShortcut(QKeySequence(Qt::CTRL | item.key));
        layoutItems_->addAction(action);
        const ViewLayout layout = item.layout;
        QObject::connect(action, &QAction::triggered, this,
                         [this, layout] { chooseLayout(layout); });
    }
    // As the layout button: between the compact and the full layout; from the
    // strip back to the compact one. In full screen it names and switches the
    // projector's variant.
    switchLayout_ = new QAction(switchLayoutText, this);
    switchLayout_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QObject::connect(switchLayout_, &QAction::triggered, this, [this] {
        if (fullScreen_ && projector_) {
            projector_->toggleVariant();
            return;
        }
        chooseLayout(layout_ == ViewLayout::Compact ? ViewLayout::Full : ViewLayout::Compact);
    });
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
        if (auto* picker = clock->findChild<QComboBox*>(QStringLiteral("appearancePicker")))
            addColourMenu(view, picker);
        QAction* blink = view->addAction(QStringLiteral("Doppelpunkt blinkt"));
        blink->setCheckable(true);
        blink->setChecked(clock->colonBlinks());
        QObject::connect(blink, &QAction::toggled, clock, &ClockView::setColonBlinks);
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
    addActions(layoutItems_->actions());
    addActions({quit, alignBellItem_, switchLayout_, fullScreenItem_, zoomInItem_, zoomOutItem_,
                zoomResetItem_, leaveFullScreen_});
    buildStripMenu();
}

// The strip has no menu bar: its right click offers the layouts, the pin, the
// zoom and the way out.
void MainWindow::buildStripMenu()
{
    stripMenu_ = new QMenu(this);
    stripMenu_->setObjectName(QStringLiteral("stripMenu"));
    stripMenu_->addActions(layoutItems_->actions());
    stripMenu_->addSeparator();
    pinItem_ = stripMenu_->addAction(QStringLiteral("Anheften"));
    pinItem_->setCheckable(true);
    pinItem_->setToolTip(QStringLiteral("Immer im Vordergrund"));
    QObject::connect(pinItem_, &QAction::triggered, this, [this](bool on) {
        if (auto* clock = qobject_cast<ClockView*>(content_)) clock->setPinned(on);
    });
    // The pin as the view has it, whenever the menu opens.
    QObject::connect(stripMenu_, &QMenu::aboutToShow, this, [this] {
        const auto* clock = qobject_cast<const ClockView*>(content_);
        // As the pin toggle: Wayland lets no window put itself above the others.
        const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        pinItem_->setEnabled(clock != nullptr && !wayland);
        pinItem_->setChecked(clock && clock->pinned());
    });
    stripMenu_->addSeparator();
    stripMenu_->addActions({zoomInItem_, zoomOutItem_, zoomResetItem_});
    stripMenu_->addSeparator();
    stripMenu_->addAction(quitItem_);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (layout_ != ViewLayout::Strip) {
        QWidget::contextMenuEvent(event);
        return;
    }
    stripMenu_->popup(event->globalPos());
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

// The view decides and hands the layout to the window through the bridge; a
// window around another widget shows it itself.
void MainWindow::chooseLayout(ViewLayout layout)
{
    if (auto* clock = qobject_cast<ClockView*>(content_))
        clock->setViewLayout(layout);
    else
        showLayout(layout);
}

bool MainWindow::full() const
{
    return layout_ == ViewLayout::Full;
}

void MainWindow::showLayout(bool full)
{
    showLayout(full ? ViewLayout::Full : ViewLayout::Compact);
}

void MainWindow::showLayout(ViewLayout layout)
{
    const QSize wanted = windowfit::scaled(ClockView::contentSize(layout), scale_);
    if (layout == layout_ && content_->size() == wanted && content_->minimumSize() == wanted &&
        content_->maximumSize() == wanted)
        return;
    const ViewLayout from = layout_;
    const QPoint here = framePlace();
    layout_ = layout;
    layoutItems_->actions().at(qsizetype(indexOf(layout)))->setChecked(true);
    if (from == layout || fullScreen_ || !isVisible()) {
        showChrome();
        fitToScreen();
        return;
    }
    // The place of the layout left is written now, not after the delay.
    if (storeTimer_.isActive()) {
        storeTimer_.stop();
        layout_ = from;
        storePlace();
        layout_ = layout;
    }
    const QPoint there = placeFor(from, here);
    places_[indexOf(from)] = here;
    showChrome();
    // The window manager frames or unframes the window and may place it
    // again; until it is done the moves it makes count as the program's.
    settle();
    // A window that gets its frame back is framed where it is, and only then
    // can it be put at its place: until the window manager is done, every
    // fit puts it there.
    if (from == ViewLayout::Strip && layout_ != ViewLayout::Strip &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        pendingPlace_ = there;
    placeAt(there);
    fitToScreen();
    arrived_ = framePlace();
}

// Under X11 the frame Qt knows lags behind the window manager's: just after
// full screen or the strip it is none, just after the switch to the strip
// still the old one. The window's own frame is known, though: the strip has
// none, the other layouts the one they had (frameOffset_, none before the
// window was first framed).
bool MainWindow::frameLags() const
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The frame's top left corner.
QPoint MainWindow::framePlace() const
{
    if (layout_ == ViewLayout::Strip) return geometry().topLeft();
    return frameLags() ? geometry().topLeft() - frameOffset_ : pos();
}

// Puts the frame's top left corner at `place`. move() puts the inside at the
// place plus the frame Qt knows; with the frame the window has, it comes back
// where it was instead of creeping up by a title bar at every round trip.
void MainWindow::placeAt(QPoint place)
{
    if (place == framePlace()) return;
    if (layout_ == ViewLayout::Strip) {
        setGeometry(QRect(place, size()));
        return;
    }
    const QPoint knownOffset = geometry().topLeft() - pos();
    move(place + (frameLags() ? frameOffset_ - knownOffset : QPoint(0, 0)));
}

// The place for the layout just switched to, layout_, coming from `from`.
QPoint MainWindow::placeFor(ViewLayout from, QPoint here)
{
    if (layout_ == ViewLayout::Strip) return stripPlace();
    // Back from the strip, the window goes where it was before it.
    if (from == ViewLayout::Strip) return places_[indexOf(layout_)].value_or(here);
    const std::optional<QPoint>& before = places_[indexOf(layout_)];
    // A round trip: the window is where the switch put it, so the layout
    // comes back to its own place; a window moved since grows from its corner.
    if (before && arrived_ == here) return *before;
    return here;
}

// The strip's place of this run, else the stored one while it lies on a
// screen, else the top right corner of the window's screen.
QPoint MainWindow::stripPlace()
{
    if (const std::optional<QPoint>& place = places_[indexOf(ViewLayout::Strip)]) return *place;
    const QSize frame = windowfit::scaled(ClockView::contentSize(ViewLayout::Strip), zoom_);
    QList<windowfit::ScreenArea> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.append({s->name(), s->availableGeometry()});
    const ClockSettings::Place place = settings_->windowPlace(true);
    if (const std::optional<QPoint> stored =
            windowfit::restoredTopLeft(place.position, place.screen, frame, areas, QString()))
        return *stored;
    const QScreen* screen = targetScreen();
    if (!screen) return pos();
    const QRect available = screen->availableGeometry();
    return {available.x() + available.width() - stripCornerMargin - frame.width(),
            available.y() + stripCornerMargin};
}

// The strip has no title bar and no menu bar; full screen no menu bar.
void MainWindow::showChrome()
{
    const bool strip = layout_ == ViewLayout::Strip;
    menuBar_->setVisible(!strip && !fullScreen_);
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, strip);
    if (flags != windowFlags()) windowbridge::setFlagsInPlace(this, flags);
}

void MainWindow::zoomIn()
{
    if (fullScreen_) return;
    QScreen* screen = this->screen();
    if (!screen) return;
    const QSize extras = windowedExtras();
    const double limit = windowfit::fittingScale(ClockView::contentSize(layout_), extras,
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
        settings_->setZoom(zoom_);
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
        fullScreenLayout_ = layout_;
        showProjector(true);
        if (!isFullScreen()) showFullScreen();
        fillScreen();
    } else {
        showProjector(false);
        showChrome();
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        // The window manager gives back the old place and size some time
        // later, and may do so after the fit below; until it is done, every
        // move and resize fits again (a fit that changes nothing ends it).
        settle();
        if (isFullScreen()) showNormal();
        // Left in another layout than it was entered in, the window goes
        // where that layout was.
        const QPoint there = fullScreenLayout_ == layout_
                                 ? windowedTopLeft_
                                 : placeFor(fullScreenLayout_, windowedTopLeft_);
        places_[indexOf(fullScreenLayout_)] = windowedTopLeft_;
        placeAt(there);
        fitToScreen();
        arrived_ = framePlace();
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
        switchLayout_->setText(otherVariant());
        projector_->setFocus();
    } else {
        switchLayout_->setText(switchLayoutText);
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

void MainWindow::moveToScreen(QScreen* target)
{
    if (!target) return;
    // A window manager gives full screen on the screen the window is on.
    const bool full = fullScreen_;
    if (full) setFullScreenMode(false);
    setScreen(target);
    centreWindow(this);
    fitToScreen();
    if (full) setFullScreenMode(true);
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
    const QPoint topLeft = pendingPlace_.value_or(framePlace());
    const windowfit::Fit fit = windowfit::fit(topLeft, ClockView::contentSize(layout_), extras,
                                              zoom_, screen->availableGeometry());
    setContentScale(fit.scale);
    placeAt(fit.topLeft);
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
    if (layout_ == ViewLayout::Strip) return {0, 0};
    const int width = content_->width();
    const int bar = menuBar_->heightForWidth(width);
    return frame_ + QSize(0, bar > 0 ? bar : menuBar_->sizeHint().height());
}

void MainWindow::fillScreen()
{
    // The projector's view fills the window through the layout, at its own sizes.
    if (projector_) return;
    setContentScale(windowfit::fillScale(ClockView::contentSize(layout_), size()));
}

void MainWindow::setContentScale(double factor)
{
    scale_ = factor;
    if (auto* view = qobject_cast<ClockView*>(content_)) view->setScale(factor);
    const QSize wanted = windowfit::scaled(ClockView::contentSize(layout_), factor);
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
    // A Wayland compositor tells a window nothing of its place (Qt says
    // (0, 0)), and places it itself.
    if (fullScreen_ || !isVisible() ||
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QScreen* s = screen();
    settings_->setWindowPlace(layout_ == ViewLayout::Strip, framePlace(),
                              s ? std::optional<QString>(s->name()) : std::nullopt);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!isVisible() || fullScreen_ || isFullScreen() || isMinimized()) return;
    storeTimer_.start();
    if (!settled_.hasExpired() && arrived_) arrived_ = framePlace();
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
    QTimer::singleShot(settleMs, this, [this] {
        fitToScreen();
        if (pendingPlace_) {
            pendingPlace_.reset();
            arrived_ = framePlace();
        }
    });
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

void bringToFront(QWidget* window, const LaunchActivation& launch)
{
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);

    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    if (!frameOnAnyScreen(window->frameGeometry(), areas)) centreWindow(window);

    window->show();
    window->raise();
    activateWithLaunch(window, launch);
}
