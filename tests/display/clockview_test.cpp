// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <ctime>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSvgRenderer>
#include <QTest>

#include "clockcard.h"
#include "countdownpanel.h"
#include "dayview.h"
#include "paneltext.h"
#include "theme.h"
#include "viewrig.h"

using namespace std::chrono;

namespace {

// The "pin.fill" symbol has ink in the middle of the pin's body; "pin" only
// its outline.
bool pinFilled(const QCheckBox& toggle)
{
    // Asking for 16 × 16 at a ratio of 1.0 makes (8, 7) the same pixel on every screen. An alpha
    // above 128 means ink; with the outline alone that spot is empty.
    const QImage icon = toggle.icon().pixmap(QSize(16, 16), 1.0).toImage();
    return icon.pixelColor(8, 7).alpha() > 128;
}

void chooseAppearance(const ClockView& view, const QString& text)
{
    auto* picker = child<QComboBox>(view, "appearancePicker");
    // The index changes as if the user had picked the entry, and settle() then lets the render
    // that waits for the event loop run. A text not in the list gives -1, which clears the
    // selection.
    picker->setCurrentIndex(picker->findText(text));
    settle();
}

// Shows the view at the window content size the bridge would give it.
void showAtContentSize(ClockView& view)
{
    // The size hint depends on the layout and the scale, so call this again after changing either.
    view.resize(view.sizeHint());
    view.show();
    settle();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT in a helper leaves only the helper; the calling test carries on without the
    // file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts from the default options and changes one field, as do the two helpers below. The result
// goes to the rig's makeView().
ClockView::Options withSettingsFile(const QString& path)
{
    ClockView::Options options;
    options.settingsFile = path;
    return options;
}
ClockView::Options withDataDir(const QString& path)
{
    ClockView::Options options;
    options.logo = schoolLogos(path);
    return options;
}
ClockView::Options withMail(const QString& mail)
{
    ClockView::Options options;
    options.mail = mail;
    return options;
}

// Equal in 8-bit sRGB, give or take one step of rounding.
testing::AssertionResult near(const QColor& seen, const QColor& want)
{
    // Both colours are converted to RGB first, so that a colour stored in another form, such as
    // HSV, compares by the same channels.
    const QColor a = seen.toRgb();
    const QColor b = want.toRgb();
    if (std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
        std::abs(a.blue() - b.blue()) <= 1)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << a.name().toStdString() << " is not " << b.name().toStdString();
}

// Takes UTC, not Berlin time, so the caller subtracts the offset: 23:59:59 in Berlin is 22:59:59
// here in winter and 21:59:59 in summer.
Instant utc(year_month_day day, hours h, minutes m, seconds s)
{
    return sys_days{day} + h + m + s;
}

}  // namespace

// The test binary pins what the date and settings tests depend on.
TEST(Pins, TimeZoneAndConfigFolderTook)
{
    const QByteArray zone = qgetenv("TZ");
    struct Zone {
        const char* name;
        long januaryOffset;  // seconds east of UTC on 2026-01-15
    };
    // Neither zone is Berlin, so code that takes the machine's local time for Berlin time can be
    // caught by the date tests.
    const Zone zones[] = {{"UTC", 0}, {"America/New_York", -5L * 3600}};
    const Zone* pinned = nullptr;
    // An unset TZ reads as an empty string, matches neither name and fails the assertion below.
    for (const auto& z : zones)
        if (zone == z.name) pinned = &z;
    ASSERT_NE(pinned, nullptr) << "TZ is not pinned to a known zone: " << zone.constData();
    // A day in January keeps summer time out of it: New York is then 5 hours behind, -18000
    // seconds.
    std::time_t t = sys_seconds{sys_days{year{2026} / 1 / 15}}.time_since_epoch().count();
    std::tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    // Shows that the C library really works with the zone; the variable alone would not prove
    // that.
    EXPECT_EQ(local.tm_gmtoff, pinned->januaryOffset);

    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    // Qt has to resolve the config folder from the pinned variable, or the tests of the default
    // settings file would write into the real user's folder.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), config);
}

TEST(ClockView, FirstStartIsCompactUnpinnedAutomatic)
{
    // No settings file has been written in this rig, so all the values checked below are the
    // built-in defaults.
    ViewRig rig;
    auto view = rig.makeView();
    showAtContentSize(*view);

    EXPECT_FALSE(view->full());
    EXPECT_FALSE(view->pinned());
    EXPECT_EQ(view->appearance(), "auto");
    auto* pin = child<QCheckBox>(*view, "pinToggle");
    EXPECT_FALSE(pin->isChecked());
    EXPECT_EQ(pin->text(), "Anheften");
    EXPECT_EQ(pin->toolTip(), "Immer im Vordergrund");
    EXPECT_FALSE(pinFilled(*pin));
    EXPECT_EQ(child<QPushButton>(*view, "layoutButton")->text(), "Schultag");
    auto* picker = child<QComboBox>(*view, "appearancePicker");
    EXPECT_EQ(picker->currentText(), "Automatisch");
    EXPECT_EQ(picker->accessibleName(), "Ansicht");
    QStringList options;
    // Joins what the user reads with the data behind it. The data, and not the German label, is
    // what ends up in the settings file.
    for (int i = 0; i < picker->count(); ++i)
        options << picker->itemText(i) + "=" + picker->itemData(i).toString();
    EXPECT_EQ(options, QStringList({"Automatisch=auto", "Hell=light", "Dunkel=dark"}));
    EXPECT_EQ(child<QWidget>(*view, "picker")->width(), 210);
    // The width is the 648 px column plus a margin of 16 on each side.
    EXPECT_EQ(view->size(), QSize(680, 362));

    // Only the header and the panels row: clock card above countdown panel.
    for (const char* fullOnly : {"logoRow", "tagline", "dayView", "footer"})
        EXPECT_FALSE(child<QWidget>(*view, fullOnly)->isVisible()) << fullOnly;
    auto* card = view->findChild<ClockCard*>();
    auto* countdown = view->findChild<CountdownPanel*>();
    ASSERT_TRUE(card && countdown);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_EQ(card->geometry().left(), 16);
    EXPECT_EQ(card->width(), 648);
    EXPECT_EQ(countdown->width(), 648);
    // bottom() is the last row of the card, so 1 more is the first free row, and 10 px of space
    // follow.
    EXPECT_EQ(countdown->y(), card->geometry().bottom() + 1 + 10);
    EXPECT_GT(card->y(), pin->geometry().bottom());
}

// A preview says so where the source of the time is shown, and shows the
// day it runs in.
TEST(ClockView, PreviewIsLabelledVorschau)
{
    ViewRig rig;
    ClockModel::Options options = noTimers();
    options.previewAt = sys_days{year{2026} / 7 / 1} + hours(6);  // 08:00 in Berlin
    // The preview gets a model of its own on the rig's clocks, and the view is built on that model
    // instead of the rig's.
    ClockModel preview(SchoolClock{}, options, rig.wallClock(), rig.uptimeClock());
    auto view = std::make_unique<ClockView>(&preview, rig.options(rig.settingsFile()));
    settle();
    showAtContentSize(*view);
    auto* source = view->findChild<PanelText*>(QStringLiteral("source"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->text(), QStringLiteral("VORSCHAU"));

    QTest::mouseClick(child<QPushButton>(*view, "layoutButton"), Qt::LeftButton);
    // Only the uptime clock is moved on before the update. The label and the date of the previewed
    // day must both survive that tick.
    rig.uptime += 60;
    preview.update();
    settle();
    EXPECT_EQ(source->text(), QStringLiteral("VORSCHAU"));
    EXPECT_EQ(child<QLabel>(*view, "dateLine")->text(), QStringLiteral("Mittwoch, 1. Juli 2026"));
}

TEST(ClockView, LayoutButtonSwitchesBothWays)
{
    ViewRig rig;
    auto view = rig.makeView();
    // The first value of the signal is the full layout flag. The window around the view learns of
    // a switch through it.
    QSignalSpy settings(view.get(), &ClockView::windowSettings);
    auto* button = child<QPushButton>(*view, "layoutButton");
    showAtContentSize(*view);

    button->click();
    settle();
    EXPECT_TRUE(view->full());
    EXPECT_EQ(button->text(), "Kompakt");
    ASSERT_FALSE(settings.isEmpty());
    EXPECT_TRUE(settings.last().at(0).toBool());
    // The view only asks for the new size. It has to be resized, as the next step does, before any
    // geometry can be checked.
    EXPECT_EQ(view->sizeHint(), QSize(1080, 880));
    showAtContentSize(*view);  // as the bridge resizes the window
    for (const char* fullOnly : {"logoRow", "tagline", "dayView", "footer"})
        EXPECT_TRUE(child<QWidget>(*view, fullOnly)->isVisible()) << fullOnly;
    auto* tagline = child<QLabel>(*view, "tagline");
    EXPECT_EQ(tagline->text(), "Alles zu seiner Zeit.");
    EXPECT_EQ(tagline->font().pixelSize(), 28);
    EXPECT_TRUE(tagline->font().bold());
    // The full width between the margins: 1080 - 2 × 16 = 1048.
    EXPECT_EQ(tagline->width(), 1048);

    // Day view 355 wide at the right; the column gets 1048 − 355 − 18.
    auto* day = child<QWidget>(*view, "dayView");
    auto* card = view->findChild<ClockCard*>();
    EXPECT_EQ(day->width(), 355);
    // The last column before the right margin, 1063.
    EXPECT_EQ(day->geometry().right(), 1080 - 16 - 1);
    EXPECT_EQ(day->y(), card->y());
    EXPECT_EQ(card->width(), 675);
    // Top to bottom: header, logo row, tagline, panels; the footer rests on the bottom margin.
    auto* logoRow = child<QWidget>(*view, "logoRow");
    auto* footer = child<QWidget>(*view, "footer");
    EXPECT_LT(child<QWidget>(*view, "pinToggle")->geometry().bottom(), logoRow->y());
    EXPECT_LT(logoRow->geometry().bottom(), tagline->y());
    EXPECT_LT(tagline->geometry().bottom(), card->y());
    EXPECT_LT(day->geometry().bottom(), footer->y());
    // The last row before the lower margin: 880 - 16 - 1 = 863. The footer is tied to the bottom
    // edge and not to the panels above it.
    EXPECT_EQ(footer->geometry().bottom(), 880 - 16 - 1);

    button->click();
    settle();
    EXPECT_FALSE(view->full());
    EXPECT_EQ(button->text(), "Schultag");
    EXPECT_FALSE(settings.last().at(0).toBool());
    EXPECT_EQ(view->sizeHint(), QSize(680, 362));
    for (const char* fullOnly : {"logoRow", "tagline", "dayView", "footer"})
        EXPECT_FALSE(child<QWidget>(*view, fullOnly)->isVisible()) << fullOnly;
}

// The strip shows only itself, follows the ticks, and gives the compact
// layout back as it was; every layout at the zoom factor.
TEST(ClockView, TheStripShowsOnlyItselfAndGivesTheLayoutBack)
{
    ViewRig rig;
    auto view = rig.makeView();
    // Monday 15 June 2026, 10:45:00 in Berlin: the 4. Stunde, 30 minutes to go.
    rig.tickTo(utc(2026y / June / 15, 8h, 45min, 0s));
    showAtContentSize(*view);
    auto* strip = view->findChild<QWidget*>(QStringLiteral("strip"));
    ASSERT_NE(strip, nullptr);
    // The strip exists from the start and is merely hidden, so a switch of layout shows and hides
    // widgets that are already there.
    EXPECT_FALSE(strip->isVisible());

    // The same view goes through both factors. The second pass therefore also proves that the
    // first one gave back a compact layout that works.
    for (const qreal factor : {1.0, 1.5}) {
        view->setScale(factor);
        view->setViewLayout(ViewLayout::Strip);
        settle();
        // At a factor of 1.5 this is 630 × 84, and the compact size below becomes 1020 × 543.
        EXPECT_EQ(view->sizeHint(), QSize(420, 56) * factor);
        showAtContentSize(*view);
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(strip->geometry(), view->rect());
        for (const char* hidden : {"pinToggle", "layoutButton", "picker", "logoRow", "dayView"})
            EXPECT_FALSE(child<QWidget>(*view, hidden)->isVisible()) << hidden;
        EXPECT_FALSE(view->findChild<ClockCard*>()->isVisible());
        EXPECT_FALSE(view->findChild<CountdownPanel*>()->isVisible());
        // Also the reference for the countdown further down. The strip shows its seconds without a
        // leading zero and the countdown with two digits, hence the padding there.
        auto* seconds = strip->findChild<PanelText*>(QStringLiteral("stripSeconds"));
        // These ticks arrive while the countdown panel is hidden, which is what makes the
        // comparison after the switch back meaningful.
        rig.tickTo(rig.wall + 1s);
        EXPECT_EQ(strip->findChild<PanelText*>(QStringLiteral("stripName"))->text(),
                  QStringLiteral("4. Stunde"));
        const QString before = seconds->text();
        rig.tickTo(rig.wall + 1s);
        EXPECT_NE(seconds->text(), before) << "the strip follows the ticks";

        view->setViewLayout(ViewLayout::Compact);
        settle();
        showAtContentSize(*view);
        EXPECT_EQ(view->size(), QSize(680, 362) * factor);
        EXPECT_FALSE(strip->isVisible());
        for (const char* shown : {"pinToggle", "layoutButton", "picker"})
            EXPECT_TRUE(child<QWidget>(*view, shown)->isVisible()) << shown;
        EXPECT_TRUE(view->findChild<ClockCard*>()->isVisible());
        EXPECT_TRUE(view->findChild<CountdownPanel*>()->isVisible());
        // The countdown caught up with the ticks it missed.
        EXPECT_EQ(view->findChild<CountdownPanel*>()
                      ->findChild<PanelText*>(QStringLiteral("seconds"))
                      ->text(),
                  seconds->text().rightJustified(2, QLatin1Char('0')));
    }
}

// The strip's pin is its own, stored apart, and on until it is switched off.
TEST(ClockView, TheStripHasAPinOfItsOwn)
{
    ViewRig rig;
    {
        auto view = rig.makeView();
        EXPECT_FALSE(view->pinned());
        view->setViewLayout(ViewLayout::Strip);
        EXPECT_TRUE(view->pinned());
        // setPinned() changes the pin of the layout that is showing: first the strip's, and after
        // the switch the one the compact layout uses.
        view->setPinned(false);
        view->setViewLayout(ViewLayout::Compact);
        view->setPinned(true);
        EXPECT_TRUE(child<QCheckBox>(*view, "pinToggle")->isChecked());
        // Read while the view still exists, so the values must have been written when they changed
        // and not on closing.
        QSettings stored(rig.settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value("stripPinned").toString(), "false");
        EXPECT_EQ(stored.value("pinned").toString(), "true");
    }
    // A new view starts compact and so reports the compact pin. The strip's stored value shows
    // only after switching to the strip.
    auto again = rig.makeView();
    EXPECT_TRUE(again->pinned());
    again->setViewLayout(ViewLayout::Strip);
    EXPECT_FALSE(again->pinned());
}

TEST(ClockView, ChoicesPersistAndTheLayoutDoesNot)
{
    ViewRig rig;
    {
        auto first = rig.makeView();
        // The layout is switched as well, though it must not be stored: the second view has to
        // come up compact with the other two choices kept.
        child<QCheckBox>(*first, "pinToggle")->click();
        chooseAppearance(*first, "Dunkel");
        child<QPushButton>(*first, "layoutButton")->click();
        settle();
        ASSERT_TRUE(first->full());
        // Stored the moment they changed, not at exit.
        QSettings stored(rig.settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value("appearance").toString(), "dark");
        EXPECT_EQ(stored.value("pinned").toString(), "true");
        EXPECT_FALSE(stored.contains("full"));
    }
    auto second = rig.makeView();
    EXPECT_TRUE(second->pinned());
    EXPECT_EQ(second->appearance(), "dark");
    EXPECT_FALSE(second->full());
    EXPECT_TRUE(child<QCheckBox>(*second, "pinToggle")->isChecked());
    EXPECT_TRUE(pinFilled(*child<QCheckBox>(*second, "pinToggle")));
    EXPECT_EQ(child<QComboBox>(*second, "appearancePicker")->currentText(), "Dunkel");
    EXPECT_EQ(child<QPushButton>(*second, "layoutButton")->text(), "Schultag");
}

TEST(ClockView, DefaultSettingsLiveInTheUsersConfigFolder)
{
    ViewRig rig;
    const QString file = QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")))
                             .filePath(QStringLiteral("Klingelwerk/Klingelwerk.conf"));
    // The config folder is shared by the tests of this binary, unlike the rig's own folder, so a
    // file left by an earlier test has to go first.
    QFile::remove(file);
    {
        // Options without a settings file make the view use the default place. The inner scope
        // ends this view before the file is read.
        ClockView view(&rig.model, rig.options());
        chooseAppearance(view, "Hell");
    }
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("appearance").toString(), "light");
    ClockView again(&rig.model, rig.options());
    EXPECT_EQ(again.appearance(), "light");
}

// The user's own settings file as a FIFO: the defaults for this run, and
// the FIFO stays untouched by the choices made.
TEST(ClockView, DefaultSettingsFileAsFifoIsIgnored)
{
    ViewRig rig;
    const QString folder = QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")))
                               .filePath(QStringLiteral("Klingelwerk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("Klingelwerk.conf"));
    // mkfifo() fails if the name is taken, and the test of the default settings above leaves a
    // regular file here.
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    {
        ClockView view(&rig.model, rig.options());
        EXPECT_EQ(view.appearance(), "auto");
        EXPECT_FALSE(view.pinned());
        chooseAppearance(view, "Hell");
        EXPECT_EQ(view.appearance(), "light");
    }
    // isFile() holds for regular files only, so it would turn true if storing the choice had put a
    // new file in place of the FIFO.
    EXPECT_FALSE(QFileInfo(file).isFile());
    // Removed again so that later tests with default settings do not meet the FIFO.
    QFile::remove(file);
}

struct StoredCase {
    const char* name;
    // The whole content of the settings file, written before the view starts.
    QByteArray file;
    QString appearance;
    bool pinned;
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes. The
// other case types do the same.
void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredValues : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredValues, OnlyKnownValuesCount)
{
    ViewRig rig;
    // Has to come before makeView(), because the view takes its stored choices from the file when
    // it starts.
    writeFile(rig.settingsFile(), GetParam().file);
    auto view = rig.makeView();
    EXPECT_EQ(view->appearance(), GetParam().appearance);
    EXPECT_EQ(view->pinned(), GetParam().pinned);
    // The picker and the toggle are checked too, since a rejected value must not show in the
    // controls while the view uses the default.
    EXPECT_EQ(child<QComboBox>(*view, "appearancePicker")->currentData().toString(),
              GetParam().appearance);
    EXPECT_EQ(child<QCheckBox>(*view, "pinToggle")->isChecked(), GetParam().pinned);
}

// Expected: the stored value where it is one of "auto", "light", "dark" resp.
// a boolean as QSettings writes it, otherwise the defaults "auto" and false.
INSTANTIATE_TEST_SUITE_P(
    ClockView, StoredValues,
    testing::Values(
        StoredCase{"LightPinned", "[General]\nappearance=light\npinned=true\n", "light", true},
        StoredCase{"DarkUnpinned", "[General]\nappearance=dark\npinned=false\n", "dark", false},
        StoredCase{"UnknownWords", "[General]\nappearance=blue\npinned=maybe\n", "auto", false},
        StoredCase{"GermanTagAndNumber", "[General]\nappearance=Dunkel\npinned=1\n", "auto", false},
        StoredCase{"WrongCase", "[General]\nappearance=Dark\npinned=TRUE\n", "auto", false},
        StoredCase{"ListsInsteadOfWords", "[General]\nappearance=dark, light\npinned=true, true\n",
                   "auto", false},
        StoredCase{"Empty", "[General]\nappearance=\npinned=\n", "auto", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    // Makes the settings location unusable in its way; returns the file path.
    QString (*make)(const QTemporaryDir& dir);
};
void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

QString garbageFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("Klingelwerk.conf");
    static const char raw[] = "\x00\xff[\x01=\n\xfe\xfd=\x00[[[";
    // The length is given because the data contains zero bytes, at which a plain string would end.
    // The 1 taken off is the closing zero the compiler adds.
    QByteArray bytes(raw, sizeof raw - 1);
    // Walks through byte values in steps of 37, wrapping at 256: 0, 37, and so on up to 222, then
    // 3. The bytes are the same in every run.
    for (int i = 0; i < 200; ++i) bytes.append(char((i * 37) % 256));
    writeFile(path, bytes);
    return path;
}
QString folderInPlace(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("Klingelwerk.conf");
    // A folder under the file's own name: it exists, but can be neither read nor written as a
    // file.
    QDir().mkpath(path);
    return path;
}
QString underAFile(const QTemporaryDir& dir)
{
    // A regular file stands where a folder would be needed, so the path below it cannot be
    // created.
    writeFile(dir.filePath("plain"), "not a folder");
    return dir.filePath("plain/Klingelwerk.conf");
}
// Opening a FIFO for reading waits for a writer: the start must not.
QString fifoInPlace(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("Klingelwerk.conf");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}
QString linkToADevice(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("Klingelwerk.conf");
    // Reading /dev/zero never reaches an end, so reading this file whole would not finish.
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    return path;
}
QString readOnlyFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("Klingelwerk.conf");
    // Written first, as the write permission is taken away in the next step. The stored light
    // differs from the default, and from the dark chosen later.
    writeFile(path, "[General]\nappearance=light\n");
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return path;
}

class BrokenSettings : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenSettings, TheProgramRunsAndKeepsTheChoiceForTheRun)
{
    ViewRig rig;
    // The path is spoiled inside the rig's temporary folder before the view exists, so the view
    // meets it at its start.
    const QString path = GetParam().make(rig.dir);
    const bool wasFile = QFileInfo(path).isFile();
    // Read only if it is a regular file. Opening the FIFO here would wait for a writer, and
    // reading the device would not end.
    const QByteArray before = wasFile ? readFile(path) : QByteArray();
    auto view = rig.makeView(withSettingsFile(path));
    QSignalSpy settings(view.get(), &ClockView::windowSettings);

    child<QCheckBox>(*view, "pinToggle")->click();
    chooseAppearance(*view, "Dunkel");
    EXPECT_TRUE(view->pinned());
    EXPECT_EQ(view->appearance(), "dark");
    EXPECT_TRUE(view->dark());
    ASSERT_FALSE(settings.isEmpty());
    // In order: full layout, pinned, appearance, strip. The choices reach the window even where
    // they cannot be stored.
    EXPECT_EQ(settings.last(), QVariantList({false, true, QStringLiteral("dark"), false}));

    // Still running on the next ticks, with the choice.
    rig.tickTo(rig.wall + 1s);
    EXPECT_EQ(view->appearance(), "dark");
    EXPECT_TRUE(view->pinned());
    if (QString(GetParam().name) == "ReadOnlyFile" && geteuid() != 0) {
        EXPECT_EQ(readFile(path), before);  // root may write it anyway
    }
    // What is not a file is left as it is: no file is put in its place.
    EXPECT_EQ(QFileInfo(path).isFile(), wasFile);
}

INSTANTIATE_TEST_SUITE_P(ClockView, BrokenSettings,
                         testing::Values(BrokenCase{"GarbageFile", garbageFile},
                                         BrokenCase{"FolderInPlaceOfTheFile", folderInPlace},
                                         BrokenCase{"FileUnderAPlainFile", underAFile},
                                         BrokenCase{"FifoInPlaceOfTheFile", fifoInPlace},
                                         BrokenCase{"LinkToADevice", linkToADevice},
                                         BrokenCase{"ReadOnlyFile", readOnlyFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// One appearance with what must follow from it. An explicit choice is used, so the desktop's own
// scheme does not matter.
struct SchemeCase {
    const char* name;
    const char* choice;
    bool dark;
    const char* logo;
    QColor background;  // sRGB components × 255, rounded
};
void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Scheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(Scheme, PageBackgroundAndLogoFollowIt)
{
    ViewRig rig;
    auto view = rig.makeView();  // logos from the program's data folder
    chooseAppearance(*view, GetParam().choice);
    child<QPushButton>(*view, "layoutButton")->click();
    settle();
    showAtContentSize(*view);
    EXPECT_EQ(view->dark(), GetParam().dark);

    const QImage shot = view->grab().toImage();
    // Two opposite corners and a point in the margin under the footer, which ends at row 863. All
    // three lie outside the widgets.
    for (const QPoint at : {QPoint(2, 2), QPoint(1079, 879), QPoint(540, 870)})
        EXPECT_TRUE(near(shot.pixelColor(at), GetParam().background)) << at.x() << "," << at.y();

    // Drawn from the vector source at the size it shows.
    QSvgRenderer source(QDir(KLINGELWERK_SOURCE_RESOURCES).filePath(GetParam().logo));
    ASSERT_TRUE(source.isValid());
    // The largest size that fits 230 × 64 without distorting the picture.
    QImage expected(source.defaultSize().scaled(230, 64, Qt::KeepAspectRatio),
                    QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything with
    // transparent parts is drawn on it.
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    source.render(&painter, QRectF(expected.rect()));
    // Painting must be finished before the image is converted.
    painter.end();
    // Both pictures are brought to the same format so that they are compared by their pixel
    // values.
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage shown =
        child<QLabel>(*view, "logo")->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, expected) << "not " << GetParam().logo;
}

// Page backgrounds: dark 0.08, 0.09, 0.085 and light 0.965, 0.965, 0.95.
INSTANTIATE_TEST_SUITE_P(
    ClockView, Scheme,
    testing::Values(SchemeCase{"Light", "Hell", false, "kvl-logo.svg", QColor(246, 246, 242)},
                    SchemeCase{"Dark", "Dunkel", true, "kvl-logo-dark.svg", QColor(20, 23, 22)}),
    [](const auto& info) { return std::string(info.param.name); });

// WCAG 2 contrast ratio of two opaque sRGB colours.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is made linear first, then the three are added by weight.
    // The weights sum to 1, so white gives 1 and black 0.
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top whatever the order of the arguments, so the result is at
    // least 1. Equal colours give 1, and black on white 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On the dark page the pin toggle's box must read as a box: 3:1 against the
// page, the least contrast for the parts of a control.
TEST(ClockView, DarkPinToggleBoxStandsOutFromThePage)
{
    ViewRig rig;
    auto view = rig.makeView();
    chooseAppearance(*view, QStringLiteral("Dunkel"));
    showAtContentSize(*view);
    ASSERT_TRUE(view->dark());

    auto* toggle = child<QCheckBox>(*view, "pinToggle");
    QStyleOptionButton option;
    option.initFrom(toggle);
    // The style decides where the box sits, so its rectangle is asked for rather than assumed. It
    // is relative to the toggle and is mapped to the view before sampling.
    const QRect box =
        toggle->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, toggle);
    ASSERT_FALSE(box.isEmpty());
    const QImage shot = view->grab().toImage();
    const QColor fill = shot.pixelColor(toggle->mapTo(view.get(), box.center()));
    const QColor page = theme::pageBackground(true);
    // Makes sure the page in the picture really has the colour that the contrast is measured
    // against.
    EXPECT_TRUE(near(shot.pixelColor(2, 2), page));
    EXPECT_GE(contrast(fill, page), 3.0) << fill.name().toStdString();
}

TEST(ClockView, AutomaticFollowsTheDesktopLive)
{
    ViewRig rig;
    auto view = rig.makeView();
    // The rest means something only if the test platform starts out light.
    ASSERT_FALSE(view->dark());
    QSignalSpy rendered(view.get(), &ClockView::rendered);
    // The palette belongs to the whole application. It is kept here and put back at the end, or
    // later tests would run on a dark desktop.
    const QPalette platform = QApplication::palette();

    QApplication::setPalette(theme::palette(true));  // the desktop turns dark
    settle();
    EXPECT_TRUE(view->dark());
    // The rig was not ticked, so the change of palette alone has to bring about a render.
    EXPECT_FALSE(rendered.isEmpty()) << "no render without a tick";
    EXPECT_TRUE(near(view->grab().toImage().pixelColor(2, 2), theme::pageBackground(true)));

    // Chosen while the desktop is still dark, so the view turns light only if the choice outranks
    // the desktop.
    chooseAppearance(*view, "Hell");  // an explicit choice wins
    EXPECT_FALSE(view->dark());
    QApplication::setPalette(platform);
    settle();
}

struct LogoCase {
    const char* name;
    QByteArray pngBytes;  // written as both logo files; empty: none
};
void PrintTo(const LogoCase& c, std::ostream* os)
{
    *os << c.name;
}

class MissingLogo : public testing::TestWithParam<LogoCase> {};

TEST_P(MissingLogo, LeavesTheNameInItsPlace)
{
    ViewRig rig;
    QTemporaryDir data;
    // Without bytes the folder stays empty. Otherwise both files exist but hold no usable picture,
    // and the two cases must end alike.
    if (!GetParam().pngBytes.isEmpty()) {
        writeFile(data.filePath("kvl-logo.png"), GetParam().pngBytes);
        writeFile(data.filePath("kvl-logo-dark.png"), GetParam().pngBytes);
    }
    auto view = rig.makeView(withDataDir(data.path()));
    child<QPushButton>(*view, "layoutButton")->click();
    settle();
    // Each scheme has a logo file of its own, so the fallback is checked for both and across the
    // change between them.
    for (const char* choice : {"Hell", "Dunkel"}) {
        chooseAppearance(*view, choice);
        auto* logo = child<QLabel>(*view, "logo");
        EXPECT_EQ(logo->text(), "Klingelwerk") << choice;
        EXPECT_TRUE(logo->pixmap().isNull()) << choice;
        // The name takes the logo's full space, so the layout does not move when the picture is
        // missing.
        EXPECT_EQ(logo->size(), QSize(230, 64));
    }
}

INSTANTIATE_TEST_SUITE_P(ClockView, MissingLogo,
                         testing::Values(LogoCase{"NoFiles", {}},
                                         LogoCase{"NotAPicture",
                                                  "\x89PNG\r\n\x1a\n but nothing after"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MidnightCase {
    const char* name;
    Instant lastSecond;  // 23:59:59 in Berlin
    const char* before;
    const char* after;
};
void PrintTo(const MidnightCase& c, std::ostream* os)
{
    *os << c.name;
}

class DateLine : public testing::TestWithParam<MidnightCase> {};

TEST_P(DateLine, ChangesAtBerlinMidnightWithTicksAlone)
{
    ViewRig rig;
    // Two seconds early, at 23:59:57, so that several ticks can pass before midnight.
    rig.tickTo(GetParam().lastSecond - 2s);
    auto view = rig.makeView();
    child<QPushButton>(*view, "layoutButton")->click();
    settle();
    auto* date = child<QLabel>(*view, "dateLine");
    EXPECT_EQ(date->text(), GetParam().before);
    EXPECT_EQ(date->foregroundRole(), QPalette::PlaceholderText);
    // Takes the clock to 23:59:58 and then by quarters to 23:59:58.75, all on the old day.
    for (auto step : {1000ms, 250ms, 250ms, 250ms}) {
        rig.tickTo(rig.wall + step);
        EXPECT_EQ(date->text(), GetParam().before);
    }
    // Exactly 00:00:00, the first instant of the new day. Only the clock has moved since the
    // layout was switched.
    rig.tickTo(GetParam().lastSecond + 1s);
    EXPECT_EQ(date->text(), GetParam().after);
    rig.tickTo(rig.wall + 250ms);
    EXPECT_EQ(date->text(), GetParam().after);
}

// Berlin is UTC+1 in winter and UTC+2 from the last Sunday of March (2026-03-29).
INSTANTIATE_TEST_SUITE_P(
    ClockView, DateLine,
    testing::Values(MidnightCase{"Winter", utc(year{2026} / 3 / 10, 22h, 59min, 59s),
                                 "Dienstag, 10. März 2026", "Mittwoch, 11. März 2026"},
                    MidnightCase{"Summer", utc(year{2026} / 7 / 31, 21h, 59min, 59s),
                                 "Freitag, 31. Juli 2026", "Samstag, 1. August 2026"},
                    MidnightCase{"NewYear", utc(year{2026} / 12 / 31, 22h, 59min, 59s),
                                 "Donnerstag, 31. Dezember 2026", "Freitag, 1. Januar 2027"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClockView, OneRenderPerTickSharedByThePanels)
{
    ViewRig rig;
    auto view = rig.makeView();
    QSignalSpy changed(&rig.model, &ClockModel::changed);
    std::vector<RenderFrame> frames;
    QObject::connect(view.get(), &ClockView::rendered,
                     [&](const RenderFrame& f) { frames.push_back(f); });
    QSignalSpy settings(view.get(), &ClockView::windowSettings);

    rig.tickTo(rig.wall + 250ms);
    // One tick makes the model report two changes, yet a single render follows. Rendering on each
    // signal would give two frames here.
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(settings.count(), 1);
    // The frame has to carry the model's own values, and the state has to belong to the same
    // instant as the time.
    EXPECT_EQ(frames[0].now, rig.model.now());
    EXPECT_EQ(frames[0].source, rig.model.source());
    EXPECT_EQ(frames[0].state, rig.model.school().evaluate(rig.model.now()));
    EXPECT_EQ(frames[0].dark, view->dark());

    // A tick renders on its own turn, of its own time, and takes along a
    // change that was waiting for the next turn; a change alone waits for it.
    Q_EMIT rig.desktop.changed();
    // Moves the clock and updates the model directly, without turning the event loop, so a frame
    // that appears can only come from within update().
    rig.wall += 500ms;
    rig.model.update();
    ASSERT_EQ(frames.size(), 2u) << "no render on the tick's turn";
    EXPECT_EQ(frames[1].now, rig.wall);
    // The change announced before the tick was already covered by the tick's frame, so letting the
    // loop run must add nothing.
    settle();
    EXPECT_EQ(frames.size(), 2u) << "render without a change";
    // Two changes in a row are gathered into one render: still 2 frames at once, and 3 after the
    // loop has turned.
    Q_EMIT rig.desktop.changed();
    Q_EMIT rig.desktop.changed();
    EXPECT_EQ(frames.size(), 2u);
    settle();
    EXPECT_EQ(frames.size(), 3u);
}

// The tick's turn of the event loop paints what changed and leaves nothing
// for a further turn: no update request waits behind it.
TEST(ClockView, TickPaintsOnItsOwnTurn)
{
    ViewRig rig;
    auto view = rig.makeView();
    showAtContentSize(*view);
    // An unexposed window is not painted, and the counts below would stay at 0.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();

    // Counts events of one type and returns false, so that the watched widget still receives them.
    struct Counter : QObject {
        QEvent::Type type;
        int count = 0;
        explicit Counter(QEvent::Type t) : type(t) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == type;
            return false;
        }
    };
    Counter requests(QEvent::UpdateRequest);
    Counter colon(QEvent::Paint);
    Counter seconds(QEvent::Paint);
    Counter untouched(QEvent::Paint);
    // Update requests go to the top-level window, while paint events are counted at the widgets
    // themselves.
    view->window()->installEventFilter(&requests);
    child<QWidget>(*view, "time")->installEventFilter(&colon);
    child<QWidget>(*view, "seconds")->installEventFilter(&seconds);
    child<QWidget>(*view, "label")->installEventFilter(&untouched);

    rig.wall += 500ms;  // 11:00:00.5: the colon turns off
    rig.model.update();
    // Checked straight after update() with no turn of the event loop, so the painting must have
    // happened inside the call.
    EXPECT_EQ(colon.count, 1);
    EXPECT_EQ(seconds.count, 0);
    rig.wall += 500ms;  // 11:00:01: the colon back on, a second less to go
    rig.model.update();
    EXPECT_EQ(colon.count, 2);
    EXPECT_EQ(seconds.count, 1);
    requests.count = 0;  // the ones the ticks sent themselves
    settle();
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(colon.count, 2);
    EXPECT_EQ(seconds.count, 1);
    // The label did not change over both ticks, so it must not be painted along with its
    // neighbours.
    EXPECT_EQ(untouched.count, 0);
}

TEST(ClockView, WindowSettingsCarryTheCurrentValuesOnEveryRender)
{
    ViewRig rig;
    // Built by hand so that the spy is connected before settle() lets the first render run.
    auto view = std::make_unique<ClockView>(&rig.model, rig.options(rig.settingsFile()));
    QSignalSpy settings(view.get(), &ClockView::windowSettings);
    settle();
    ASSERT_EQ(settings.count(), 1) << "the first render follows construction";
    EXPECT_EQ(settings.last(), QVariantList({false, false, QStringLiteral("auto"), false}));

    struct Step {
        std::function<void()> act;
        QVariantList want;  // full, pin, appearance, strip
    };
    // The steps build on each other: each expected list includes what the earlier steps left
    // behind, so they cannot be reordered or taken out singly. The last one finds the strip's pin
    // still off from three steps earlier.
    const Step steps[] = {
        {[&] { child<QCheckBox>(*view, "pinToggle")->click(); }, {false, true, "auto", false}},
        {[&] { chooseAppearance(*view, "Dunkel"); }, {false, true, "dark", false}},
        {[&] { child<QPushButton>(*view, "layoutButton")->click(); }, {true, true, "dark", false}},
        {[&] { rig.tickTo(rig.wall + 250ms); }, {true, true, "dark", false}},
        {[&] { child<QCheckBox>(*view, "pinToggle")->click(); }, {true, false, "dark", false}},
        {[&] { chooseAppearance(*view, "Automatisch"); }, {true, false, "auto", false}},
        // The strip has a pin of its own, on by default; the others' stays.
        {[&] { view->setViewLayout(ViewLayout::Strip); }, {false, true, "auto", true}},
        {[&] { view->setPinned(false); }, {false, false, "auto", true}},
        {[&] { view->setViewLayout(ViewLayout::Full); }, {true, false, "auto", false}},
        {[&] { view->setPinned(true); }, {true, true, "auto", false}},
        {[&] { view->setViewLayout(ViewLayout::Strip); }, {false, false, "auto", true}},
    };
    for (const auto& step : steps) {
        const qsizetype before = settings.count();
        step.act();
        settle();
        // Exactly one signal for each step, including the plain tick, which repeats unchanged
        // values.
        EXPECT_EQ(settings.count(), before + 1);
        EXPECT_EQ(settings.last(), step.want);
    }
}

struct CreditCase {
    const char* name;
    QString mail;
    // An empty list means that the click must open nothing.
    QList<QUrl> opened;  // by a click on the credit line
};
void PrintTo(const CreditCase& c, std::ostream* os)
{
    *os << c.name;
}

class Credit : public testing::TestWithParam<CreditCase> {};

TEST_P(Credit, IsAMailLinkOnlyWithAnAddress)
{
    ViewRig rig;
    auto view = rig.makeView(withMail(GetParam().mail));
    QList<QUrl> opened;
    // Takes the place of the real opener, so no mail program starts, and must be set before the
    // click.
    view->setUrlOpener([&](const QUrl& url) { opened << url; });
    // The credit belongs to the footer, which only the full layout shows. The view then gets its
    // size so that the click finds the line in its final place.
    child<QPushButton>(*view, "layoutButton")->click();
    showAtContentSize(*view);
    auto* credit = child<QLabel>(*view, "credit");
    auto* lineage = child<QLabel>(*view, "lineage");
    EXPECT_FALSE(credit->text().isEmpty());
    EXPECT_FALSE(lineage->text().isEmpty());
    EXPECT_LT(QFontInfo(credit->font()).pixelSize(), QFontInfo(view->font()).pixelSize());
    EXPECT_EQ(lineage->foregroundRole(), QPalette::PlaceholderText);
    EXPECT_EQ(credit->mapTo(view.get(), QPoint(0, 0)).x(), 16);
    // The second line starts 4 px under the first.
    EXPECT_EQ(lineage->y(), credit->geometry().bottom() + 1 + 4);

    QTest::mouseClick(credit, Qt::LeftButton);
    // Compares the whole list, so a second opening would fail as well as a wrong address.
    EXPECT_EQ(opened, GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(ClockView, Credit,
                         testing::Values(CreditCase{"NoAddress", QString(), {}},
                                         CreditCase{"Address",
                                                    "sekretariat@schule.example",
                                                    {QUrl("mailto:sekretariat@schule.example")}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tick that changes nothing the frame shows paints none of its own widgets.
// Paints of the header, logo row and footer over two quarter-second ticks
// that change nothing of them, in the full layout at `factor`.
int framePaintsOnQuietTicks(qreal factor)
{
    ViewRig rig;
    auto view = rig.makeView();
    child<QPushButton>(*view, "layoutButton")->click();
    view->setScale(factor);
    showAtContentSize(*view);
    // The callers expect 0, so -1 makes a window that never appeared fail instead of passing for
    // want of paints.
    if (!QTest::qWaitForWindowExposed(view.get())) return -1;
    // Lets the first paints finish before the filter is installed, as they would be counted
    // otherwise.
    settle();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // One filter serves all eight widgets, so the result is their sum and a single stray paint is
    // enough to fail.
    for (const char* name : {"pinToggle", "layoutButton", "appearancePicker", "logo", "dateLine",
                             "tagline", "credit", "lineage"})
        child<QWidget>(*view, name)->installEventFilter(&counter);
    // From a full second the two ticks reach .25 and .5. The second one turns the colon off, so
    // there is something to repaint on the card while the frame must stay untouched.
    rig.tickTo(rig.wall + 250ms);
    rig.tickTo(rig.wall + 250ms);
    return counter.paints;
}

TEST(ClockView, QuietTickPaintsNothingOfTheFrame)
{
    EXPECT_EQ(framePaintsOnQuietTicks(1), 0);
}

// Scaled as in full screen on a projector, a tick still paints only what changed.
TEST(ClockView, QuietTickPaintsNothingOfTheFrameWhenScaled)
{
    // With a factor like 1.227 edges fall between pixels, the 16 px margin at 19.632 for instance,
    // and a repaint rounded outwards could touch a neighbour. The factor of 2.0 keeps whole
    // numbers.
    for (const qreal factor : {1.227, 2.0, 2.8}) {
        // Names the factor in a failure message, since the same check runs for each of them.
        SCOPED_TRACE(factor);
        EXPECT_EQ(framePaintsOnQuietTicks(factor), 0);
    }
}
