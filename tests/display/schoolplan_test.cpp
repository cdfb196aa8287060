// SPDX-License-Identifier: GPL-3.0-or-later
// The panels with a school's own plan: names, canteen mark, links and the
// day view's rows for long plans.
#include <gtest/gtest.h>

#include <QAccessible>

#include "clockcard.h"
#include "dayview.h"
#include "panelstest.h"
#include "schoolclock.h"
#include "theme.h"

using namespace panelstest;

namespace {

constexpr int viewWidth = 355;

// `count` periods of 40 minutes from 08:00, every third a break; the
// fifth a canteen break.
SchoolPlan longPlan(int count)
{
    // The clear() leaves only the periods built here, whatever a fresh plan brings, so the result
    // has exactly `count` of them.
    SchoolPlan plan;
    plan.state = "BY";
    plan.ministryHost = "www.km.bayern.de";
    plan.webUrl = "https://gymnasium.example/uhr";
    plan.periods.clear();
    for (int i = 0; i < count; ++i) {
        // Breaks fall on index 2, 4, 5, 8 and so on; index 4 is the only one with the canteen
        // flag.
        const bool pause = i % 3 == 2 || i == 4;
        // Times are minutes since midnight: index 4 runs from 480 + 160 = 640 to 680, that is
        // 10:40 to 11:20. With 18 periods the last one ends at 1200, or 20:00.
        plan.periods.push_back({(pause ? "Pause " : "Stunde ") + std::to_string(i + 1),
                                480 + 40 * i, 520 + 40 * i, pause, i == 4});
    }
    plan.eveEnds = {{"Sommerferien", 520}};
    return plan;
}

// Asks Qt's accessibility interface instead of the widget itself, so the tests check the name that
// a screen reader gets.
QString accessibleName(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

TEST(ConfiguredDayView, ListsEveryPeriodWithinTheShippedHeight)
{
    DayView shipped;
    // The view built without a plan sets the limit for every configured plan below, at the same
    // width.
    const int shippedHeight = shipped.heightForWidth(viewWidth);
    for (int count : {1, 8, 14, 15, 18}) {
        SCOPED_TRACE(count);
        DayView view(nullptr, longPlan(count));
        view.resize(viewWidth, view.heightForWidth(viewWidth));
        view.show();
        EXPECT_LE(view.heightForWidth(viewWidth), shippedHeight);
        // Starts at -1 so that a first row at y = 0 still passes the strict comparison.
        int lastBottom = -1;
        for (int i = 0; i < count; ++i) {
            auto* row = part<QWidget>(view, QStringLiteral("row%1").arg(i).toLatin1().constData());
            // Each row holds its text and lies below the one before.
            EXPECT_GE(row->height(), QFontMetrics(theme::uiFont(12, QFont::DemiBold)).height());
            EXPECT_GT(row->y(), lastBottom);
            EXPECT_LE(row->geometry().bottom(), view.height());
            lastBottom = row->geometry().bottom();
        }
        // Rows are numbered from 0, so a row named with `count` would be one too many.
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("row%1").arg(count)), nullptr);
    }
}

TEST(ConfiguredDayView, NamesCanteenStateAndMinistry)
{
    DayView view(nullptr, longPlan(8));
    auto* row = part<QWidget>(view, "row4");
    EXPECT_EQ(accessibleName(row), QStringLiteral("Pause 5 · Mensazeit 10:40 – 11:20"));
    EXPECT_EQ(accessibleName(part<QWidget>(view, "row2")), QStringLiteral("Pause 3 09:20 – 10:00"));
    EXPECT_EQ(accessibleName(part<QWidget>(view, "link")),
              QStringLiteral("Ferientermine Bayern ↗"));
    // The plan holds the bare host name; the scheme and the closing slash are the view's part.
    EXPECT_EQ(view.address(), QUrl(QStringLiteral("https://www.km.bayern.de/")));
}

TEST(ConfiguredCard, CanteenMarkAndAddressFromThePlan)
{
    ClockCard card(nullptr, longPlan(8));
    card.resize(640, 142);
    card.show();
    EXPECT_EQ(card.address(), QUrl(QStringLiteral("https://gymnasium.example/uhr")));
    // 10:45 lies in period 4 (10:40 to 11:20), and the frame names that index; the range shown
    // must come from the plan's period, as the state carries no end time.
    card.render(frame(state("1045", "Pause 5", 4)));
    EXPECT_FALSE(part<PanelPart>(card, "mensa")->isHidden());
    EXPECT_EQ(part(card, "range")->text(), QStringLiteral("10:40 – 11:20 Uhr"));
    // The shipped long break's place (index 5) is a lesson here.
    card.render(frame(state("1125", "Stunde 6", 5)));
    EXPECT_TRUE(part<PanelPart>(card, "mensa")->isHidden());
}

}  // namespace
