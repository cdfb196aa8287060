// SPDX-License-Identifier: GPL-3.0-or-later
// bench_floor: the least memory a window of Klingelwerk's size can take with
// the libraries Klingelwerk has to put to work, as a yardstick for its RSS.
//
//   bench_floor WIDTH HEIGHT [LOGO.svg | --fullscreen]
//
// A main window with a one-menu bar above a content of WIDTH × HEIGHT that is
// filled once and then repaints one small rectangle twice a second (the
// colon), drawn with the application font. Before it shows, it does once what
// the clock cannot do without: the TLS backend's default configuration (the
// synchronisation), a system proxy lookup, a Berlin calendar and a German date
// format in ICU, an attempt at the session bus (the desktop's preferences),
// and, given a logo, that SVG drawn at 300 × 96. Nothing else: no layout, no
// panels, no schedule. With --fullscreen the content fills the screen
// instead, without the menu bar (the yardstick of the projector's view).
// Runs until ended.

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QApplication>
#include <QDBusConnection>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QNetworkProxyFactory>
#include <QPainter>
#include <QSslConfiguration>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>

#include <klingelwerk/buildconfig.h>

namespace {

class Content : public QWidget {
public:
    Content(int width, int height, bool fill)
    {
        if (!fill) setFixedSize(width, height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] {
            on_ = !on_;
            repaint(colon);
        });
        timer->start(500);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xf5, 0xd6, 0x00));
        if (on_) p.drawText(colon, Qt::AlignCenter, QStringLiteral(":"));
    }

private:
    static constexpr QRect colon{138, 81, 17, 88};
    bool on_ = true;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const bool fullScreen = argc > 3 && std::strcmp(argv[3], "--fullscreen") == 0;
    // As the clock does: shared memory for a full screen only.
    if (!fullScreen) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);

    const QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const auto proxies = QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(QUrl(QString::fromLatin1(buildconfig::timeServiceUrl))));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("Europe/Berlin"), icu::Locale("de_DE"), status));
    icu::SimpleDateFormat format(icu::UnicodeString("EEEE, d. MMMM yyyy"), icu::Locale("de_DE"),
                                 status);
    icu::UnicodeString date;
    format.format(calendar->getNow(), date);
    const bool bus = QDBusConnection::sessionBus().isConnected();
    QImage logo;
    if (argc > 3 && !fullScreen) {
        QSvgRenderer svg(QString::fromLocal8Bit(argv[3]));
        logo = QImage(300, 96, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
        QPainter painter(&logo);
        svg.render(&painter);
    }
    Q_UNUSED(tls);
    Q_UNUSED(proxies);
    Q_UNUSED(bus);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bench_floor"));
    if (!fullScreen) window.menuBar()->addMenu(QStringLiteral("Klingelwerk"));
    window.setCentralWidget(new Content(std::atoi(argv[1]), std::atoi(argv[2]), fullScreen));
    if (fullScreen)
        window.showFullScreen();
    else
        window.show();
    return QApplication::exec();
}
