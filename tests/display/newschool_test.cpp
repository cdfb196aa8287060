// SPDX-License-Identifier: GPL-3.0-or-later
// A new configuration in force while the view runs (a school file saved in
// the setup dialog or rolled out): the card, the day view, the footer and the
// bell's offset take it at once, and what the user set stays.
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include "dayview.h"
#include "paneltext.h"
#include "viewrig.h"

namespace {

// Tuesday 2026-03-10, 11:00 in Berlin: in the second block of this plan.
SchoolPlan blockPlan()
{
    SchoolPlan plan;
    plan.state = "BY";
    plan.periods = {{"Block 1", 480, 600}, {"Pause", 600, 630, true}, {"Block 2", 630, 750}};
    plan.eveEnds.clear();
    plan.mail = "it@schule.de";
    plan.footer = "";
    plan.bellOffset = 30;
    return plan;
}

TEST(NewSchool, TheRunningViewTakesThePlanAndKeepsTheUsersSettings)
{
    ViewRig rig;
    auto view = rig.makeView();
    child<QPushButton>(*view, "layoutButton")->click();
    settle();
    ASSERT_TRUE(view->full());
    ASSERT_NE(child<PanelText>(*view, "status")->text(), QStringLiteral("Block 2"));

    rig.model.setSchool(SchoolClock({}, blockPlan()));
    settle();
    EXPECT_TRUE(view->full());  // the layout stays
    EXPECT_EQ(view->bellOffset(), 30);
    EXPECT_EQ(child<PanelText>(*view, "status")->text(), QStringLiteral("Block 2"));
    EXPECT_EQ(child<PanelText>(*view, "range")->text(), QStringLiteral("10:30 – 12:30 Uhr"));
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("row2")), nullptr);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("row3")), nullptr);
    EXPECT_EQ(child<QWidget>(*view, "link")->accessibleName(),
              QStringLiteral("Ferientermine Bayern ↗"));
    EXPECT_EQ(child<QLabel>(*view, "credit")->text(),
              QStringLiteral("Klingelwerk – entwickelt für die Schule · it@schule.de"));
    EXPECT_TRUE(child<QLabel>(*view, "credit")->font().underline());
    EXPECT_TRUE(child<QLabel>(*view, "lineage")->isHidden());

    // Back to the shipped plan: no mail link, the footer line again.
    rig.model.setSchool(SchoolClock{});
    settle();
    EXPECT_EQ(view->bellOffset(), 0);
    EXPECT_EQ(child<QLabel>(*view, "credit")->text(),
              QStringLiteral("Klingelwerk – entwickelt für die Schule"));
    EXPECT_FALSE(child<QLabel>(*view, "credit")->font().underline());
    EXPECT_FALSE(child<QLabel>(*view, "lineage")->isHidden());
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("row13")), nullptr);
}

}  // namespace
