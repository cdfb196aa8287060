// SPDX-License-Identifier: GPL-3.0-or-later
#include "klingelwerkmain.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QScreen>

#include <klingelwerk/buildconfig.h>

#include "activation.h"
#include "appdelegate.h"
#include "clocksettings.h"
#include "commandline.h"
#include "datadir.h"
#include "displaycheck.h"
#include "qttranslations.h"
#include "reopenchannel.h"
#include "screenchoice.h"
#include "windowicon.h"

namespace {

// Writes all of `text`; false when the stream would not take it (a closed
// pipe, a full disk).
bool print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::fwrite(bytes.constData(), 1, bytes.size(), stream) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

// What the command line asks for besides running: the exit status, or -1 to run.
int answerCommandLine(const CommandLine& line)
{
    switch (line.action) {
        case CommandLine::Action::help:
            return print(stdout, helpText()) ? 0 : 1;
        case CommandLine::Action::version:
            return print(stdout, versionText()) ? 0 : 1;
        case CommandLine::Action::wrong:
            print(stderr, usageLine(line.complaint));
            return 2;
        case CommandLine::Action::run:
            break;
    }
    return -1;
}

// The channel at its place, or none when there is no safe place for it.
std::unique_ptr<ReopenChannel> openReopenChannel()
{
    const ReopenChannel::Place place = ReopenChannel::defaultPlace();
    if (place.socket.isEmpty()) {
        print(stderr, QStringLiteral("klingelwerk: ") + place.refusal + QLatin1Char('\n'));
        return nullptr;
    }
    return std::make_unique<ReopenChannel>(place.socket);
}

// On standard error, and in an alert where there is a screen to show one on
// (not on the offscreen or minimal platforms, where nobody would see it).
void tellSilentInstance(long long pid)
{
    const SilentInstanceMessage message = silentInstanceMessage(pid);
    print(stderr, QStringLiteral("klingelwerk: ") + message.text + QLatin1Char(' ') +
                      message.advice + QLatin1Char('\n'));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Klingelwerk"), message.text);
    alert.setInformativeText(message.advice);
    alert.exec();
}

// The view's stored pin, read before there is an application object.
bool storedPin()
{
    return ClockSettings({}).pinned();
}

// An unknown screen (a projector not plugged in today) must not keep the
// clock from showing: it goes to the primary screen.
QString checkedScreen(const QString& wanted)
{
    if (wanted.isEmpty()) return wanted;
    const QList<ScreenFacts> screens = currentScreens();
    if (const int at = chooseScreen(wanted, screens); at >= 0) return screens[at].name;
    QStringList known;
    for (const ScreenFacts& s : inDesktopOrder(screens)) known.append(s.name);
    std::fprintf(stderr,
                 "klingelwerk: Einen Bildschirm „%s“ gibt es nicht, das Fenster kommt auf den "
                 "Hauptbildschirm. Vorhanden: %s (alle Namen: klingelwerk --list-screens)\n",
                 qPrintable(wanted), qPrintable(known.join(QStringLiteral(", "))));
    return {};
}

}  // namespace

int KlingelwerkMain::main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(argc, argv);
    if (const int status = answerCommandLine(line); status >= 0) return status;

    DisplaySetting setting = DisplaySetting::current(line.platform, line.display);
    setting.pinned = storedPin();
    const DisplayChoice display = chooseDisplay(setting, DisplayProbe::real());
    if (!display.problem.isEmpty()) {
        print(stderr, QStringLiteral("klingelwerk: ") + display.problem + QLatin1Char('\n'));
        return 1;
    }
    if (!display.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", display.platform.toLocal8Bit());
    // The window repaints a few small areas several times a second; handing
    // them to the X server through shared memory costs more (a round trip per
    // paint) than sending the few pixels over the socket. Started in full
    // screen, the projector's image is the screen's size and its numbers are
    // large: there shared memory saves the copy of the backing store.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM") && !line.fullScreen)
        qputenv("QT_XCB_NO_MITSHM", "1");

    // Before the application object, which takes the startup id away.
    const LaunchActivation launch = LaunchActivation::fromEnvironment();
    std::optional<PlatformStartGuard> guard(
        std::in_place, display.platform.isEmpty() ? setting.platform : display.platform);
    QApplication app(argc, argv);
    guard.reset();
    QApplication::setOrganizationName(QStringLiteral("Klingelwerk"));
    QApplication::setApplicationName(QStringLiteral("Klingelwerk"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(buildconfig::appId));
    QApplication::setWindowIcon(windowIcon());
    QApplication::setApplicationVersion(QString::fromLatin1(buildconfig::version));
    installQtTranslations(&app);
    // Where the data lies when /proc cannot tell (Qt then goes by argv[0]).
    setProgramFolder(QCoreApplication::applicationDirPath().toStdString());
    // Until the window exists, the start-up alert is the only window; its
    // closing must not end the program with a success status.
    QApplication::setQuitOnLastWindowClosed(false);

    if (line.listScreens) return print(stdout, screenListText(currentScreens())) ? 0 : 1;

    // Before the calendar: a second start only raises the first, which runs
    // with the calendar it loaded, whatever the file holds now.
    std::unique_ptr<ReopenChannel> reopen = openReopenChannel();
    if (reopen) {
        switch (reopen->handOverOrClaim(line.fullScreen, launch)) {
            case ReopenChannel::HandOver::taken:
                return 0;
            case ReopenChannel::HandOver::silent:
                tellSilentInstance(reopen->silentPid());
                return 1;
            case ReopenChannel::HandOver::none:
                break;  // this one runs
        }
    }

    AppDelegate::Options options;
    options.fullScreen = line.fullScreen;
    options.screen = checkedScreen(line.screen);
    options.followScreen = line.screen;
    if (display.forSharpness)
        options.pinNote = QStringLiteral(
            "Anheften geht unter Wayland nicht. Klingelwerk läuft hier unter Wayland, weil der "
            "Desktop skaliert ist: So bleibt die Schrift scharf. Mit „klingelwerk -platform xcb“ "
            "läuft es unter X11 und lässt sich anheften; angeheftet bleibt es dann bei X11.");
    options.previewAt = line.at;
    AppDelegate delegate(std::move(options));
    if (reopen) {
        QObject::connect(reopen.get(), &ReopenChannel::showRequested, &delegate,
                         &AppDelegate::applicationShouldHandleReopen);
        QObject::connect(reopen.get(), &ReopenChannel::fullScreenRequested, &delegate,
                         &AppDelegate::applicationShouldHandleFullScreenReopen);
    }
    delegate.scheduleLaunch();
    return QApplication::exec();
}
