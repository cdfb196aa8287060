// SPDX-License-Identifier: GPL-3.0-or-later
// klingelwerk-screenshots: renders the real main view offscreen at fixed
// instants and writes one PNG per layout, colour scheme and scene.
//
//   klingelwerk-screenshots [--scale 1|2] OUTDIR
//
// Files are named <layout>-<scheme>[-<scene>][@2x].png, the strip's
// strip[-<scene>][@2x].png (it looks the same in both schemes); the scene
// "4. Stunde" carries no scene name, so compact-light.png and full-light.png are the
// pictures of an ordinary lesson (the README shows those two). At scale 1 the
// same lesson also comes in full screen, the projector's view, on four
// screens in both variants and schemes,
// projector-<variant>-<scheme>-<width>x<height>.png (the whole window; the
// variants "countdown" and "schultag"), the Saturday there at 1920 × 1080,
// and the compact layout at zoom 2, compact-light-zoom2.png. The setup dialog
// ("Schule einrichten …") of the shipped plan comes as setup-<scheme>[@2x].png.
// The model never
// synchronises, so the source label reads "GERÄTEZEIT", as it would on a
// computer without a connection.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include "calendarfile.h"
#include "clockmodel.h"
#include "clocksettings.h"
#include "clockview.h"
#include "desktopprefs.h"
#include "mainwindow.h"
#include "projectorview.h"
#include "schoollogo.h"
#include "setupdialog.h"
#include "theme.h"
#include "windowbridge.h"

namespace {

using namespace std::chrono;

struct Scene {
    const char* name;    // part of the file name; empty for the main scene
    Instant at;          // UTC
    const char* berlin;  // the same instant on a Berlin wall clock, "yyyy-MM-dd HH:mm"
    const char* status;  // the clock card's headline expected then
};

// All scenes lie in summer time (UTC+2), so 11:00 in Berlin is 09:00 UTC.
Instant utc(year_month_day day, int hour, int minute)
{
    return sys_days{day} + hours{hour} + minutes{minute};
}

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> list{
        // Monday, a school day: a lesson with the long break next.
        {"", utc(2026y / June / 15, 9, 0), "2026-06-15 11:00", "4. Stunde"},
        // The long break with the canteen notice.
        {"pause", utc(2026y / June / 15, 9, 20), "2026-06-15 11:20", "2. Pause"},
        {"samstag", utc(2026y / June / 13, 9, 0), "2026-06-13 11:00", "Wochenende"},
        // The last school day before the summer, which ends after the 3rd lesson.
        {"vor-sommerferien", utc(2026y / July / 1, 7, 0), "2026-07-01 09:00", "2. Stunde"},
        {"sommerferien", utc(2026y / July / 15, 9, 0), "2026-07-15 11:00", "Sommerferien"},
    };
    return list;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "klingelwerk-screenshots: %s\n", what.c_str());
    std::exit(1);
}

// Runs what the view queued: its render, layout requests, repaints.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The appearance is a stored setting of the view; pinning stays off.
void storeViewSettings(const QString& settingsFile, bool dark)
{
    ClockSettings settings(settingsFile);
    settings.setAppearance(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    settings.setPinned(false);
}

// A model that shows `at` for ever: no timers, no synchronisation.
std::unique_ptr<ClockModel> stillModel(const SchoolClock& school, Instant at)
{
    ClockModel::Options noSync;
    noSync.startTimers = false;
    auto model = std::make_unique<ClockModel>(
        school, noSync, [at] { return at; }, [] { return BootClock::time_point{}; });
    model->update();
    return model;
}

QPixmap shoot(const SchoolClock& school, const Scene& scene, ViewLayout layout, bool dark,
              // The data folder and the settings file of one studio.
              // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
              DesktopPreferences* desktop, const QString& dataDir, const QString& settingsFile)
{
    const bool full = layout == ViewLayout::Full;
    storeViewSettings(settingsFile, dark);
    const std::unique_ptr<ClockModel> still = stillModel(school, scene.at);
    ClockModel& model = *still;
    if (model.timeSource() != TimeSource::Device)
        fail("unexpected source label " + model.source().toStdString());
    if (school.format(model.now(), "yyyy-MM-dd HH:mm") != scene.berlin)
        fail(std::string("instant is not ") + scene.berlin + " in Berlin");
    if (const std::string status = school.evaluate(model.now()).status; status != scene.status)
        fail(std::string(scene.berlin) + " shows \"" + status + "\", not \"" + scene.status + "\"");

    ClockView::Options options;
    options.settingsFile = settingsFile;
    options.logo = schoolLogos(dataDir);
    options.signalSound = QDir(dataDir).filePath(QStringLiteral("signal.wav"));
    options.desktop = desktop;
    ClockView view(&model, options);
    if (view.appearance() != (dark ? QStringLiteral("dark") : QStringLiteral("light")) ||
        view.dark() != dark)
        fail("the view did not take the stored appearance");
    // The window holds the view at the content size of its layout; the view
    // alone is the picture (the window frame belongs to the desktop).
    view.resize(view.sizeHint());
    view.show();
    settle();
    if (full) {
        auto* button = view.findChild<QPushButton*>(QStringLiteral("layoutButton"));
        if (!button) fail("no layout button");
        button->click();
        settle();
        if (!view.full()) fail("the layout button did not switch to the full layout");
        view.resize(view.sizeHint());
        settle();
    }
    if (layout == ViewLayout::Strip) {
        view.setViewLayout(ViewLayout::Strip);
        settle();
        if (!view.strip()) fail("the view did not switch to the strip");
        view.resize(view.sizeHint());
        settle();
    }
    return view.grab();
}

// The projector screens of the full-screen pictures; the offscreen platform
// makes one screen of each (see main).
constexpr std::array<QSize, 4> projectorScreens{
    {{1920, 1080}, {1024, 768}, {1280, 800}, {3840, 2160}}};

QString screenName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

struct Shot {
    const char* layout;  // "compact"; in full screen the variant, "countdown" or "schultag"
    double zoom;         // windowed zoom step; 0: full screen
    QSize screen;        // for full screen
    bool dark = false;
    const Scene* scene = nullptr;  // the lesson when null
};

// A scene through the real window: full screen on `shot.screen`, or the view
// alone at a zoom step.
QPixmap shootWindow(const SchoolClock& school, const Shot& shot, DesktopPreferences* desktop,
                    // The data folder and the settings file of one studio.
                    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                    const QString& dataDir, const QString& settingsFile)
{
    const Scene& scene = shot.scene ? *shot.scene : scenes().front();
    storeViewSettings(settingsFile, shot.dark);
    const std::unique_ptr<ClockModel> still = stillModel(school, scene.at);
    ClockModel& model = *still;

    ClockView::Options options;
    options.settingsFile = settingsFile;
    options.logo = schoolLogos(dataDir);
    options.signalSound = QDir(dataDir).filePath(QStringLiteral("signal.wav"));
    options.desktop = desktop;
    auto* view = new ClockView(&model, options);
    if (shot.zoom > 0) {
        std::unique_ptr<ClockView> owned(view);
        view->setScale(shot.zoom);
        view->resize(view->sizeHint());
        view->show();
        settle();
        return view->grab();
    }
    MainWindow window(
        view,
        {.settingsFile = settingsFile, .screen = screenName(shot.screen), .fullScreen = true});
    windowbridge::connect(view);
    window.showAtStart();
    settle();
    ProjectorView* projector = window.projector();
    if (!projector || !projector->isVisible()) fail("full screen shows no projector view");
    if (std::string(shot.layout) == "schultag")
        projector->setVariant(ProjectorView::Variant::CountdownDay);
    settle();
    if (window.size() != shot.screen || projector->size() != shot.screen)
        fail("the projector view does not cover the screen");
    return window.grab();
}

void save(const QPixmap& shot, const QString& outDir, const QString& name)
{
    // Written beside and renamed, so that a failed run leaves no half file.
    const QString path = QDir(outDir).filePath(name);
    const QString part = path + QStringLiteral(".tmp");
    if (!shot.save(part, "PNG") || (QFile::exists(path) && !QFile::remove(path)) ||
        !QFile::rename(part, path))
        fail("cannot write " + path.toStdString());
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
}

// The dialog as a teacher first meets it: the shipped plan and calendar, no
// school file yet. The user's file is named as on a teacher's computer, not
// as on the machine that makes the pictures.
QPixmap shootSetup(const std::filesystem::path& data, const std::vector<Holiday>& holidays,
                   bool dark)
{
    theme::applyToPopups(dark);
    Configuration config;
    config.calendarFile = data / "calendar.json";
    config.holidays = holidays;
    SetupDialog dialog(config, {.dataDir = data,
                                .userFile = "/home/lehrerin/.config/klingelwerk/school.json",
                                .scale = 1,
                                .confirm = {}});
    dialog.resize(720, 900);
    dialog.show();
    settle();
    if (dialog.palette() != theme::palette(dark)) fail("the dialog did not take the scheme");
    if (!dialog.error().isEmpty()) fail("the shipped plan does not decode in the dialog");
    return dialog.grab();
}

// What the program is called with: --scale 1|2 and the folder to write to.
struct Call {
    QString scale = QStringLiteral("1");
    QString outDir;
};

Call readCall(int argc, char** argv)
{
    Call call;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--scale") && i + 1 < argc)
            call.scale = QString::fromLocal8Bit(argv[++i]);
        else if (call.outDir.isEmpty() && !arg.startsWith(QLatin1Char('-')))
            call.outDir = arg;
        else
            fail("usage: klingelwerk-screenshots [--scale 1|2] OUTDIR");
    }
    if (call.outDir.isEmpty() ||
        (call.scale != QLatin1String("1") && call.scale != QLatin1String("2")))
        fail("usage: klingelwerk-screenshots [--scale 1|2] OUTDIR");
    return call;
}

// The same pictures whatever the session: no display, no scaling but the
// one asked for, Qt's own style.
void pinEnvironment(const QString& scale, const QTemporaryDir& temp)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", scale.toLatin1());
    for (const char* name : {"QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_STYLE_OVERRIDE"})
        qunsetenv(name);
    // Outside a desktop session (a build machine) Qt wants a runtime folder of
    // its own; the temporary one is private to this user.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.path()));
}

// The projector screens for the full-screen pictures, the first by name
// being the primary one, as the offscreen platform's screen list.
void configureScreens(const QTemporaryDir& temp)
{
    QFile screens(temp.filePath(QStringLiteral("screens.json")));
    QString list;
    int x = 0;
    for (const QSize size : projectorScreens) {
        if (!list.isEmpty()) list += QLatin1Char(',');
        list +=
            QStringLiteral(
                R"({"name": "%1", "x": %2, "y": 0, "width": %3, "height": %4, "dpi": 96, "dpr": 1})")
                .arg(screenName(size))
                .arg(x)
                .arg(size.width())
                .arg(size.height());
        x += size.width();
    }
    if (!screens.open(QIODevice::WriteOnly) ||
        screens.write(QStringLiteral(R"({"screens": [%1]})").arg(list).toUtf8()) < 0)
        fail("cannot write the screen list");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
}

// What every picture is made with, and where it goes.
struct Studio {
    const SchoolClock& school;
    DesktopPreferences* desktop;
    std::filesystem::path data;
    QString dataDir;  // `data` as text
    QString settingsFile;
    QString outDir;
    int scale;

    // "@2x" at scale 2, nothing at scale 1.
    QString scaleSuffix() const
    {
        return scale != 1 ? QStringLiteral("@%1x").arg(scale) : QString();
    }
};

// A view's picture, its size checked, as <layout>-<scheme>[-<scene>][@2x].png.
void shootView(const Studio& studio, const Scene& scene, bool full, bool dark)
{
    const QPixmap shot = shoot(studio.school, scene, full ? ViewLayout::Full : ViewLayout::Compact,
                               dark, studio.desktop, studio.dataDir, studio.settingsFile);
    const QSize logical = full ? QSize(1080, 880) : QSize(680, 362);
    if (shot.size() != logical * studio.scale || shot.devicePixelRatio() != studio.scale)
        fail("picture is not " + std::to_string(logical.width() * studio.scale) + " × " +
             std::to_string(logical.height() * studio.scale) + " pixels");
    QString name = QString::fromLatin1(full ? "full" : "compact") + QLatin1Char('-') +
                   QString::fromLatin1(dark ? "dark" : "light");
    if (*scene.name) name += QLatin1Char('-') + QString::fromLatin1(scene.name);
    save(shot, studio.outDir, name + studio.scaleSuffix() + QStringLiteral(".png"));
}

// Both layouts in both schemes for each scene.
int shootViews(const Studio& studio)
{
    int written = 0;
    for (const Scene& scene : scenes()) {
        for (const bool full : {false, true}) {
            for (const bool dark : {false, true}) {
                shootView(studio, scene, full, dark);
                ++written;
            }
        }
    }
    return written;
}

// The strip is the same yellow in both schemes: one picture per scene,
// strip[-<scene>][@2x].png, of a lesson and of a day without one.
int shootStrips(const Studio& studio)
{
    int written = 0;
    for (const Scene& scene : scenes()) {
        const std::string name = scene.name;
        if (!name.empty() && name != "samstag") continue;
        const QPixmap shot = shoot(studio.school, scene, ViewLayout::Strip, false, studio.desktop,
                                   studio.dataDir, studio.settingsFile);
        if (shot.size() != ClockView::contentSize(ViewLayout::Strip) * studio.scale)
            fail("the strip's picture is not 420 × 56 points");
        QString file = QStringLiteral("strip");
        if (!name.empty()) file += QLatin1Char('-') + QString::fromStdString(name);
        save(shot, studio.outDir, file + studio.scaleSuffix() + QStringLiteral(".png"));
        ++written;
    }
    return written;
}

// The window's own pictures: full screen on every projector screen in both
// variants and schemes, the Saturday, and the compact layout at zoom 2.
std::vector<Shot> windowShots()
{
    std::vector<Shot> shots;
    for (const QSize screen : projectorScreens)
        for (const char* variant : {"countdown", "schultag"})
            for (const bool dark : {false, true}) shots.push_back({variant, 0, screen, dark});
    const Scene* saturday = &scenes()[2];
    shots.push_back({"countdown", 0, projectorScreens.front(), false, saturday});
    shots.push_back({"compact", 2, {}});
    return shots;
}

QString windowShotName(const Shot& shot)
{
    QString name =
        shot.zoom > 0
            ? QStringLiteral("%1-light-zoom%2").arg(shot.layout).arg(shot.zoom)
            : QStringLiteral("projector-%1-%2-%3")
                  .arg(shot.layout, shot.dark ? QStringLiteral("dark") : QStringLiteral("light"),
                       screenName(shot.screen));
    if (shot.scene) name += QLatin1Char('-') + QString::fromLatin1(shot.scene->name);
    return name + QStringLiteral(".png");
}

// The window's own sizes are pictures of whole screens already; the scaled
// layout is drawn at the screen's pixels, so no @2x copies.
int shootWindows(const Studio& studio)
{
    if (studio.scale != 1) return 0;
    int written = 0;
    for (const Shot& shot : windowShots()) {
        const QPixmap picture =
            shootWindow(studio.school, shot, studio.desktop, studio.dataDir, studio.settingsFile);
        save(picture, studio.outDir, windowShotName(shot));
        ++written;
    }
    return written;
}

// The setup dialog in both schemes, setup-<scheme>[@2x].png.
int shootSetups(const Studio& studio)
{
    int written = 0;
    for (const bool dark : {false, true}) {
        const QString name =
            QStringLiteral("setup-%1").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        save(shootSetup(studio.data, studio.school.holidays(), dark), studio.outDir,
             name + studio.scaleSuffix() + QStringLiteral(".png"));
        ++written;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    const Call call = readCall(argc, argv);
    QTemporaryDir temp;
    if (!temp.isValid()) fail("cannot make a temporary folder");
    pinEnvironment(call.scale, temp);
    configureScreens(temp);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Klingelwerk"));
    QApplication::setApplicationName(QStringLiteral("Klingelwerk"));

    const std::filesystem::path data = dataDir();
    CalendarDecode calendar = loadCalendarFile(data / "calendar.json");
    if (!calendar.ok()) fail(calendar.error);
    const SchoolClock school(std::move(calendar.holidays));

    if (!QDir().mkpath(call.outDir)) fail("cannot make " + call.outDir.toStdString());
    DesktopPreferences desktop{QDBusConnection(QStringLiteral("klingelwerk-screenshots-no-bus"))};
    const Studio studio{school,
                        &desktop,
                        data,
                        QString::fromStdString(data.string()),
                        temp.filePath(QStringLiteral("Klingelwerk.conf")),
                        call.outDir,
                        call.scale.toInt()};
    int written = shootViews(studio);
    written += shootStrips(studio);
    written += shootWindows(studio);
    written += shootSetups(studio);
    std::printf("%d pictures at scale %d\n", written, studio.scale);
    return 0;
}
