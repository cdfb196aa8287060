// SPDX-License-Identifier: GPL-3.0-or-later
#include <ostream>
#include <string_view>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include <klingelwerk/buildconfig.h>

#include "countdownpanel.h"
#include "panelstest.h"
#include "theme.h"

using namespace panelstest;

namespace {

// Drives a countdown panel with hand-made clock states and checks its texts, geometry, colours,
// accessible names and repaints. The Panel fixture passes a state through frame() into the panel
// and then sets the height the panel asks for, so geometry checks see a settled layout; the child
// parts are then looked up by name. One test uses a real QVBoxLayout instead of the fixture, to
// check that a change of form reaches the layout. The repaint tests depend on order: first a state
// is rendered, then the record is cleared or the counters are attached, and only then comes the
// change under test. The last test takes its state from SchoolClock rather than from a hand-made
// one.
constexpr int panelWidth = 648;

struct Panel {
    Panel()
    {
        panel.resize(panelWidth, panel.heightForWidth(panelWidth));
        panel.show();
    }
    // Renders and takes the height the layout would give it.
    void render(const ClockState& s)
    {
        // The content has to be set before the height is asked for, because the height depends on
        // it: a greeting needs less than a countdown, and a wrapped next line needs more. The
        // other way round, the panel would keep the height of the state before.
        panel.render(frame(s));
        panel.resize(panelWidth, panel.heightForWidth(panelWidth));
    }
    CountdownPanel panel;
};

// Remaining seconds and progress are independent inputs here, neither is worked out from the
// other. Time, label and lesson index stay fixed, so two calls differ only in the values passed,
// which the repaint tests need to tell which part a change touches.
ClockState counting(int remaining, double progress = 0)
{
    return state("1000", "3. Stunde", 3, remaining, progress);
}

// ---- Minutes and seconds ----

struct TimeCase {
    const char* name;
    int remaining;
    const char* minutes;
    const char* seconds;
    friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }
};

class TimeRow : public testing::TestWithParam<TimeCase> {};

// Minutes are the whole part of remaining / 60 and are not carried over into hours: 754 gives 12
// and 34, and 28500 gives 475 and 00. Both numbers are padded to two digits, so 59 shows as 00 and
// 59, while three digits are kept whole.
TEST_P(TimeRow, SplitsTheRemainingSecondsIntoMinutesAndSeconds)
{
    const TimeCase& c = GetParam();
    Panel p;
    p.render(counting(c.remaining));
    EXPECT_EQ(part(p.panel, "minutes")->text(), QString::fromLatin1(c.minutes));
    EXPECT_EQ(part(p.panel, "minutesUnit")->text(), QStringLiteral("Minuten"));
    EXPECT_EQ(part(p.panel, "seconds")->text(), QString::fromLatin1(c.seconds));
    EXPECT_EQ(part(p.panel, "secondsUnit")->text(), QStringLiteral("Sekunden"));

    // One baseline, texts 9 apart from left to right.
    int left = 16;
    for (const char* name : {"minutes", "minutesUnit", "seconds", "secondsUnit"}) {
        PanelText* text = part(p.panel, name);
        // Parts with different ascents have different tops, so the baseline y + ascent is
        // compared, not y alone.
        EXPECT_EQ(text->y() + text->ascent(),
                  part(p.panel, "minutes")->y() + part(p.panel, "minutes")->ascent())
            << name;
        EXPECT_EQ(text->x(), left) << name;
        // QRect::right() is the last column inside the rectangle, so right() + 1 is the first free
        // one and the gap of 9 is counted from there.
        left = text->geometry().right() + 1 + 9;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Countdown, TimeRow,
    testing::Values(TimeCase{"r754", 754, "12", "34"}, TimeCase{"r59", 59, "00", "59"},
                    TimeCase{"r0", 0, "00", "00"}, TimeCase{"r2700", 2700, "45", "00"},
                    TimeCase{"r6000", 6000, "100", "00"}, TimeCase{"r28500", 28500, "475", "00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountdownTime, DigitsKeepTheirWidthWhileCounting)
{
    Panel p;
    p.render(counting(754));
    const QRect ones = part(p.panel, "seconds")->geometry();
    // 740 leaves 20 seconds where 754 left 34. Position and size must both stay the same, or the
    // unit to the right of the number would jump as the digits change.
    p.render(counting(740));
    EXPECT_EQ(part(p.panel, "seconds")->geometry(), ones);
}

// ---- The segment bar ----

struct BarCase {
    const char* name;
    double progress;
    int dark;
    const char* label;
    friend void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }
};

class Bar : public testing::TestWithParam<BarCase> {};

// Progress is rounded down twice, independently: to twentieths for the segments and to whole
// percent for the name. 0.537 gives 10.74, so 10 dark segments, and 53 percent; 0.999 gives 19.98,
// so 19 segments, and 99 percent. The full bar is thus kept for progress 1.
TEST_P(Bar, DarkensOneSegmentPerTwentiethAndSaysThePercentage)
{
    const BarCase& c = GetParam();
    Panel p;
    p.render(counting(600, c.progress));
    auto* bar = part<PanelPart>(p.panel, "bar");
    // The sampling below takes y + 3 as the vertical middle, which holds only for a bar 6 high, so
    // another height ends the test here.
    ASSERT_EQ(bar->height(), 6);
    EXPECT_EQ(bar->width(), panelWidth - 32);

    // Sample the middle of each of the 20 equal segments (3 apart).
    const QImage image = grab(p.panel);
    // Those still to come: ink at 0.55 over the yellow, 3:1 against both.
    const QColor light = over(theme::ink(), 0.55, theme::yellow());
    // The 20 segments have 19 gaps between them; adding one more gap of 3 makes the width divide
    // evenly. For a bar of 616 the pitch is 619 / 20 = 30.95, of which 27.95 is segment.
    const double pitch = (bar->width() + 3) / 20.0;
    int dark = 0;
    for (int i = 0; i < 20; ++i) {
        // Half a pitch reaches the middle of segment plus gap, and the 1.5 taken off is half the
        // gap. For i = 0 this is 15.475 - 1.5 = 13.975, the middle of a segment 27.95 wide.
        const QPoint centre(bar->x() + int((i + 0.5) * pitch - 1.5), bar->y() + 3);
        const QColor pixel = image.pixelColor(centre);
        const bool isDark = near(pixel, theme::ink());
        EXPECT_TRUE(isDark || near(pixel, light)) << "segment " << i;
        // Comparing each index with the expected number also fixes the order; the total alone
        // would accept dark segments scattered over the bar.
        EXPECT_EQ(isDark, i < c.dark) << "segment " << i << " not in one run from the left";
        dark += isDark;
    }
    EXPECT_EQ(dark, c.dark);

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(access->text(QAccessible::Name), QString::fromLatin1(c.label));
}

INSTANTIATE_TEST_SUITE_P(
    Countdown, Bar,
    testing::Values(BarCase{"none", 0, 0, "0 Prozent vergangen"},
                    BarCase{"just_below_a_twentieth", 0.0499, 0, "4 Prozent vergangen"},
                    BarCase{"one_twentieth", 0.05, 1, "5 Prozent vergangen"},
                    BarCase{"fraction_dropped", 0.537, 10, "53 Prozent vergangen"},
                    BarCase{"half", 0.5, 10, "50 Prozent vergangen"},
                    BarCase{"two_thirds", 1800.0 / 2700, 13, "66 Prozent vergangen"},
                    BarCase{"last_second", 0.999, 19, "99 Prozent vergangen"},
                    BarCase{"all", 1.0, 20, "100 Prozent vergangen"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Label ----

struct LabelCase {
    const char* name;
    const char* label;
    const char* shown;
    friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }
};

class Label : public testing::TestWithParam<LabelCase> {};

// The sharp s is the case that needs full mapping: one letter becomes two, so the shown text is
// longer than the label, which a conversion letter by letter cannot do. The expected texts hold
// umlauts, hence fromUtf8 here where the number tests use fromLatin1.
TEST_P(Label, IsUpperCasedByFullCaseMapping)
{
    const LabelCase& c = GetParam();
    Panel p;
    ClockState s = counting(600);
    s.label = c.label;
    p.render(s);
    EXPECT_EQ(part(p.panel, "label")->text(), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Countdown, Label,
    testing::Values(LabelCase{"lesson", "Bis zum Ende der Stunde", "BIS ZUM ENDE DER STUNDE"},
                    LabelCase{"before", "Die 1. Stunde beginnt in", "DIE 1. STUNDE BEGINNT IN"},
                    LabelCase{"sharp_s", "Große Pause", "GROSSE PAUSE"},
                    LabelCase{"umlaut", "Schönes Ende", "SCHÖNES ENDE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountdownLabel, IsSpacedOutSemibold)
{
    Panel p;
    const QFont font = part(p.panel, "label")->font();
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(font.letterSpacing(), 1.0);
}

// ---- Greeting or countdown ----

TEST(CountdownForms, GreetingReplacesLabelTimeAndBarWhenNothingIsCounted)
{
    Panel p;
    p.render(counting(600, 0.5));
    // Kept to compare with the greeting's height, and again after the way back, which shows that
    // switching forms leaves nothing behind in the height.
    const int countdownHeight = p.panel.height();
    // isHidden() tells whether the part itself was hidden, whatever the state of its parents. The
    // part is asked for as a QWidget because the bar is not a PanelText like the others.
    for (const char* name : {"label", "minutes", "minutesUnit", "seconds", "secondsUnit", "bar"})
        EXPECT_FALSE(part<QWidget>(p.panel, name)->isHidden()) << name;
    EXPECT_TRUE(part(p.panel, "greeting")->isHidden());

    ClockState evening = state("1700", "Feierabend");
    evening.next = "Nächster Unterricht: Morgen · 07:55 Uhr";
    p.render(evening);
    for (const char* name : {"label", "minutes", "minutesUnit", "seconds", "secondsUnit", "bar"})
        EXPECT_TRUE(part<QWidget>(p.panel, name)->isHidden()) << name;
    PanelText* greeting = part(p.panel, "greeting");
    EXPECT_FALSE(greeting->isHidden());
    EXPECT_EQ(greeting->text(), QStringLiteral("Schönen Feierabend!"));
    EXPECT_EQ(greeting->font().pixelSize(), 27);
    EXPECT_EQ(greeting->y(), 16);
    EXPECT_EQ(part(p.panel, "next")->text(),
              QStringLiteral("Nächster Unterricht: Morgen · 07:55 Uhr"));
    EXPECT_FALSE(part(p.panel, "version")->isHidden());
    EXPECT_LT(p.panel.height(), countdownHeight);

    p.render(counting(600, 0.5));
    EXPECT_EQ(p.panel.height(), countdownHeight);
}

TEST(CountdownForms, ALayoutGivesThePanelTheHeightOfItsForm)
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* panel = new CountdownPanel;
    // Adding the panel to the layout makes column its parent, which then deletes it. AlignTop
    // keeps the panel at its own height; without it the layout could stretch it over the 600 of
    // the column.
    layout->addWidget(panel, 0, Qt::AlignTop);
    column.resize(panelWidth, 600);
    column.show();
    // A changed size hint reaches the layout through a posted event. Sending the posted events
    // delivers it, and activate() then redoes the geometry, so the height can be read without
    // running an event loop.
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        layout->activate();
    };

    panel->render(frame(counting(600)));
    settle();
    const int countdown = panel->height();
    // The layout's margins make the panel narrower than the column, so the expected height is
    // taken for the panel's actual width and not for panelWidth.
    EXPECT_EQ(countdown, panel->heightForWidth(panel->width()));
    panel->render(frame(state("1700", "Feierabend")));
    settle();
    EXPECT_LT(panel->height(), countdown);
    EXPECT_EQ(panel->height(), panel->heightForWidth(panel->width()));
    panel->render(frame(counting(600)));
    settle();
    EXPECT_EQ(panel->height(), countdown);
}

// ---- Bottom row ----

TEST(CountdownBottom, LongNextWrapsToTwoLinesAndLeavesTheVersionWhole)
{
    Panel p;
    ClockState s = counting(600);
    s.next = "Danach:";
    p.render(s);
    PanelText* next = part(p.panel, "next");
    PanelText* version = part(p.panel, "version");
    const std::string_view built = buildconfig::version;
    // An empty build version is expected as a dash after the v, so the test holds for builds with
    // and without a version.
    EXPECT_EQ(version->text(), QStringLiteral("v") + (built.empty() ? QStringLiteral("–")
                                                                    : QString::fromUtf8(built)));
    const int oneLine = p.panel.height();
    EXPECT_EQ(next->lineCount(), 1);

    // Eight copies are far more than two lines can hold, so the text must be cut with an ellipsis
    // (U+2026) and the panel may grow by one line height only.
    for (int i = 0; i < 8; ++i) s.next += " Nächster Unterricht: Montag, 12.04. · 07:55 Uhr";
    p.render(s);
    EXPECT_EQ(next->lineCount(), 2);
    EXPECT_TRUE(next->lines().last().endsWith(QChar(0x2026)));
    EXPECT_EQ(p.panel.height(), oneLine + next->lineHeight());

    EXPECT_EQ(version->width(), version->naturalWidth());
    EXPECT_EQ(version->lineCount(), 1);
    EXPECT_EQ(version->lines().first(), version->text());
    // With 16 of padding the last column of the version is 648 - 16 - 1 = 631, as right() counts
    // from 0 and is inclusive.
    EXPECT_EQ(version->geometry().right(), panelWidth - 16 - 1);
    EXPECT_LE(next->geometry().right() + 12, version->x());
    // Bottom edges aligned.
    EXPECT_EQ(version->geometry().bottom(), next->geometry().bottom());
    EXPECT_EQ(version->geometry().bottom(), p.panel.height() - 16 - 1);
}

// ---- Repaints ----

TEST(CountdownRepaint, OnlyWhatChangedIsRepainted)
{
    Panel p;
    p.render(counting(754, 0.52));
    p.panel.clearRepaints();

    p.render(counting(754, 0.52));
    EXPECT_EQ(p.panel.repaints().count, 0);

    // Progress goes from 10.4 to 10.408 twentieths, so ten segments stay dark, and the minutes
    // stay at 12. Only the seconds change, from 34 to 33.
    p.render(counting(753, 0.5204));  // one second later, same segment
    EXPECT_EQ(p.panel.repaints().region, QRegion(part(p.panel, "seconds")->geometry()));

    p.panel.clearRepaints();
    // 0.551 is 11.02 twentieths, one segment more than before. The width limit below is 616 / 10 =
    // 61, which a repaint of the whole bar would far exceed.
    p.render(counting(752, 0.551));  // the eleventh segment darkens
    const QRegion changed = p.panel.repaints().region;
    const QRect bar = part<QWidget>(p.panel, "bar")->geometry();
    EXPECT_TRUE(changed.intersects(bar));
    EXPECT_LT(changed.intersected(bar).boundingRect().width(), bar.width() / 10);
    EXPECT_FALSE(changed.intersects(part(p.panel, "minutes")->geometry()));
}

// The seconds change every second and a segment now and then: each paints
// its own part on the panel's yellow, and the panel below is not repainted.
TEST(CountdownRepaint, NumbersAndBarPaintThemselvesAlone)
{
    Panel p;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.panel));
    // The first state is painted before the counters are attached, so that the paintings for
    // showing and filling the panel are not counted.
    p.render(counting(754, 0.52));
    QCoreApplication::processEvents();

    PaintCounter panel(&p.panel);
    PaintCounter seconds(part(p.panel, "seconds"));
    PaintCounter bar(part<QWidget>(p.panel, "bar"));
    p.render(counting(753, 0.5204));
    // Qt merges updates that are still waiting into one painting. Running the events after each
    // render keeps the two steps apart; without this the seconds could be painted once for both.
    QCoreApplication::processEvents();
    EXPECT_EQ(seconds.count, 1);
    p.render(counting(752, 0.551));  // the eleventh segment darkens
    QCoreApplication::processEvents();
    EXPECT_EQ(seconds.count, 2);
    EXPECT_EQ(bar.count, 1);
    // Qt paints the parent beneath a child that is not opaque, so a count of 0 needs each changing
    // part to fill its own background.
    EXPECT_EQ(panel.count, 0);

    // What the repaints left on screen is what a whole painting shows.
    const QImage shown = onScreen(p.panel);
    const QImage whole = grab(p.panel);
    for (const char* name : {"seconds", "bar", "minutes"}) {
        const QRect area = part<QWidget>(p.panel, name)->geometry();
        EXPECT_EQ(shown.copy(area), whole.copy(area)) << name;
    }
}

// ---- From the schedule ----

TEST(CountdownSchedule, ElevenOClockOnASchoolDay)
{
    const SchoolClock school;
    Panel p;
    // 11:00 lies in the lesson from 10:30 to 11:15: 15 of its 45 minutes are left, and 30 / 45
    // gives the 66 percent expected below.
    const Instant now = berlinMarch10(11, 0);
    p.panel.render(
        RenderFrame{now, QStringLiteral("PTB-ZEIT"), school.evaluate(now), false, false});
    EXPECT_EQ(part(p.panel, "label")->text(), QStringLiteral("BIS ZUM ENDE DER STUNDE"));
    EXPECT_EQ(part(p.panel, "minutes")->text(), QStringLiteral("15"));
    EXPECT_EQ(part(p.panel, "seconds")->text(), QStringLiteral("00"));
    EXPECT_EQ(part(p.panel, "next")->text(),
              QStringLiteral("Danach: 2. Pause · Mensazeit · 11:15 Uhr"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(part<QWidget>(p.panel, "bar"))
                  ->text(QAccessible::Name),
              QStringLiteral("66 Prozent vergangen"));
}

}  // namespace
