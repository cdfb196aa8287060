// SPDX-License-Identifier: GPL-3.0-or-later
// One scale factor for the whole view: the content grows by it, and every
// part stays inside the window.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "clockcard.h"
#include "countdownpanel.h"
#include "dayview.h"
#include "paneltext.h"
#include "viewrig.h"

namespace {

// A long holiday name (the longest a calendar may give) covering the rig's
// day: it reaches the card's status, the countdown's greeting and the notices.
std::vector<Holiday> longHoliday()
{
    std::string name = "Übungsferien";
    while (name.size() < 200) name += " der Arbeitsgemeinschaft Ökologie";
    return {Holiday{name.substr(0, 200), "2026-03-09", "2026-03-13"}};
}

struct ScaleCase {
    const char* name;
    bool full;
    qreal factor;
    QSize content;  // worked out: 680 × 362 or 1080 × 880 times the factor, rounded
    std::vector<Holiday> holidays = {};
    friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
};

class Scaled : public testing::TestWithParam<ScaleCase> {};

TEST_P(Scaled, ContentGrowsAndEveryPartStaysInside)
{
    const ScaleCase& c = GetParam();
    ViewRig rig(c.holidays);
    auto view = rig.makeView();
    if (c.full) view->findChild<QPushButton*>(QStringLiteral("layoutButton"))->click();
    view->setScale(c.factor);
    settle();
    EXPECT_EQ(view->scale(), c.factor);
    EXPECT_EQ(ClockView::contentSize(c.full) * c.factor, c.content);
    EXPECT_EQ(view->sizeHint(), c.content);
    view->resize(view->sizeHint());
    view->show();
    settle();

    int checked = 0;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(view.get()) || widget->isWindow()) continue;
        const QRect area(widget->mapTo(view.get(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(view->rect().contains(area))
            << widget->objectName().toStdString() << " (" << widget->metaObject()->className()
            << ") at " << area.x() << "," << area.y() << " " << area.width() << "x"
            << area.height();
        ++checked;
    }
    EXPECT_GT(checked, 10);

    // The panels take the factor, and the fixed lengths grow with it.
    EXPECT_EQ(view->findChild<ClockCard*>()->scale(), c.factor);
    EXPECT_EQ(view->findChild<CountdownPanel*>()->scale(), c.factor);
    EXPECT_EQ(view->findChild<DayView*>()->scale(), c.factor);
    EXPECT_EQ(view->findChild<ClockCard*>()->height(), int(std::ceil(142 * c.factor - 1e-6)));
    if (c.full) {
        EXPECT_EQ(view->findChild<DayView*>()->width(), int(std::lround(355 * c.factor)));
    }
}

// The controls of the header grow with their fonts and the style's lengths.
TEST_P(Scaled, HeaderControlsGrow)
{
    const ScaleCase& c = GetParam();
    ViewRig rig;
    auto atOne = rig.makeView();
    auto view = rig.makeView();
    view->setScale(c.factor);
    for (ClockView* v : {atOne.get(), view.get()}) {
        v->resize(v->sizeHint());
        v->show();
    }
    settle();
    for (const char* name : {"pinToggle", "layoutButton", "appearancePicker"}) {
        const QSize before = atOne->findChild<QWidget*>(QString::fromLatin1(name))->size();
        const QSize after = view->findChild<QWidget*>(QString::fromLatin1(name))->size();
        // Within a tenth of the exact growth: fonts keep whole pixels or points.
        EXPECT_NEAR(after.height(), before.height() * c.factor, before.height() * c.factor * 0.1)
            << name;
        EXPECT_NEAR(after.width(), before.width() * c.factor, before.width() * c.factor * 0.1)
            << name;
    }
    // The picker's drop-down arrow has its box at the factor too (styles size
    // it in fixed pixels).
    const auto arrowBox = [](ClockView* v) {
        auto* combo = v->findChild<QComboBox*>(QStringLiteral("appearancePicker"));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.subControls = QStyle::SC_All;
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxArrow, combo);
    };
    EXPECT_NEAR(arrowBox(view.get()).width(), arrowBox(atOne.get()).width() * c.factor,
                arrowBox(atOne.get()).width() * c.factor * 0.1);
    // The picker's list shows its items in the picker's font.
    auto* picker = view->findChild<QComboBox*>(QStringLiteral("appearancePicker"));
    picker->showPopup();
    settle();
    EXPECT_EQ(QFontInfo(picker->view()->font()).pixelSize(), QFontInfo(picker->font()).pixelSize());
    picker->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(
    ClockView, Scaled,
    testing::Values(ScaleCase{"CompactAt1", false, 1, {680, 362}},
                    ScaleCase{"CompactAt1_5", false, 1.5, {1020, 543}},
                    ScaleCase{"CompactAt2_8", false, 2.8, {1904, 1014}},
                    ScaleCase{"FullAt1", true, 1, {1080, 880}},
                    ScaleCase{"FullAt1_5", true, 1.5, {1620, 1320}},
                    ScaleCase{"FullAt2_8", true, 2.8, {3024, 2464}},
                    ScaleCase{"LongHolidayCompactAt1", false, 1, {680, 362}, longHoliday()},
                    ScaleCase{"LongHolidayCompactAt2_8", false, 2.8, {1904, 1014}, longHoliday()},
                    ScaleCase{"LongHolidayFullAt1", true, 1, {1080, 880}, longHoliday()},
                    ScaleCase{"LongHolidayFullAt1_5", true, 1.5, {1620, 1320}, longHoliday()}),
    [](const auto& info) { return std::string(info.param.name); });

// A school's own plan may name a period at length: "Danach: …" then wraps.
// The compact window's height is fixed, so there it keeps to one line, cut
// with an ellipsis; the full layout has room for two.
struct NextCase {
    const char* name;
    bool full;
    qreal factor;
    int lines;  // of "Danach: …"
    friend void PrintTo(const NextCase& c, std::ostream* os) { *os << c.name; }
};

class LongNext : public testing::TestWithParam<NextCase> {};

TEST_P(LongNext, StaysInsideTheWindow)
{
    const NextCase& c = GetParam();
    ViewRig rig;
    auto view = rig.makeView();
    if (c.full) view->findChild<QPushButton*>(QStringLiteral("layoutButton"))->click();
    view->setScale(c.factor);
    settle();
    view->resize(view->sizeHint());
    view->show();
    settle();

    const Instant now = rig.model.now();
    ClockState state = rig.model.school().evaluate(now);
    ASSERT_TRUE(state.remaining.has_value());  // a lesson: the counting form, the taller one
    state.next =
        "Danach: Arbeitsgemeinschaft Naturwissenschaften und Technik im Schülerlabor "
        "des Städtischen Gymnasiums mit den Partnerschulen aus Frankreich, Polen und "
        "Tschechien, gemeinsam mit der Fachschaft Ökologie und dem Förderverein · 11:45 Uhr";
    auto* countdown = view->findChild<CountdownPanel*>();
    countdown->render({now, QStringLiteral("GERÄTEZEIT"), state});
    settle();

    auto* next = countdown->findChild<PanelText*>(QStringLiteral("next"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->lineCount(), c.lines);
    EXPECT_TRUE(next->lines().last().endsWith(QChar(0x2026)));
    const QRect panel(countdown->mapTo(view.get(), QPoint(0, 0)), countdown->size());
    EXPECT_TRUE(view->rect().contains(panel)) << "panel at " << panel.y() << ", " << panel.height()
                                              << " high, in a view " << view->height() << " high";
    const QRect text(next->mapTo(countdown, QPoint(0, 0)), next->size());
    EXPECT_TRUE(countdown->rect().contains(text));
}

INSTANTIATE_TEST_SUITE_P(ClockView, LongNext,
                         testing::Values(NextCase{"CompactAt1", false, 1, 1},
                                         NextCase{"CompactAt2_8", false, 2.8, 1},
                                         NextCase{"FullAt1", true, 1, 2},
                                         NextCase{"FullAt1_5", true, 1.5, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockView, ScaleIsClampedAndBackToOneRestoresTheLayout)
{
    ViewRig rig;
    auto view = rig.makeView();
    view->resize(view->sizeHint());
    view->show();
    settle();
    auto* card = view->findChild<ClockCard*>();
    const QRect before = card->geometry();
    view->setScale(2);
    view->resize(view->sizeHint());
    settle();
    EXPECT_EQ(card->geometry().height(), 2 * before.height());
    view->setScale(1);
    view->resize(view->sizeHint());
    settle();
    EXPECT_EQ(card->geometry(), before);

    view->setScale(0.01);
    EXPECT_EQ(view->scale(), 0.5);
    view->setScale(100);
    EXPECT_EQ(view->scale(), 8);
}

}  // namespace
