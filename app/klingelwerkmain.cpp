// SPDX-License-Identifier: GPL-3.0-or-later
#include "klingelwerkmain.h"

#include <cstdio>
#include <utility>

#include <QApplication>
#include <QObject>
#include <QScreen>

#include <klingelwerk/buildconfig.h>

#include "appdelegate.h"
#include "reopenchannel.h"

namespace {

// Window pinning needs a window manager that takes the "above" state; under
// Wayland only X11 (through XWayland) lets a client ask for it. A platform the
// user chose stays.
void choosePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The clock repaints a few small areas several times a second; handing
    // them to the X server through shared memory costs more (a round trip per
    // paint) than sending the few pixels over the socket.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

// An unknown screen name (a projector not plugged in today) must not keep
// the clock from showing: it goes to the primary screen.
QString checkedScreen(const QString& name)
{
    if (name.isEmpty()) return name;
    QStringList known;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) return name;
        known.append(screen->name());
    }
    std::fprintf(stderr,
                 "klingelwerk: Einen Bildschirm „%s“ gibt es nicht, das Fenster kommt auf den "
                 "Hauptbildschirm. Vorhanden: %s\n",
                 qPrintable(name), qPrintable(known.join(QStringLiteral(", "))));
    return {};
}

}  // namespace

WindowOptions windowOptions(const QStringList& arguments)
{
    WindowOptions options;
    const QString screenOption = QStringLiteral("--screen");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--fullscreen")) {
            options.fullScreen = true;
        } else if (arg == screenOption) {
            if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1Char('-')))
                options.screen = arguments[++i];
            else
                options.problems.append(
                    QStringLiteral("--screen braucht den Namen eines Bildschirms"));
        } else if (arg.startsWith(screenOption + QLatin1Char('='))) {
            options.screen = arg.mid(screenOption.size() + 1);
        }
    }
    return options;
}

int KlingelwerkMain::main(int argc, char** argv)
{
    choosePlatform();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Klingelwerk"));
    QApplication::setApplicationName(QStringLiteral("Klingelwerk"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(buildconfig::appId));
    QApplication::setApplicationVersion(QString::fromLatin1(buildconfig::version));
    // Until the window exists, the start-up alert is the only window; its
    // closing must not end the program with a success status.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before the calendar: a second start only raises the first, which runs
    // with the calendar it loaded, whatever the file holds now.
    ReopenChannel reopen(ReopenChannel::defaultName());
    if (reopen.handOverOrClaim()) return 0;

    const WindowOptions window = windowOptions(QCoreApplication::arguments().mid(1));
    for (const QString& problem : window.problems)
        std::fprintf(stderr, "klingelwerk: %s\n", qPrintable(problem));
    AppDelegate::Options options;
    options.fullScreen = window.fullScreen;
    options.screen = checkedScreen(window.screen);
    AppDelegate delegate(std::move(options));
    QObject::connect(&reopen, &ReopenChannel::showRequested, &delegate,
                     &AppDelegate::applicationShouldHandleReopen);
    delegate.scheduleLaunch();
    return QApplication::exec();
}
