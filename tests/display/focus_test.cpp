// SPDX-License-Identifier: GPL-3.0-or-later
// The card and the day view's link are reached with Tab, opened with Return,
// Enter or Space, and show a frame while they have the focus.
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "clockcard.h"
#include "dayview.h"
#include "panelstest.h"

using namespace panelstest;

namespace {

enum class Target { Card, Link };

struct KeyCase {
    const char* name;
    Target target;
    Qt::Key key;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// Both panels in one window, in the order of the full layout, and a plain
// widget before them that has the focus first.
struct Window {
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        start = new QWidget(&window);
        start->setFocusPolicy(Qt::StrongFocus);
        card = new ClockCard(&window);
        day = new DayView(&window);
        for (QWidget* w : {start, static_cast<QWidget*>(card), static_cast<QWidget*>(day)})
            layout->addWidget(w);
        card->setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        day->setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        const RenderFrame f = frame(state("0941", "4. Stunde", 5));
        card->render(f);
        day->render(f);
        window.resize(700, 900);
        window.show();
        window.activateWindow();
        start->setFocus();
        QCoreApplication::processEvents();
    }
    QWidget* link() const { return part<QWidget>(*day, "link"); }
    // Tabs until `target` has the focus; gives up after a round.
    bool tabTo(QWidget* target)
    {
        for (int i = 0; i < 10 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }

    QWidget window;
    QWidget* start;
    ClockCard* card;
    DayView* day;
    std::vector<QUrl> opened;
};

class Keyboard : public testing::TestWithParam<KeyCase> {};

TEST_P(Keyboard, TabReachesAndTheKeyOpensTheAddress)
{
    const KeyCase& c = GetParam();
    Window w;
    QWidget* target = c.target == Target::Card ? static_cast<QWidget*>(w.card) : w.link();
    ASSERT_TRUE(w.tabTo(target));
    QTest::keyClick(target, c.key);
    QCoreApplication::processEvents();
    const QUrl expected = c.target == Target::Card ? w.card->address() : w.day->address();
    ASSERT_EQ(w.opened.size(), 1u);
    EXPECT_EQ(w.opened.front(), expected);
}

INSTANTIATE_TEST_SUITE_P(Panels, Keyboard,
                         testing::Values(KeyCase{"CardReturn", Target::Card, Qt::Key_Return},
                                         KeyCase{"CardEnter", Target::Card, Qt::Key_Enter},
                                         KeyCase{"CardSpace", Target::Card, Qt::Key_Space},
                                         KeyCase{"LinkReturn", Target::Link, Qt::Key_Return},
                                         KeyCase{"LinkEnter", Target::Link, Qt::Key_Enter},
                                         KeyCase{"LinkSpace", Target::Link, Qt::Key_Space}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame shows while the focus is there and goes with it; other keys open nothing.
TEST(Keyboard, FocusFrameShowsOnlyWithTheFocus)
{
    Window w;
    for (QWidget* target : {static_cast<QWidget*>(w.card), w.link()}) {
        const QImage before = grab(*target);
        ASSERT_TRUE(w.tabTo(target));
        const QImage focused = grab(*target);
        EXPECT_NE(focused, before) << target->objectName().toStdString();
        QTest::keyClick(target, Qt::Key_A);
        w.start->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(grab(*target), before) << target->objectName().toStdString();
    }
    EXPECT_TRUE(w.opened.empty());
}

// A click opens the page without leaving a focus frame behind.
TEST(Keyboard, ClickGivesNoFocus)
{
    Window w;
    QTest::mouseClick(w.card, Qt::LeftButton, {}, QPoint(w.card->width() / 2, 70));
    EXPECT_EQ(w.opened.size(), 1u);
    EXPECT_FALSE(w.card->hasFocus());
}

}  // namespace
