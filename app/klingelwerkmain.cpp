// SPDX-License-Identifier: GPL-3.0-or-later
#include "klingelwerkmain.h"

#include <QApplication>
#include <QObject>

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

}  // namespace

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

    AppDelegate delegate;
    QObject::connect(&reopen, &ReopenChannel::showRequested, &delegate,
                     &AppDelegate::applicationShouldHandleReopen);
    delegate.scheduleLaunch();
    return QApplication::exec();
}
