// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QDeadlineTimer>
#include <QList>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "aboutdialog.h"
#include "activation.h"
#include "clocksettings.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class ProjectorView;
enum class ViewLayout;

// The program's one window, titled "Klingelwerk": a menu bar with the menus
// "Klingelwerk" ("Über Klingelwerk", "Schule einrichten …" when given, "Klingelwerk beenden"
// with Ctrl+Q) and "Ansicht" (the layouts "Kompakt", "Schultag" and "Leiste" with Ctrl+1, 2, 3,
// full screen, zoom; over the clock's view also "Farben", "Doppelpunkt blinkt" and the
// end-of-lesson signal) above `content`; Ctrl+T switches between the compact and the full
// layout. The strip ("Leiste") has neither title bar nor menu bar: it is moved by dragging it,
// and a right click opens its menu. In the windowed mode the window is exactly as
// large as its menu bar and content, which is the layout's size at the zoom
// step, less where the screen is smaller; it cannot be resized by hand and has
// no maximise button. In full screen the menu bar goes and the projector's
// view takes the content's place (other content is scaled to fill the screen,
// centred on the page background).
//
// The zoom step, the window's place and its screen are stored in the settings
// and come back at the next start; the strip keeps a place of its own. After a
// round trip to the other layout or to full screen (the window not moved in
// between) a layout comes back where it was. Closing the window only hides it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString settingsFile;  // INI file; empty: the user's settings "Klingelwerk/Klingelwerk"
        // The view's settings, when it shares them; empty: the window opens
        // its own on settingsFile.
        std::shared_ptr<ClockSettings> settings{};
        QString screen;           // the screen to start on; empty: the stored one or the primary
        bool fullScreen = false;  // start in full screen
        AboutFacts about = buildAboutFacts();  // what "Über Klingelwerk" names
        // "Schule einrichten …" in the menu runs this; empty: no such item.
        std::function<void()> setUpSchool{};
    };

    explicit MainWindow(QWidget* content);
    MainWindow(QWidget* content, Options options);
    ~MainWindow() override;

    // The layout the content shows (the window bridge's part): sizes the
    // content for it, puts the window at the layout's place and keeps it on
    // its screen.
    void showLayout(ViewLayout layout);
    void showLayout(bool full);
    // What "Über Klingelwerk" names from now on (a new school file).
    void setAboutFacts(const AboutFacts& facts) { about_ = facts; }
    ViewLayout viewLayout() const { return layout_; }
    bool full() const;

    double zoom() const { return zoom_; }
    // The content's factor now: the zoom, the fitting factor or the full-screen one.
    double scale() const { return scale_; }
    void zoomIn();
    void zoomOut();
    void resetZoom();

    void setFullScreenMode(bool on);
    bool fullScreenMode() const { return fullScreen_; }
    // What full screen shows of a ClockView content: the view for the
    // projector, in the content's place; null for other content, which full
    // screen scales up instead.
    ProjectorView* projector() const { return projector_; }

    // Shows the window for the first time: full screen when asked for,
    // otherwise at its stored place or centred.
    void showAtStart();
    // Puts the window on `screen`, centred, or full screen there when it is
    // in full screen.
    void moveToScreen(QScreen* screen);

    static constexpr int storeDelayMs = 500;
    // How long the window manager may take to place the window after it is
    // shown or leaves full screen; a few frames of a slow one.
    static constexpr int settleMs = 1000;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildMenus();
    void buildStripMenu();
    void chooseLayout(ViewLayout layout);
    void showChrome();
    QPoint placeFor(ViewLayout from, QPoint here);
    QPoint stripPlace();
    bool frameLags() const;
    QPoint framePlace() const;
    void placeAt(QPoint place);
    void alignBell();
    void setZoom(double step);
    void fitToScreen();
    void fillScreen();
    void showProjector(bool on);
    QString otherVariant() const;
    QSize windowedExtras();
    bool noteFrame();
    void queueFit();
    void settle();
    void setContentScale(double factor);
    void storePlace();
    QScreen* targetScreen() const;

    QWidget* content_;
    QMenuBar* menuBar_ = nullptr;
    QAction* alignBellItem_ = nullptr;
    QAction* resetBellItem_ = nullptr;
    QActionGroup* layoutItems_ = nullptr;  // "Kompakt", "Schultag", "Leiste", in this order
    QAction* switchLayout_ = nullptr;      // Ctrl+T
    QAction* quitItem_ = nullptr;
    QAction* pinItem_ = nullptr;
    QMenu* stripMenu_ = nullptr;
    QAction* fullScreenItem_ = nullptr;
    QAction* zoomInItem_ = nullptr;
    QAction* zoomOutItem_ = nullptr;
    QAction* zoomResetItem_ = nullptr;
    QAction* leaveFullScreen_ = nullptr;
    QMenu* fullScreenMenu_ = nullptr;  // the menu bar's menus, for the projector's bar
    ProjectorView* projector_ = nullptr;
    std::shared_ptr<ClockSettings> settings_;
    QString wantedScreen_;
    QTimer storeTimer_;
    ViewLayout layout_;
    bool fullScreen_ = false;
    bool screenWatched_ = false;
    bool fitQueued_ = false;
    QDeadlineTimer settled_{0};  // expired: the window manager is done
    QSize frame_{0, 0};          // the frame's size beyond the window's, windowed
    QPoint frameOffset_{0, 0};   // the window's inside from the frame's corner, windowed
    bool fullScreenAtStart_ = false;
    QPoint windowedTopLeft_;
    ViewLayout fullScreenLayout_;  // the layout full screen was entered in
    // Where each layout was last left, and where the program last put the
    // window: a window still there has not been moved since.
    std::array<std::optional<QPoint>, 3> places_;
    std::optional<QPoint> arrived_;
    std::optional<QPoint> pendingPlace_;  // for the fits until the window manager is done
    double zoom_ = 1.0;
    double scale_ = 1.0;
    AboutFacts about_;
    std::function<void()> setUpSchool_;
};

// The main window around `content`, sized for the compact layout and centred
// on its screen. The caller owns the window.
QWidget* createMainWindow(QWidget* content);

// Centres the window's frame in the available area of its screen (the primary
// one if it has none). With no screen at all the window stays where it is.
void centreWindow(QWidget* window);

// Whether `frame` overlaps any of the screens' available areas.
bool frameOnAnyScreen(const QRect& frame, const QList<QRect>& availableAreas);

// Restores the window from minimised, centres it when its frame lies on no
// screen, then shows it in front and activates it, with what a launch handed
// over where there is anything.
void bringToFront(QWidget* window, const LaunchActivation& launch = {});
