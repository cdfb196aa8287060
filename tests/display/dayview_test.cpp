// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <ostream>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include <klingelwerk/buildconfig.h>

#include "dayview.h"
#include "panelstest.h"
#include "theme.h"

using namespace panelstest;

namespace {

// Checks a day view that lists the periods of a school day as rows: which row is marked as
// running, which are greyed out as over or cut, and how notice, link and repaints behave. The View
// fixture renders a frame, sets the height the view then asks for, and collects the addresses the
// link would open. Two inputs meet in a frame: the clock state names the running row, while the
// instant decides which day plan applies and which periods are over. Colours are checked by
// sampling a grabbed image, wording through the accessible names. Later tests replace the holidays
// or the source of the day plan.
constexpr int viewWidth = 355;

struct View {
    explicit View(const SchoolClock& school = SchoolClock()) : view(nullptr, school)
    {
        // Clicks on the link end up in opened instead of a browser. The lambda holds this, so a
        // View must stay where it was built and must not be copied or moved.
        view.setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        view.resize(viewWidth, view.heightForWidth(viewWidth));
        view.show();
    }
    void render(const RenderFrame& f)
    {
        view.render(f);
        // Comes after the render because notice and day plan change the height; the checks on
        // bottom edges and heights rely on it.
        view.resize(viewWidth, view.heightForWidth(viewWidth));
    }
    QWidget* row(int i) const
    {
        // The temporary byte array lives until the end of the full expression, so the pointer from
        // constData() is valid during the lookup but must not be kept. Rows count from 0, and an
        // index past the last row gives null.
        return part<QWidget>(view, QStringLiteral("row%1").arg(i).toLatin1().constData());
    }
    QString rowName(int i) const
    {
        // The row must exist, since the interface is used without a check; tests for a missing row
        // ask part() instead.
        return QAccessible::queryAccessibleInterface(row(i))->text(QAccessible::Name);
    }

    DayView view;
    std::vector<QUrl> opened;
};

QColor panelColour(bool dark)
{
    return dark ? QColor::fromRgbF(0.14, 0.14, 0.14) : QColor(Qt::white);
}

// These are places in the regular plan, where a break follows every second lesson: lessons at 0
// and 1, a break at 2, lessons at 3 and 4, a break at 5. They do not fit a plan with other
// periods, such as the short Friday.
bool isBreak(int i)
{
    return i == 2 || i == 5 || i == 8 || i == 11;
}

// ---- Rows ----

TEST(DayRows, ListTheFourteenPeriodsWithTheCanteenMarkOnlyOnTheLongBreak)
{
    View v;
    v.render(frame(state("0700", "Guten Morgen")));
    EXPECT_EQ(part(v.view, "heading")->text(), QStringLiteral("Dein Schultag"));
    EXPECT_EQ(v.rowName(0), QStringLiteral("1. Stunde 07:55 – 08:40"));
    EXPECT_EQ(v.rowName(2), QStringLiteral("1. Pause 09:25 – 09:45"));
    EXPECT_EQ(v.rowName(5), QStringLiteral("2. Pause · Mensazeit 11:15 – 11:45"));
    EXPECT_EQ(v.rowName(13), QStringLiteral("10. Stunde 15:50 – 16:35"));
    EXPECT_EQ(part<QWidget>(v.view, "row14"), nullptr);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(v.rowName(i).contains(QStringLiteral("Mensazeit")), i == 5) << i;

    // Rows stack 5 apart below the heading and its extra 8.
    const QRect heading = part(v.view, "heading")->geometry();
    EXPECT_EQ(heading.topLeft(), QPoint(16, 16));
    // bottom() is the last line inside the rectangle, so + 1 is the first one below it. The first
    // row then starts 8 + 5 = 13 further down, later rows only 5.
    EXPECT_EQ(v.row(0)->y(), heading.bottom() + 1 + 8 + 5);
    for (int i = 1; i < 14; ++i)
        EXPECT_EQ(v.row(i)->y(), v.row(i - 1)->geometry().bottom() + 1 + 5) << i;
    EXPECT_EQ(v.row(0)->width(), viewWidth - 32);
}

struct MarkCase {
    const char* name;
    bool dark;
    std::optional<int> index;
    friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
};

class Marking : public testing::TestWithParam<MarkCase> {};

TEST_P(Marking, RunningRowInInkOthersTintedWhenBreaks)
{
    const MarkCase& c = GetParam();
    View v;
    // The mark follows the index in the state and not the time: the break cases mark row 2, 09:25
    // to 09:45, in a frame of 10:00.
    v.render(frame(state("1000", "x", c.index), berlinMarch10(10, 0), c.dark));
    const QImage image = grab(v.view);

    EXPECT_TRUE(near(image.pixelColor(v.view.width() / 2, 6), panelColour(c.dark)));
    const QColor tint = over(QColor(Qt::gray), 0.09, panelColour(c.dark));
    for (int i = 0; i < 14; ++i) {
        const QRect row = v.row(i)->geometry();
        // An empty optional equals no number, so in the cases without an index every row is
        // expected unmarked.
        const bool marked = c.index == i;
        // The mark goes before the tint: a running break is in ink, without the grey.
        const QColor expected = marked ? theme::ink() : isBreak(i) ? tint : panelColour(c.dark);
        // The padding left of the name shows the row's background.
        EXPECT_TRUE(near(image.pixelColor(row.left() + 4, row.center().y()), expected, 2))
            << "row " << i;
        EXPECT_EQ(count(image, row, theme::yellow()) > 0, marked) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Day, Marking,
    testing::Values(MarkCase{"light_none", false, std::nullopt},
                    MarkCase{"dark_none", true, std::nullopt}, MarkCase{"light_lesson", false, 3},
                    MarkCase{"dark_lesson", true, 3}, MarkCase{"light_break", false, 2},
                    MarkCase{"dark_break", true, 2}, MarkCase{"light_last", false, 13}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Notice and link ----

TEST(DayNotice, ShowsTheCalendarNoticeAndGrowsWithIt)
{
    View v;
    ClockState s = state("1000", "3. Stunde", 3);
    s.calendar = "Ferienkalender nicht abgedeckt – bitte Termine prüfen.";
    v.render(frame(s));
    PanelText* notice = part(v.view, "calendar");
    EXPECT_EQ(notice->text(), QString::fromStdString(s.calendar));
    EXPECT_EQ(notice->y(), v.row(13)->geometry().bottom() + 1 + 5 + 10);
    const int height = v.view.height();

    for (int i = 0; i < 6; ++i) s.calendar += " Vor den Sommerferien: Schluss nach der 3. Stunde.";
    v.render(frame(s));
    EXPECT_GT(notice->lineCount(), 2);
    // The first notice took one line, so only the lines after it add to the height. Unlike a text
    // that is cut after a fixed number of lines, the notice has to be shown in full.
    EXPECT_EQ(v.view.height(), height + (notice->lineCount() - 1) * notice->lineHeight());
    EXPECT_LE(notice->geometry().right(), viewWidth - 16 - 1);
    EXPECT_EQ(part<QWidget>(v.view, "link")->geometry().bottom(), v.view.height() - 16 - 1);
}

TEST(DayLink, IsALinkThatOpensTheMinistryPage)
{
    View v;
    v.render(frame(state("1000", "3. Stunde", 3)));
    auto* link = part<QWidget>(v.view, "link");
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(link);
    EXPECT_EQ(access->role(), QAccessible::Link);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Ferientermine Niedersachsen ↗"));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    const QUrl ministry(QStringLiteral("https://") + QString::fromUtf8(buildconfig::ministryHost) +
                        QStringLiteral("/startseite/service/ferientermine/"));
    EXPECT_EQ(v.view.address(), ministry);
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // Stops the test when nothing was opened, as opened[0] below would otherwise read past the end
    // of an empty vector.
    ASSERT_EQ(v.opened.size(), 1u);
    EXPECT_EQ(v.opened[0], ministry);

    // A click on the rows opens nothing.
    QTest::mouseClick(v.row(3), Qt::LeftButton, {}, v.row(3)->rect().center());
    EXPECT_EQ(v.opened.size(), 1u);
}

// ---- Repaints ----

TEST(DayRepaint, OnlyRowsThatChangeAreRepainted)
{
    View v;
    v.render(frame(state("1000", "3. Stunde", 3)));
    v.view.clearRepaints();

    // The time in the state changes but the running row does not, so a tick within a period must
    // cost no painting at all.
    v.render(frame(state("1001", "3. Stunde", 3)));
    EXPECT_EQ(v.view.repaints().count, 0);

    v.render(frame(state("1030", "4. Stunde", 4)));
    // Row 3 loses the mark and row 4 gains it. The regions are compared for equality, so even the
    // gap of 5 between the two rows must stay untouched.
    EXPECT_EQ(v.view.repaints().region, QRegion(v.row(3)->geometry()) + v.row(4)->geometry());

    v.view.clearRepaints();
    // The marked row stays the same, but another scheme changes the background too, so the whole
    // view is due.
    v.render(frame(state("1030", "4. Stunde", 4), berlinMarch10(10, 30), true));
    EXPECT_EQ(v.view.repaints().region, QRegion(v.view.rect()));
}

// ---- From the schedule ----

TEST(DaySchedule, MarksTheRunningPeriodOfAnInstant)
{
    const SchoolClock school;
    View v;
    // The elements of the list must share one tuple type, which is why the row is written as
    // std::optional<int>(3) and not as a plain 3.
    for (auto [hour, minute, marked] :
         {std::tuple{9, 55, std::optional<int>(3)}, std::tuple{9, 30, std::optional<int>(2)},
          std::tuple{7, 0, std::optional<int>()}, std::tuple{17, 0, std::optional<int>()}}) {
        const Instant now = berlinMarch10(hour, minute);
        v.render(RenderFrame{now, QStringLiteral("PTB-ZEIT"), school.evaluate(now), false, false});
        const QImage image = grab(v.view);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(count(image, v.row(i)->geometry(), theme::yellow()) > 0, marked == i)
                << hour << ":" << minute << " row " << i;
    }
}

// ---- The plan of the day ----

// A Berlin wall time in summer (CEST = UTC+2).
Instant berlinSummer(year_month_day day, int hour, int minute)
{
    // Takes off the two hours to UTC: 07:00 becomes 05:00 UTC. Hours 0 and 1 come out negative and
    // fall on the UTC day before, which is right. For a date in winter the result would be an hour
    // off.
    return sys_days{day} + hours(hour - 2) + minutes(minute);
}
constexpr year_month_day summerEve = 2026y / July / 1;  // the last day before the holidays

SchoolClock summerSchool()
{
    // The holidays start on 2 July, which makes 1 July the eve with its early end and 2 July a
    // free day.
    return SchoolClock({Holiday{"Sommerferien", "2026-07-02", "2026-08-12"}});
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor c)
{
    // Undoes the sRGB curve for one channel from 0 to 1: a straight line near black, a power above
    // it. The weights below add up to 1, so white has luminance 1 and black 0.
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// Symmetric: the ratio of the lighter colour to the darker, in either order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black. Black on white gives 1.05 / 0.05 = 21, the
    // largest ratio; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class CutRows : public testing::TestWithParam<bool> {};

// Teaching ends after the 3rd lesson (10:30): from the morning on, the rows
// from the 4th lesson on are dimmed, readably, and say that they are cut.
TEST_P(CutRows, OnTheSummerEveFromTheMorningOn)
{
    const bool dark = GetParam();
    const SchoolClock school = summerSchool();
    // Minutes after midnight: 10 * 60 + 30 = 630. The rows checked below follow from this end, so
    // another plan stops the test here.
    ASSERT_EQ(school.dayPlan(berlinSummer(summerEve, 7, 0)).end, 630);
    View v(school);
    // At 07:00 no period is running or over, so neither the ink of a mark nor the grey of past
    // rows mixes with the colours of the cut ones.
    const Instant now = berlinSummer(summerEve, 7, 0);
    v.render(RenderFrame{now, QStringLiteral("PTB-ZEIT"), school.evaluate(now), dark, false});
    const QImage image = grab(v.view);

    const QColor panel = panelColour(dark);
    const QColor tint = over(QColor(Qt::gray), 0.09, panel);
    // 4.5 is the least contrast WCAG asks for normal text at level AA. It is checked on the tint
    // as well, because breaks can be cut too.
    EXPECT_GE(contrast(theme::cutText(dark), panel), 4.5);
    EXPECT_GE(contrast(theme::cutText(dark), tint), 4.5);
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        // A period is cut when it starts at the end of teaching or later. Row 3 ends at 630 and
        // stays; row 4 starts at 630 and goes.
        const bool cut = i >= 4;  // 4. Stunde 10:30 – 11:15 and after
        EXPECT_EQ(v.view.cut(i), cut);
        EXPECT_EQ(v.rowName(i).endsWith(QStringLiteral(", entfällt")), cut);
        const QRect row = v.row(i)->geometry();
        // The background stays: breaks keep their tint.
        EXPECT_TRUE(
            near(image.pixelColor(row.left() + 4, row.center().y()), isBreak(i) ? tint : panel, 2));
        EXPECT_EQ(count(image, row, theme::text(dark), 6) > 0, !cut);
        // The edges of the usual text blend through grey; only a cut row is
        // drawn in it.
        if (cut) {
            EXPECT_GT(count(image, row, theme::cutText(dark), 6), 0);
        }
    }
    EXPECT_EQ(v.rowName(3), QStringLiteral("3. Stunde 09:45 – 10:30"));
    EXPECT_EQ(v.rowName(4), QStringLiteral("4. Stunde 10:30 – 11:15, entfällt"));
}

INSTANTIATE_TEST_SUITE_P(Scheme, CutRows, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

// ---- Periods that are over ----

struct OverCase {
    const char* name;
    Instant now;
    int over;  // the rows from the first on that are over
    bool dark;
    friend void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }
};

class OverRows : public testing::TestWithParam<OverCase> {};

// The periods that have ended today are greyed out, readably, and say so;
// the running one and those to come keep the usual text. The counts follow
// the bell schedule: 1. Stunde, 2. Stunde and 1. Pause end by 09:45.
TEST_P(OverRows, AreGreyedOutOnceTheyHaveEnded)
{
    // The instant goes both into the frame and through evaluate(), so the mark and the greyed rows
    // come from the same moment.
    const OverCase& c = GetParam();
    const SchoolClock school;
    View v(school);
    v.render(RenderFrame{c.now, QStringLiteral("PTB-ZEIT"), school.evaluate(c.now), c.dark, false});
    const QImage image = grab(v.view);
    const QColor panel = panelColour(c.dark);
    EXPECT_GE(contrast(theme::pastText(c.dark), panel), 4.5);
    EXPECT_GE(contrast(theme::pastText(c.dark), over(QColor(Qt::gray), 0.09, panel)), 4.5);
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        // Within the loop this name hides the helper over() that mixes colours, so the tinted
        // background is worked out above.
        const bool over = i < c.over;
        EXPECT_EQ(v.view.over(i), over);
        EXPECT_EQ(v.rowName(i).endsWith(QStringLiteral(", vorbei")), over);
        const QRect row = v.row(i)->geometry();
        const bool marked = count(image, row, theme::yellow()) > 0;
        // A running row is drawn in yellow on ink, not in the usual text colour, so this check
        // would fail on it without being wrong about the row.
        if (!marked) {
            EXPECT_EQ(count(image, row, theme::text(c.dark), 6) > 0, !over);
        }
        if (over) {
            EXPECT_GT(count(image, row, theme::pastText(c.dark), 6), 0);
            EXPECT_FALSE(marked);
        }
    }
}

// A period is over from the very minute it ends: at 10:30 the third lesson counts, which with two
// lessons and a break before it makes 4 rows, while the fourth lesson is already running. Adding
// days to an instant keeps the wall time here, as the clocks do not change in between.
INSTANTIATE_TEST_SUITE_P(
    Day, OverRows,
    testing::Values(OverCase{"before_the_first_lesson", berlinMarch10(7, 30), 0, false},
                    OverCase{"in_the_first_lesson", berlinMarch10(8, 0), 0, true},
                    OverCase{"in_the_third_lesson", berlinMarch10(10, 0), 3, false},
                    OverCase{"at_the_end_of_the_third", berlinMarch10(10, 30), 4, true},
                    OverCase{"after_the_last_lesson", berlinMarch10(17, 0), 14, false},
                    OverCase{"after_the_last_lesson_dark", berlinMarch10(17, 0), 14, true},
                    // Saturday 14 March: nothing is marked, nothing greyed.
                    OverCase{"a_saturday_afternoon", berlinMarch10(15, 0) + days(4), 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The day before shows the whole plan, the eve cuts, the first day of the
// holidays (a free day) shows the whole plan again; the running row is
// marked on a cut day as on any other.
TEST(DayPlanRows, FollowTheDayShown)
{
    const SchoolClock school = summerSchool();
    View v(school);
    const auto show = [&](year_month_day day, int hour, int minute) {
        const Instant now = berlinSummer(day, hour, minute);
        v.render(RenderFrame{now, QStringLiteral("PTB-ZEIT"), school.evaluate(now), false, false});
    };
    // Adds up booleans, so the result is the number of cut rows: 10 on the eve, the 14 rows less
    // the four that start before 10:30.
    const auto cutRows = [&] {
        int n = 0;
        for (int i = 0; i < 14; ++i) n += v.view.cut(i);
        return n;
    };
    show(2026y / June / 30, 9, 0);
    EXPECT_EQ(cutRows(), 0);
    show(summerEve, 10, 0);
    EXPECT_EQ(cutRows(), 10);
    const QImage image = grab(v.view);
    EXPECT_GT(count(image, v.row(3)->geometry(), theme::yellow()), 0);  // 3. Stunde runs
    show(2026y / July / 2, 9, 0);
    EXPECT_EQ(cutRows(), 0);
    EXPECT_EQ(part<QWidget>(v.view, "row14"), nullptr);
    EXPECT_EQ(v.rowName(13), QStringLiteral("10. Stunde 15:50 – 16:35"));
}

// A day plan of its own (a short Friday): its rows, its running row, its
// height; the plan is asked once per Berlin day, not on every tick.
TEST(DayPlanRows, ComeFromThePlanOfTheDayAndAreMadeOncePerDay)
{
    const SchoolClock school;
    View v(school);
    // Start and end are minutes after midnight: 475 is 07:55, 565 is 09:25. Both flags are set for
    // the break, which is then read out with the canteen mark.
    const std::vector<Slot> shortFriday = {
        {"1. Stunde", 475, 520, false, false},
        {"2. Stunde", 520, 565, false, false},
        {"Pause", 565, 585, true, true},
        {"3. Stunde", 585, 630, false, false},
    };
    int asked = 0;
    // The lambda holds the counter, the school and the periods by reference, so they must exist as
    // long as the view may ask for a plan. The weekday is taken from the date passed in, so other
    // days keep the regular plan.
    v.view.setDayPlanSource([&](Instant date) {
        ++asked;
        DayPlan plan = school.dayPlan(date);
        if (school.format(date, "EEEE") == "Freitag") {
            plan.planName = "Freitag";
            plan.periods = shortFriday;
            // Teaching ends before the break: the break starts at 565 and the 3rd lesson at 585,
            // so both are cut, and the rows at 0 and 1 remain.
            plan.end = 565;
        }
        return plan;
    });
    v.render(frame(state("1000", "3. Stunde", 3), berlinMarch10(10, 0)));
    const int tuesdayHeight = v.view.height();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(part<QWidget>(v.view, "row13"), nullptr);

    v.view.clearRepaints();
    const Instant friday = berlinMarch10(8, 50) + days(3);
    // Ten ticks from 08:50:00 to 08:51:57. They cross a full minute, so a plan asked for every
    // minute would be noticed as well as one asked for on each tick.
    for (int s = 0; s < 130; s += 13)
        v.render(frame(state("0850", "2. Stunde", 1), friday + seconds(s)));
    EXPECT_EQ(asked, 2);  // once for the new day, never on the ticks after
    // The longer plan had rows up to 13. Those beyond the new plan must be gone and not merely
    // left unused, or they would still be found by name.
    EXPECT_EQ(part<QWidget>(v.view, "row4"), nullptr);
    EXPECT_EQ(v.rowName(2), QStringLiteral("Pause · Mensazeit 09:25 – 09:45, entfällt"));
    EXPECT_EQ(v.rowName(1), QStringLiteral("2. Stunde 08:40 – 09:25"));
    EXPECT_TRUE(v.view.cut(3));
    EXPECT_LT(v.view.height(), tuesdayHeight);
    EXPECT_EQ(part(v.view, "calendar")->y(), v.row(3)->geometry().bottom() + 1 + 5 + 10);
    const QImage image = grab(v.view);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(count(image, v.row(i)->geometry(), theme::yellow()) > 0, i == 1) << i;
    // Takes the repainted region away from the view's area; nothing may remain. With other rows
    // and another height, any part left out could still show the old plan.
    EXPECT_TRUE((QRegion(v.view.rect()) - v.view.repaints().region).isEmpty());

    // Monday: the regular plan again, nothing cut.
    v.render(frame(state("0950", "3. Stunde", 3), berlinMarch10(9, 50) + days(6)));
    EXPECT_EQ(asked, 3);
    EXPECT_NE(part<QWidget>(v.view, "row13"), nullptr);
    EXPECT_FALSE(v.view.cut(3));
    EXPECT_EQ(v.view.height(), tuesdayHeight);
}

}  // namespace
