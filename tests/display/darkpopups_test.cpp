// SPDX-License-Identifier: GPL-3.0-or-later
// Popups, menus, dialogs and tooltips follow the effective scheme: they are
// windows of their own, which the main window's palette does not reach.
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QToolTip>

#include "theme.h"
#include "viewrig.h"

namespace {

QColor windowOf(const QWidget& widget)
{
    return widget.palette().color(QPalette::Window);
}

void choose(const ClockView& view, const QString& text)
{
    auto* picker = view.findChild<QComboBox*>(QStringLiteral("appearancePicker"));
    picker->setCurrentIndex(picker->findText(text));
    settle();
}

TEST(DarkPopups, PickerListMenusDialogsAndTooltipsFollowTheScheme)
{
    ViewRig rig;
    auto view = rig.makeView();
    view->resize(view->sizeHint());
    view->show();
    choose(*view, QStringLiteral("Dunkel"));
    ASSERT_TRUE(view->dark());
    const QColor dark = theme::pageBackground(true);
    const QColor light = theme::pageBackground(false);

    auto* picker = view->findChild<QComboBox*>(QStringLiteral("appearancePicker"));
    picker->showPopup();
    settle();
    QWidget* list = picker->view()->window();
    ASSERT_NE(list, view.get());
    EXPECT_EQ(windowOf(*list), dark);
    // The dark palette's text of lists and menus, a little lighter than the
    // page's so that it reads on the style's lighter menu background.
    EXPECT_EQ(list->palette().color(QPalette::Text), theme::palette(true).color(QPalette::Text));
    EXPECT_NE(list->palette().color(QPalette::Text), theme::palette(false).color(QPalette::Text));
    picker->hidePopup();

    // Made after the choice, as the menus of the menu bar and the alert are.
    QMenu menu;
    menu.addAction(QStringLiteral("Klingelwerk beenden"));
    menu.popup(QPoint(0, 0));
    settle();
    EXPECT_EQ(windowOf(menu), dark);
    menu.hide();
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Klingelwerk"), QStringLiteral("…"));
    alert.show();
    settle();
    EXPECT_EQ(windowOf(alert), dark);
    alert.hide();
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase),
              theme::palette(true).color(QPalette::ToolTipBase));

    // Back to light: the ones that exist change too.
    choose(*view, QStringLiteral("Hell"));
    EXPECT_EQ(windowOf(menu), light);
    EXPECT_EQ(windowOf(alert), light);
    picker->showPopup();
    settle();
    EXPECT_EQ(windowOf(*picker->view()->window()), light);
    picker->hidePopup();
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase),
              theme::palette(false).color(QPalette::ToolTipBase));
}

}  // namespace
