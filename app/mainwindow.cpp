// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "aboutdialog.h"
#include "windowbridge.h"

QWidget* createMainWindow(QWidget* content)
{
    // Titled, closable, minimisable; no maximise button.
    auto* window =
        new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                 Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Klingelwerk"));

    auto* menuBar = new QMenuBar(window);
    QMenu* menu = menuBar->addMenu(QStringLiteral("Klingelwerk"));
    QAction* about = menu->addAction(QStringLiteral("Über Klingelwerk"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, window, [window] { showAboutDialog(window); });
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Klingelwerk beenden"));
    // The desktop's quit keys; a key scheme without any (Windows-like) gets Ctrl+Q.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty()) keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(keys);
    quit->setMenuRole(QAction::QuitRole);
    window->addAction(quit);  // the shortcut works while the menu is closed
    QObject::connect(quit, &QAction::triggered, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);

    // The window takes exactly the size of the menu bar plus the content: the
    // content's fixed size is the window's content size, and the window
    // cannot be resized by hand.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setFixedSize(windowbridge::compactSize);
    layout->addWidget(content);
    layout->activate();

    centreWindow(window);
    return window;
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
