// SPDX-License-Identifier: GPL-3.0-or-later
// "Farben" and "Doppelpunkt blinkt" in the "Ansicht" menu, on the real view:
// the colours are the picker's setting, the colon's blinking is kept.
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include "appfixtures.h"
#include "clockview.h"
#include "mainwindow.h"
#include "windowrig.h"

namespace {

struct Rig : WindowRig {
    Rig() : WindowRig(quietModel(SchoolClock{})) {}
    QMenu* viewMenu() const { return window->findChild<QMenuBar*>()->actions().back()->menu(); }
    QAction* item(const QMenu* menu, const QString& text) const
    {
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    QMenu* colours() const
    {
        QAction* title = item(viewMenu(), QStringLiteral("Farben"));
        return title ? title->menu() : nullptr;
    }
    QComboBox* picker() const
    {
        return view->findChild<QComboBox*>(QStringLiteral("appearancePicker"));
    }
    // The item of "Farben" that is checked; empty when none or several are.
    QString checkedColour() const
    {
        QString checked;
        for (const QAction* action : colours()->actions())
            if (action->isChecked()) {
                if (!checked.isEmpty()) return {};
                checked = action->text();
            }
        return checked;
    }
};

struct ColourCase {
    const char* name;
    const char* item;  // chosen in the menu
    const char* tag;   // the appearance it stores
    bool dark;
    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

class ColourMenu : public testing::TestWithParam<ColourCase> {};

// The menu and the picker are one setting: a choice in the menu shows in the
// picker and is kept; a choice in the picker checks its item in the menu.
TEST_P(ColourMenu, IsThePickersSetting)
{
    const ColourCase& c = GetParam();
    Rig rig;
    QMenu* colours = rig.colours();
    ASSERT_NE(colours, nullptr);
    QStringList texts;
    for (const QAction* action : colours->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Automatisch", "Hell", "Dunkel"}));
    EXPECT_EQ(rig.checkedColour(), QStringLiteral("Automatisch"));

    rig.item(colours, QString::fromUtf8(c.item))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.view->appearance(), QString::fromLatin1(c.tag));
    EXPECT_EQ(rig.view->dark(), c.dark);
    EXPECT_EQ(rig.picker()->currentText(), QString::fromUtf8(c.item));
    EXPECT_EQ(rig.checkedColour(), QString::fromUtf8(c.item));

    rig.open();
    EXPECT_EQ(rig.checkedColour(), QString::fromUtf8(c.item));
    rig.picker()->setCurrentIndex(rig.picker()->findText(QStringLiteral("Automatisch")));
    EXPECT_EQ(rig.checkedColour(), QStringLiteral("Automatisch"));
    EXPECT_EQ(rig.view->appearance(), QStringLiteral("auto"));
}

INSTANTIATE_TEST_SUITE_P(View, ColourMenu,
                         testing::Values(ColourCase{"Light", "Hell", "light", false},
                                         ColourCase{"Dark", "Dunkel", "dark", true},
                                         ColourCase{"Automatic", "Automatisch", "auto", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// On by default; off holds the colon as reduce motion does, from the next
// render on and at the next start.
TEST(ColonMenu, BlinkingIsOnByDefaultAndOffHoldsTheColon)
{
    Rig rig;
    QAction* blink = rig.item(rig.viewMenu(), QStringLiteral("Doppelpunkt blinkt"));
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(blink->isCheckable());
    EXPECT_TRUE(blink->isChecked());
    EXPECT_TRUE(rig.view->colonBlinks());
    ASSERT_FALSE(rig.view->reduceMotion()) << "the rig's desktop must not ask for it";

    std::optional<bool> still;
    QObject::connect(rig.view, &ClockView::rendered, rig.view,
                     [&still](const RenderFrame& frame) { still = frame.reduceMotion; });
    rig.model->update();
    EXPECT_EQ(still, false);

    blink->trigger();
    EXPECT_FALSE(rig.view->colonBlinks());
    rig.model->update();
    EXPECT_EQ(still, true);

    rig.open();
    blink = rig.item(rig.viewMenu(), QStringLiteral("Doppelpunkt blinkt"));
    EXPECT_FALSE(rig.view->colonBlinks());
    EXPECT_FALSE(blink->isChecked());
    blink->trigger();
    EXPECT_TRUE(rig.view->colonBlinks());
}

}  // namespace
