// SPDX-License-Identifier: GPL-3.0-or-later
#include "appdelegate.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "appfixtures.h"
#include "calendarfile.h"
#include "clockview.h"
#include "configlookup.h"
#include "keptconfig.h"

namespace {

// Drives AppDelegate from its launch to either a window or a single failure alert, with temporary
// folders for data, configuration and state. A test writes its calendar and school files first,
// runs the event loop through runLaunch, then reads the exit status, the recorded alerts, the
// model and the configuration notice. Launches within one test share the state folder, so the
// files kept by a good start can serve as the fallback for a broken one.
struct Shown {
    QString text;
    QString informative;
};

// GoogleTest builds a new fixture for each test, so folders and recorded alerts don't carry over
// from one test to the next.
class DelegateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The same folder is handed to the delegate as dataDir, so this is the shipped calendar, not
    // the one in the configuration folder.
    std::filesystem::path calendarPath() const
    {
        return std::filesystem::path(dir.path().toStdString()) / "calendar.json";
    }

    // The stream is a temporary and closes at the end of the statement, so the bytes are on file
    // before a launch reads them.
    void writeCalendar(const std::string& bytes) const
    {
        std::ofstream(calendarPath(), std::ios::binary) << bytes;
    }

    // The alert callback captures the fixture, so a delegate made from these options must not
    // outlive it. Tests change single members of the returned copy before they build the delegate.
    AppDelegate::Options options()
    {
        AppDelegate::Options o;
        o.dataDir = dir.path().toStdString();
        // Records the alert instead of opening a box, which would wait for a click.
        o.alert = [this](const QString& text, const QString& informative) {
            alerts.push_back({text, informative});
        };
        o.makeModel = quietModel;
        // An empty string means that the time zone is fine.
        o.zoneProblem = [] { return std::string(); };
        return o;
    }

    // Both values differ from 1, the status of a failed start, so the three outcomes can't be
    // confused.
    static constexpr int running = 99;   // the launch completed and the program runs
    static constexpr int timedOut = 98;  // neither happened

    // Runs the program's event loop from the launch on; returns the status it
    // ended with, or `running` once the window exists.
    static int runLaunch(AppDelegate& delegate)
    {
        delegate.scheduleLaunch();
        // Polls every 10 ms for the window. After a failed start there is none, so this timer
        // never ends the loop and the delegate's own status comes back.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&delegate] {
            if (delegate.window()) QCoreApplication::exit(running);
        });
        watch.start(10);
        // Ends a launch that neither fails nor opens a window after 10 s, so the test fails
        // instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(timedOut); });
        guard.start(10000);
        return QApplication::exec();
    }

    // First: the folders are private before any delegate exists.
    PrivateXdg xdg;
    QTemporaryDir dir;
    // In launch order; a test that launches more than once clears it in between if it counts
    // alerts per launch.
    std::vector<Shown> alerts;
};

// Without `calendar` and with `directory` false nothing is created, which is the missing file. A
// non-empty `zoneProblem` decides the expected reason whatever the calendar holds.
struct FailureCase {
    const char* name;
    std::optional<std::string> calendar;  // absent: no file at all
    bool directory = false;               // calendar.json is a directory: unreadable
    std::string zoneProblem = {};
};

TEST_F(DelegateTest, FailedStartShowsOneAlertAndEndsWithStatusOne)
{
    const std::vector<FailureCase> cases = {
        {.name = "missing calendar", .calendar = std::nullopt},
        {.name = "not JSON", .calendar = "[{\"Name\": "},
        {.name = "not an array of holidays", .calendar = R"({"Name": "Sommerferien"})"},
        {.name = "member of the wrong type",
         .calendar = R"([{"Name": 1, "Start": "2026-07-02", "End": "2026-08-12"}])"},
        {.name = "unreadable", .calendar = std::nullopt, .directory = true},
        {.name = "no Berlin zone", .calendar = "[]", .zoneProblem = "Zeitzone fehlt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, be it a file or a directory; otherwise "missing
        // calendar" could find an old one.
        std::filesystem::remove_all(calendarPath());
        if (c.calendar) writeCalendar(*c.calendar);
        if (c.directory) std::filesystem::create_directory(calendarPath());
        alerts.clear();

        AppDelegate::Options o = options();
        // The callback owns its copy of the text and doesn't refer to the loop's case.
        const std::string zone = c.zoneProblem;
        o.zoneProblem = [zone] { return zone; };
        AppDelegate delegate(o);
        EXPECT_EQ(runLaunch(delegate), 1);

        // ASSERT, because the lines below index the first alert.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].text, QStringLiteral("Klingelwerk konnte nicht gestartet werden"));
        std::string reason;
        // The order follows the cases: the zone case has a valid "[]" calendar, so the zone is its
        // one reason to fail.
        if (!c.zoneProblem.empty()) {
            reason = c.zoneProblem;
        } else if (!c.calendar && !c.directory) {
            reason = "Ferienkalender fehlt im App-Paket.";
        } else {
            // The loader's own message: the decoder's, or the system's.
            reason = loadCalendarFile(calendarPath()).error;
            // Without this, an empty message from the loader would match an empty alert and the
            // case would pass.
            EXPECT_FALSE(reason.empty());
            EXPECT_NE(reason, "Ferienkalender fehlt im App-Paket.");
        }
        EXPECT_EQ(alerts[0].informative, QString::fromStdString(reason));
        if (c.directory) {
            EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("keine normale Datei")));
        }
        EXPECT_EQ(delegate.window(), nullptr);
        EXPECT_EQ(delegate.model(), nullptr);
    }
}

TEST_F(DelegateTest, EmptyCalendarStartsWithoutSchoolHolidays)
{
    writeCalendar("[]");
    AppDelegate delegate(options());
    // Constructing the delegate creates neither window nor model; both come with the launch.
    EXPECT_EQ(delegate.window(), nullptr);
    EXPECT_EQ(delegate.model(), nullptr);

    EXPECT_EQ(runLaunch(delegate), running);
    EXPECT_TRUE(alerts.empty());
    ASSERT_NE(delegate.model(), nullptr);
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_TRUE(delegate.model()->school().holidays().empty());
    EXPECT_TRUE(delegate.window()->isVisible());
    EXPECT_EQ(delegate.window()->windowTitle(), QStringLiteral("Klingelwerk"));
    const auto views = delegate.window()->findChildren<ClockView*>();
    ASSERT_EQ(views.size(), 1);
    // The view's size is fixed here in pixels, so a change of the default layout has to change
    // this line too.
    EXPECT_EQ(views.front()->size(), QSize(680, 362));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    // Launching again changes nothing: one model and one window per process.
    ClockModel* model = delegate.model();
    QWidget* window = delegate.window();
    // Called directly, without the event loop, to show that a repeated launch keeps the same two
    // objects.
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.model(), model);
    EXPECT_EQ(delegate.window(), window);
}

TEST_F(DelegateTest, HolidaysReachTheSchoolClockInFileOrder)
{
    // Deliberately out of date order; the file's order is kept.
    writeCalendar(R"([
        {"Name": "Sommerferien", "Start": "2026-07-02", "End": "2026-08-12"},
        {"Name": "Osterferien", "Start": "2026-03-23", "End": "2026-04-07"}
    ])");
    AppDelegate delegate(options());
    ASSERT_EQ(runLaunch(delegate), running);
    ASSERT_NE(delegate.model(), nullptr);
    const auto& holidays = delegate.model()->school().holidays();
    ASSERT_EQ(holidays.size(), 2u);
    EXPECT_EQ(holidays[0].name, "Sommerferien");
    EXPECT_EQ(holidays[1].name, "Osterferien");
}

TEST_F(DelegateTest, ReopenBeforeAndAfterLaunch)
{
    writeCalendar("[]");
    AppDelegate delegate(options());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());  // no window yet: nothing to show
    EXPECT_EQ(delegate.window(), nullptr);

    ASSERT_EQ(runLaunch(delegate), running);
    delegate.window()->hide();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_TRUE(delegate.window()->isVisible());
}

// Sets the configuration folders to a fresh folder for one test.
class ConfigHome {
public:
    // Saves both variables before changing them. The values are copied into strings because the
    // pointer from getenv may become invalid with the next setenv.
    ConfigHome()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            const char* v = std::getenv(name);
            // nullopt records a variable that was not set, which is different from one set to an
            // empty string.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/home")).toLocal8Bit(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root.path() + QStringLiteral("/sys")).toLocal8Bit(), 1);
        // Creates "home/klingelwerk", as an ofstream makes no folders and the tests write there at
        // once. "sys" is never created, so the system-wide folder has nothing to offer.
        std::filesystem::create_directories(file("school.json").parent_path());
    }
    // Restores the environment for the tests that follow in the same process; a variable that was
    // absent is removed again, not set to empty. The temporary folder goes after this, with the
    // members.
    ~ConfigHome()
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    // Must match XDG_CONFIG_HOME as set in the constructor plus the program's own folder name.
    std::filesystem::path file(const char* name) const
    {
        return std::filesystem::path(root.path().toStdString()) / "home" / "klingelwerk" / name;
    }

    QTemporaryDir root;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(DelegateTest, BrokenSchoolFileStopsTheStartNamingTheFile)
{
    // Declared before the delegate, so the variables point to the temporary folder for the
    // delegate's whole life.
    ConfigHome config;
    writeCalendar("[]");
    std::ofstream(config.file("school.json")) << "{\n  \"State\": \"XY\"\n}\n";
    AppDelegate delegate(options());
    EXPECT_EQ(runLaunch(delegate), 1);
    ASSERT_EQ(alerts.size(), 1u);
    // No good start before: nothing kept to fall back on.
    EXPECT_EQ(alerts[0].informative.toStdString(),
              "Schuldatei „" + config.file("school.json").string() +
                  "“, „State“: „XY“ ist kein Bundesland; erlaubt sind BW, BY, BE, BB, HB, HH, "
                  "HE, MV, NI, NW, RP, SL, SN, ST, SH, TH. Bitte die IT-Betreuung informieren.");
    EXPECT_EQ(delegate.window(), nullptr);
}

TEST_F(DelegateTest, SchoolFileAndCalendarFromTheConfigurationFolder)
{
    ConfigHome config;
    writeCalendar("[]");
    std::ofstream(config.file("school.json"))
        << R"({"State": "BY", "Periods": [{"Name": "Block 1", "Start": "08:00", "End": "09:30"}],
               "SummerEveEnd": "09:30"})";
    std::ofstream(config.file("calendar.json"))
        << R"([{"Name": "Sommerferien", "Start": "2026-08-03", "End": "2026-09-14"}])";
    AppDelegate delegate(options());
    EXPECT_EQ(runLaunch(delegate), running);
    ASSERT_NE(delegate.model(), nullptr);
    const SchoolClock& school = delegate.model()->school();
    EXPECT_EQ(school.plan().state, "BY");
    EXPECT_EQ(school.plan().periods.at(0).name, "Block 1");
    // The shipped calendar is "[]", so one entry proves that the file in the configuration folder
    // was used in its place.
    ASSERT_EQ(school.holidays().size(), 1u);
    EXPECT_EQ(school.holidays()[0].start, "2026-08-03");
    // A broken calendar there is named too (once nothing is kept).
    std::ofstream(config.file("calendar.json")) << "[";
    // The first launch succeeded and kept its files. With them still there the second would run on
    // the kept calendar instead of failing.
    std::filesystem::remove_all(xdg.path("state"));
    alerts.clear();
    AppDelegate second(options());
    EXPECT_EQ(runLaunch(second), 1);
    ASSERT_EQ(alerts.size(), 1u);
    // Only the start and the end are compared; the JSON decoder's detail stands between them.
    EXPECT_TRUE(alerts[0].informative.startsWith(QString::fromStdString(
        "Ferienkalender „" + config.file("calendar.json").string() + "“ ist kein gültiges JSON")))
        << alerts[0].informative.toStdString();
    EXPECT_TRUE(
        alerts[0].informative.endsWith(QStringLiteral(". Bitte die IT-Betreuung informieren.")));
}

// A model fixed at 10:00 Berlin time on `day` (in summer time), like quietModel.
AppDelegate::ModelFactory modelOn(std::chrono::sys_days day)
{
    // 08:00 UTC plus the two hours of summer time is 10:00 in Berlin. A winter day would give
    // 09:00.
    return [day](SchoolClock school) { return quietModelAt(school, day + std::chrono::hours{8}); };
}

// "BY" and "Block 1" differ from the shipped plan, so a test can tell the kept file from the
// defaults. The early end equals the end of the one lesson, 09:30.
const char* const goodSchool =
    R"({"State": "BY", "Periods": [{"Name": "Block 1", "Start": "08:00", "End": "09:30"}],
        "SummerEveEnd": "09:30"})";
// Well-formed JSON that fails on its content, the unknown state, and not on its syntax.
const char* const brokenSchool = "{\n  \"State\": \"XY\"\n}\n";

TEST_F(DelegateTest, BrokenSchoolFileRunsOnTheKeptPlanAndTellsTheView)
{
    ConfigHome config;
    writeCalendar("[]");
    std::ofstream(config.file("school.json")) << goodSchool;
    {
        // The inner block destroys the first delegate before the file is broken, so the second
        // launch resembles a new start of the program with only the files in common.
        AppDelegate good(options());
        ASSERT_EQ(runLaunch(good), running);
        EXPECT_TRUE(good.configurationNotice().line.isEmpty());
    }
    // The good start kept its files, dated by the device's Berlin day.
    std::optional<KeptConfiguration> kept = readKeptConfiguration();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->keptOn, "2026-03-10");
    // The file is kept as its original text, byte for byte, not written anew from the decoded
    // plan.
    EXPECT_EQ(kept->school, std::string(goodSchool));

    // A broken rollout, months later.
    std::ofstream(config.file("school.json"), std::ios::trunc) << brokenSchool;
    AppDelegate::Options o = options();
    // A day other than the one of the good start: if the fallback dated the copy anew, the notice
    // and `keptOn` would show 14 September instead of 10 March.
    o.makeModel = modelOn(std::chrono::year{2026} / 9 / 14);
    AppDelegate delegate(o);
    ASSERT_EQ(runLaunch(delegate), running);
    EXPECT_TRUE(alerts.empty());
    ASSERT_NE(delegate.model(), nullptr);
    EXPECT_EQ(delegate.model()->school().plan().state, "BY");
    EXPECT_EQ(delegate.model()->school().plan().periods.at(0).name, "Block 1");
    EXPECT_EQ(delegate.configurationNotice().line,
              QStringLiteral("Schuldatei fehlerhaft – es gilt die letzte gültige vom 10.03.2026. "
                             "Bitte die IT-Betreuung informieren."));
    // Loading the same broken file again gives the expected detail, so the loader's wording isn't
    // repeated here.
    EXPECT_EQ(delegate.configurationNotice().detail.toStdString(),
              loadConfiguration(dir.path().toStdString()).error);
    // Keeping nothing on a fallback: the copy stays dated by its good start.
    kept = readKeptConfiguration();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->keptOn, "2026-03-10");
    EXPECT_EQ(kept->school, std::string(goodSchool));
}

TEST_F(DelegateTest, BothAdminFilesBrokenGiveTwoLines)
{
    ConfigHome config;
    writeCalendar("[]");
    std::ofstream(config.file("school.json")) << goodSchool;
    std::ofstream(config.file("calendar.json"))
        << R"([{"Name": "Sommerferien", "Start": "2026-08-03", "End": "2026-09-14"}])";
    {
        AppDelegate good(options());
        ASSERT_EQ(runLaunch(good), running);
    }
    std::ofstream(config.file("school.json"), std::ios::trunc) << brokenSchool;
    std::ofstream(config.file("calendar.json"), std::ios::trunc) << "[";
    AppDelegate delegate(options());
    ASSERT_EQ(runLaunch(delegate), running);
    EXPECT_TRUE(alerts.empty());
    // The one holiday can come only from the kept calendar: the shipped one is empty and the
    // admin's is now cut off after "[".
    ASSERT_EQ(delegate.model()->school().holidays().size(), 1u);
    EXPECT_EQ(delegate.model()->school().holidays()[0].name, "Sommerferien");
    EXPECT_EQ(delegate.configurationNotice().line,
              QStringLiteral("Schuldatei fehlerhaft – es gilt die letzte gültige vom 10.03.2026. "
                             "Bitte die IT-Betreuung informieren.\n"
                             "Ferienkalender fehlerhaft – es gilt der letzte gültige vom "
                             "10.03.2026. Bitte die IT-Betreuung informieren."));
    // One line of detail for each broken file, the school file first, in the same order as the two
    // lines of the notice.
    const QStringList details = delegate.configurationNotice().detail.split(QLatin1Char('\n'));
    ASSERT_EQ(details.size(), 2);
    EXPECT_TRUE(details[0].startsWith(QStringLiteral("Schuldatei „"))) << details[0].toStdString();
    EXPECT_TRUE(details[1].startsWith(QStringLiteral("Ferienkalender „")))
        << details[1].toStdString();
}

TEST_F(DelegateTest, BrokenKeptCopyIsNoFallback)
{
    ConfigHome config;
    writeCalendar("[]");
    std::ofstream(config.file("school.json")) << goodSchool;
    {
        AppDelegate good(options());
        ASSERT_EQ(runLaunch(good), running);
    }
    // The kept school file damaged on disk.
    const std::filesystem::path folder = keptConfigurationFolder();
    int damaged = 0;
    // The kept file's full name isn't assumed, only its "school-" prefix.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("school-")) continue;
        std::ofstream(entry.path(), std::ios::trunc) << R"({"State": )";
        ++damaged;
    }
    // Guards the test itself: with no file damaged, the launch below would find a usable copy, and
    // with two it would be unclear which one counts.
    ASSERT_EQ(damaged, 1);
    std::ofstream(config.file("school.json"), std::ios::trunc) << brokenSchool;
    AppDelegate delegate(options());
    EXPECT_EQ(runLaunch(delegate), 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, QStringLiteral("Klingelwerk konnte nicht gestartet werden"));
    // The alert names the admin's school file, the one that has to be mended, and not the damaged
    // copy.
    EXPECT_TRUE(alerts[0].informative.startsWith(
        QString::fromStdString("Schuldatei „" + config.file("school.json").string() + "“")));
    EXPECT_TRUE(
        alerts[0].informative.endsWith(QStringLiteral(" Bitte die IT-Betreuung informieren.")));
}

TEST_F(DelegateTest, ShippedCalendarMissingKeepsItsTextDespiteAKeptCopy)
{
    writeCalendar("[]");
    {
        AppDelegate good(options());
        ASSERT_EQ(runLaunch(good), running);
    }
    // Makes sure that there is a kept copy, or the failure below would prove nothing about
    // ignoring it.
    ASSERT_TRUE(readKeptConfiguration());
    // Removes the shipped calendar in the data folder; the kept files in the state folder stay.
    std::filesystem::remove(calendarPath());
    AppDelegate delegate(options());
    EXPECT_EQ(runLaunch(delegate), 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, QStringLiteral("Ferienkalender fehlt im App-Paket."));
}

TEST_F(DelegateTest, UnwritableStateFolderDoesNotStopTheStart)
{
    // The state folder's place is taken by a file: nothing can be kept.
    std::ofstream(xdg.path("state")) << "";
    writeCalendar("[]");
    AppDelegate delegate(options());
    EXPECT_EQ(runLaunch(delegate), running);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(readKeptConfiguration());
}

TEST_F(DelegateTest, ReopenBringsTheOpenFailureAlertBack)
{
    // No calendar at all: the real alert, which a second start must surface.
    AppDelegate::Options o = options();
    // With no callback the delegate opens its real message box, which the timer below has to find
    // and close.
    o.alert = nullptr;
    AppDelegate delegate(o);
    QWidget other;
    other.setWindowTitle(QStringLiteral("Andere"));
    // Both start with the value that fails the test, so a timer that never finds the box can't
    // pass.
    bool minimizedAfter = true;
    bool activeAfter = false;
    bool sawAlert = false;
    // Polls for the alert, which opens inside the launch.
    QTimer poll;
    // Runs in the event loop of the open box while runLaunch is still waiting below. The locals it
    // refers to outlive that call.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The waits below handle events themselves, so the flag and the stopped timer keep this
        // body from running twice.
        if (!box || sawAlert) return;
        sawAlert = true;
        poll.stop();
        // EXPECT and not ASSERT: an early return would skip accept() and leave the box open, with
        // the launch waiting on it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        // The user put it away and went on with another window.
        box->setWindowState(Qt::WindowMinimized);
        other.show();
        other.activateWindow();
        // The other window has to be active first; otherwise the box could count as brought back
        // without having been away.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }));
        EXPECT_TRUE(delegate.applicationShouldHandleReopen());
        activeAfter = QTest::qWaitFor([&] { return QApplication::activeWindow() == box; });
        minimizedAfter = box->isMinimized();
        // Closes the box, which lets the launch go on to its end with status 1.
        box->accept();
    });
    // Started before runLaunch, which doesn't return until the box is closed.
    poll.start(10);
    EXPECT_EQ(runLaunch(delegate), 1);
    EXPECT_TRUE(sawAlert);
    EXPECT_TRUE(activeAfter);
    EXPECT_FALSE(minimizedAfter);
    EXPECT_EQ(delegate.window(), nullptr);
}

}  // namespace
