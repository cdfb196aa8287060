// SPDX-License-Identifier: GPL-3.0-or-later
// Tab walks the view's controls in reading order, the card and, in the full
// layout, the ministry link among them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "clockcard.h"
#include "dayview.h"
#include "viewrig.h"

namespace {

// Each Tab goes to the widget that has the focus at that moment, so the caller sets the start; the
// start itself is not in the list.
QStringList tabChain(int steps)
{
    QStringList names;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        names << (focus ? focus->objectName() : QStringLiteral("-"));
    }
    return names;
}

TEST(TabChain, ReachesTheCardAndInTheFullLayoutTheLink)
{
    ViewRig rig;
    auto view = rig.makeView(rig.options());
    // The chain is compared by object name, so the card gets one here.
    view->findChild<ClockCard*>()->setObjectName(QStringLiteral("card"));
    view->resize(view->sizeHint());
    view->show();
    view->activateWindow();
    auto* pin = view->findChild<QWidget*>(QStringLiteral("pinToggle"));
    pin->setFocus();
    settle();
    // Without the focus on the pin the chains below would start elsewhere.
    ASSERT_TRUE(pin->hasFocus());
    // The fourth step wraps round to the start.
    EXPECT_EQ(tabChain(4), QStringList({"layoutButton", "appearancePicker", "card", "pinToggle"}));

    view->findChild<QPushButton*>(QStringLiteral("layoutButton"))->click();
    view->resize(view->sizeHint());
    settle();
    pin->setFocus();
    // Here the link takes the fourth place, before the wrap.
    EXPECT_EQ(tabChain(4), QStringList({"layoutButton", "appearancePicker", "card", "link"}));
}

}  // namespace
