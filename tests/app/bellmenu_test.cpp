// SPDX-License-Identifier: GPL-3.0-or-later
// "Klingel abgleichen" and "Abgleich zurücksetzen" in the window's menu, on
// the real view, and the bell's line of "Über Klingelwerk".
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>

#include "aboutdialog.h"
#include "appfixtures.h"
#include "clockview.h"
#include "mainwindow.h"
#include "windowrig.h"

using namespace std::chrono;

namespace {

// A model that never ticks, at a Berlin time of Tuesday 2026-03-10 (CET),
// already updated to it.
// A clock time, in its own order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::unique_ptr<ClockModel> modelAt(int h, int m, int s, int bellOffset = 0)
{
    // The offset travels inside the school plan, the way a school's own setting would, so a test
    // sees it as the plan's value and not as an alignment.
    SchoolPlan plan;
    plan.bellOffset = bellOffset;
    std::unique_ptr<ClockModel> model = quietModelAt(SchoolClock({}, plan), berlinMarch10(h, m, s));
    model->update();
    return model;
}

// Looks only in the first menu of the bar, the program's own. The text is UTF-8 and has to be
// decoded before comparing, or names with umlauts would not match. An absent item records a
// failure and returns null, so a test that uses the result without its own check relies on the
// item being there.
QAction* item(const QWidget& window, const char* text)
{
    for (QAction* action : window.findChild<QMenuBar*>()->actions().front()->menu()->actions())
        if (action->text() == QString::fromUtf8(text)) return action;
    ADD_FAILURE() << text;
    return nullptr;
}

// Builds the model at the given time first and hands it to WindowRig, so the window opens on a
// clock that already stands there.
struct Rig : WindowRig {
    explicit Rig(int h, int m, int s, int bellOffset = 0) : WindowRig(modelAt(h, m, s, bellOffset))
    {
    }
};

TEST(BellMenu, AlignIsCtrlKAndWorksWithoutTheMenuBar)
{
    // 11:14:23 is 37 s before the lesson ends at 11:15:00. Aligning takes the bell as ringing now,
    // which makes it 37 s early: an offset of +37.
    Rig rig(11, 14, 23);
    QAction* align = item(*rig.window, "Klingel abgleichen");
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    // A shortcut in a hidden menu bar would not fire; the window has to hold the action itself.
    EXPECT_TRUE(rig.window->actions().contains(align));
    align->trigger();
    EXPECT_EQ(rig.view->bellOffset(), 37);
    EXPECT_TRUE(rig.view->bellAligned());
    EXPECT_EQ(rig.window->findChild<QMessageBox*>(QStringLiteral("bellMessage")), nullptr);

    QAction* reset = item(*rig.window, "Abgleich zurücksetzen");
    ASSERT_NE(reset, nullptr);
    reset->trigger();
    // The school plan of this rig has offset 0, so that is what remains once the alignment is
    // gone.
    EXPECT_FALSE(rig.view->bellAligned());
    EXPECT_EQ(rig.view->bellOffset(), 0);
}

TEST(BellMenu, WithoutABoundaryNearAMessageSaysSoAndNothingChanges)
{
    Rig rig(10, 0, 0);  // 15 minutes after a lesson began, 30 before it ends
    item(*rig.window, "Klingel abgleichen")->trigger();
    // The trigger has returned while the box is still open, so the box does not block; it is found
    // by its object name among the window's children.
    auto* box = rig.window->findChild<QMessageBox*>(QStringLiteral("bellMessage"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(),
              QStringLiteral("Keine Stunde beginnt oder endet in den nächsten oder letzten 10 "
                             "Minuten; der Abgleich bleibt, wie er ist."));
    EXPECT_FALSE(box->windowModality() == Qt::ApplicationModal);
    EXPECT_FALSE(rig.view->bellAligned());
    // Read from the settings file itself: a refused alignment must not leave a key behind that the
    // next start would load.
    EXPECT_FALSE(
        QSettings(rig.dir.filePath(QStringLiteral("Klingelwerk.conf")), QSettings::IniFormat)
            .contains(QStringLiteral("bellOffset")));
    box->close();
}

// One row: the offset in the school plan, whether the user aligns on top of it, and the line
// expected in the box, empty for none.
struct AboutBell {
    const char* name;
    int schoolOffset;
    bool align;  // at 11:15:20: 20 s after the lesson's end
    const char* line;
};

// GoogleTest finds this overload by its argument type and prints the row's name instead of its
// bytes.
void PrintTo(const AboutBell& c, std::ostream* os)
{
    *os << c.name;
}

class AboutBellLine : public ::testing::TestWithParam<AboutBell> {};

TEST_P(AboutBellLine, NamesTheOffsetAndWhereItComesFrom)
{
    const AboutBell& c = GetParam();
    Rig rig(11, 15, 20, c.schoolOffset);
    // Aligned before the box is opened, 20 s after the end at 11:15:00, so the offset becomes -20
    // ("20 s nach") and takes the place of the school file's 37.
    if (c.align) item(*rig.window, "Klingel abgleichen")->trigger();
    item(*rig.window, "Über Klingelwerk")->trigger();
    auto* box = rig.window->findChild<QMessageBox*>(QStringLiteral("about"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), aboutText(buildAboutFacts(), QString::fromUtf8(c.line)));
    // Every string contains the empty one, so a row without a line is compared with the text built
    // without that argument instead.
    if (*c.line)
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(c.line)));
    else
        EXPECT_EQ(box->text(), aboutText(buildAboutFacts()));
    box->close();
}

// The row's name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Menu, AboutBellLine,
                         ::testing::Values(AboutBell{"officialTimeNoLine", 0, false, ""},
                                           AboutBell{"fromTheSchoolFile", 37, false,
                                                     "Klingel geht 37 s vor (aus der Schuldatei)"},
                                           AboutBell{"aligned", 37, true,
                                                     "Klingel geht 20 s nach (abgeglichen)"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
