// SPDX-License-Identifier: GPL-3.0-or-later
// The view for the projector: sizes as shares of the screen, nothing cut or
// overlapping on the screens a school meets, the free day, the variants, the
// repaints of a tick and the bar a mouse move brings.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "panelstest.h"
#include "projectorview.h"
#include "schoolclock.h"
#include "theme.h"

namespace {

using namespace std::chrono;
using namespace panelstest;
using Variant = ProjectorView::Variant;

// The shipped plan without holidays: Tuesday 10 March 2026 is a school day.
const SchoolClock& school()
{
    static const SchoolClock clock{std::vector<Holiday>{}};
    return clock;
}

RenderFrame frameAt(Instant at, bool dark = false)
{
    return RenderFrame{at, QStringLiteral("PTB-ZEIT"), school().evaluate(at), dark, false};
}

// The ink of the digits of a text part, in logical pixels.
int digitInk(const PanelText& text)
{
    return QFontMetrics(text.font()).tightBoundingRect(text.text()).height();
}

struct Screen {
    const char* name;
    QSize size;
};
// 4:3, 16:10, 16:9 and 21:9, from the smallest projector to 4K.
const std::vector<Screen> screens{
    {"4:3 1024 × 768", {1024, 768}},    {"16:10 1280 × 800", {1280, 800}},
    {"16:9 1920 × 1080", {1920, 1080}}, {"21:9 2560 × 1080", {2560, 1080}},
    {"16:9 3840 × 2160", {3840, 2160}},
};

std::vector<PanelText*> shownTexts(const ProjectorView& view)
{
    std::vector<PanelText*> shown;
    for (PanelText* text : view.findChildren<PanelText*>(Qt::FindDirectChildrenOnly))
        if (!text->isHidden() && !text->text().isEmpty()) shown.push_back(text);
    return shown;
}

// At 11:00 the lesson has a quarter of an hour left; the sizes below are
// those of these digits.
void assertCountdownAt15(const ProjectorView& view)
{
    ASSERT_EQ(part(view, "countMinutes")->text(), QStringLiteral("15"));
    ASSERT_EQ(part(view, "countSeconds")->text(), QStringLiteral("00"));
}

// The countdown's digits a quarter of the height (a seventh beside the day's
// rows on a narrow screen), larger than the clock's; the clock a tenth; no
// text larger than the countdown's minutes.
void expectInkSizes(const ProjectorView& view, Variant variant, QSize size)
{
    const int h = size.height();
    const double aspect = double(size.width()) / h;
    const PanelText* minutes = part(view, "countMinutes");
    const bool wide = variant == Variant::Countdown || aspect >= 16.0 / 9 - 0.01;
    EXPECT_GE(digitInk(*part(view, "countSeconds")), wide ? h / 4.0 : h / 7.0);
    const int clock = digitInk(*part(view, "clockHours"));
    EXPECT_GE(clock, h / 10.0);
    EXPECT_GT(digitInk(*minutes), clock);
    for (PanelText* text : shownTexts(view))
        EXPECT_LE(text->font().pixelSize(), minutes->font().pixelSize())
            << text->objectName().toStdString();
}

// The day's rows only beside the countdown, each a fortieth and whole.
void expectDayRows(const ProjectorView& view, Variant variant, int h)
{
    auto* day = part<PanelPart>(view, "day");
    EXPECT_EQ(day->isHidden(), variant == Variant::Countdown);
    if (variant != Variant::CountdownDay) return;
    EXPECT_GE(day->property("pixelSize").toInt(), h / 40.0);
    EXPECT_TRUE(day->property("rowsWhole").toBool());
}

void expectTextsWhole(const ProjectorView& view)
{
    for (PanelText* text : shownTexts(view))
        EXPECT_EQ(text->lines(), QStringList{text->text()})
            << text->objectName().toStdString() << " is cut";
}

// The shown texts, the bar and the day's rows where they show.
std::vector<QWidget*> shownParts(const ProjectorView& view)
{
    std::vector<QWidget*> shown;
    for (PanelText* text : shownTexts(view)) shown.push_back(text);
    for (const char* name : {"bar", "day"})
        if (auto* p = part<PanelPart>(view, name); !p->isHidden()) shown.push_back(p);
    return shown;
}

void expectApart(QWidget* a, QWidget* b)
{
    const QRect boxA = static_cast<PanelPart*>(a)->box();
    const QRect boxB = static_cast<PanelPart*>(b)->box();
    EXPECT_FALSE(boxA.intersects(boxB))
        << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
}

// Each part on the screen, and no two of them on each other.
void expectOnScreenAndApart(const ProjectorView& view, const std::vector<QWidget*>& shown)
{
    for (QWidget* a : shown) {
        EXPECT_TRUE(view.rect().contains(a->geometry())) << a->objectName().toStdString();
        for (QWidget* b : shown)
            if (a < b) expectApart(a, b);
    }
}

// The countdown and its bar lie on the yellow; the bar spans it.
void expectOnTheYellow(const ProjectorView& view)
{
    for (PanelPart* on :
         {static_cast<PanelPart*>(part(view, "countMinutes")),
          static_cast<PanelPart*>(part(view, "countSeconds")), part<PanelPart>(view, "bar"),
          static_cast<PanelPart*>(part(view, "label"))})
        EXPECT_TRUE(view.countdownPanel().contains(on->geometry()))
            << on->objectName().toStdString();
    EXPECT_GE(part<PanelPart>(view, "bar")->width(), view.countdownPanel().width() * 9 / 10);
}

// On every screen and in both variants, during a lesson: the countdown's
// digits a quarter of the height (beside the day's rows where the width
// allows: 16:9 and wider), larger than the clock's; the clock a tenth; the
// rows a fortieth; every text whole, on the screen and apart from the others.
TEST(ProjectorView, FillsEveryScreenWithNothingCutOrOverlapping)
{
    for (const Screen& screen : screens) {
        for (const Variant variant : {Variant::Countdown, Variant::CountdownDay}) {
            for (const bool dark : {false, true}) {
                SCOPED_TRACE(testing::Message() << screen.name << ", "
                                                << ProjectorView::variantName(variant).toStdString()
                                                << (dark ? ", dark" : ", light"));
                ProjectorView view(school());
                view.resize(screen.size);
                view.setVariant(variant);
                view.render(frameAt(berlinMarch10(11, 0), dark));
                assertCountdownAt15(view);
                if (HasFatalFailure()) return;

                expectInkSizes(view, variant, screen.size);
                expectDayRows(view, variant, screen.size.height());
                expectTextsWhole(view);
                expectOnScreenAndApart(view, shownParts(view));
                expectOnTheYellow(view);
            }
        }
    }
}

// With no time left to count (the weekend, after teaching) the greeting, the
// headline and the next school day take the countdown's place.
TEST(ProjectorView, FreeStretchShowsGreetingStatusAndNextSchoolDay)
{
    struct Case {
        const char* name;
        Instant at;
    };
    const std::vector<Case> cases{
        {"Saturday", sys_days{2026y / March / 14} + hours(10)},
        {"Tuesday after teaching", berlinMarch10(17, 0)},
    };
    for (const Case& c : cases) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << screen.name);
            const ClockState state = school().evaluate(c.at);
            ASSERT_FALSE(state.remaining.has_value());
            ProjectorView view(school());
            view.resize(screen.size);
            view.render(frameAt(c.at));
            for (const char* name : {"countMinutes", "countSeconds", "label", "next", "status"})
                EXPECT_TRUE(part(view, name)->isHidden()) << name;
            EXPECT_TRUE(part<PanelPart>(view, "bar")->isHidden());
            const struct {
                const char* part;
                std::string text;
            } shown[] = {{"greeting", state.greeting},
                         {"freeStatus", state.status},
                         {"freeNext", state.next}};
            const QRect panel = view.countdownPanel();
            for (const auto& [name, text] : shown) {
                PanelText* p = part(view, name);
                EXPECT_FALSE(p->isHidden()) << name;
                EXPECT_EQ(p->lines().join(QLatin1Char(' ')), QString::fromStdString(text)) << name;
                EXPECT_TRUE(panel.contains(p->geometry())) << name;
            }
            EXPECT_GE(part(view, "greeting")->usedPixelSize(), screen.size.height() / 20);
        }
    }
}

// A tick that only turns the colon repaints the colon; a new second the
// seconds alone; a new minute of the countdown its minutes and seconds.
TEST(ProjectorView, TickRepaintsOnlyWhatChanged)
{
    ProjectorView view(school());
    view.resize(1920, 1080);
    view.show();
    view.render(frameAt(berlinMarch10(11, 0, 10)));
    const auto region = [&](const char* name) {
        return QRegion(part<QWidget>(view, name)->geometry());
    };
    struct Step {
        const char* name;
        Instant at;
        std::vector<const char*> repainted;
    };
    const std::vector<Step> steps{
        {"half a second later: the colon", berlinMarch10(11, 0, 10, 500), {"clockColon"}},
        {"the next second", berlinMarch10(11, 0, 11), {"clockColon", "countSeconds"}},
        {"a quarter second on: nothing", berlinMarch10(11, 0, 11, 250), {}},
        {"a minute of the countdown",
         berlinMarch10(11, 1, 1),
         {"clockMinutes", "countMinutes", "countSeconds"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        view.clearRepaints();
        view.render(frameAt(step.at));
        QRegion allowed;
        for (const char* name : step.repainted) allowed += region(name);
        EXPECT_TRUE((view.repaints().region - allowed).isEmpty());
        for (const char* name : step.repainted)
            EXPECT_FALSE((view.repaints().region & region(name)).isEmpty()) << name;
        // What was painted over is what a whole paint shows.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QRect seconds = part<QWidget>(view, "countSeconds")->geometry();
        EXPECT_EQ(onScreen(view).copy(seconds), grab(view).copy(seconds));
    }
    // From 11 to 12 only the second digit changes, and only its cell repaints.
    view.clearRepaints();
    view.render(frameAt(berlinMarch10(11, 1, 2)));
    const QRect seconds = part<QWidget>(view, "countSeconds")->geometry();
    const QRect repainted = (view.repaints().region & seconds).boundingRect();
    EXPECT_GT(repainted.left(), seconds.left() + seconds.width() / 3);
}

// Ctrl+T's switch: the day's rows beside the countdown, the running row
// marked, and back; the bar's button names the other variant.
TEST(ProjectorView, VariantsSwitchTheDayRows)
{
    ProjectorView view(school());
    view.resize(1920, 1080);
    QSignalSpy changed(&view, &ProjectorView::variantChanged);
    view.render(frameAt(berlinMarch10(11, 0)));
    auto* button = view.findChild<QPushButton*>(QStringLiteral("variantButton"));
    auto* day = part<PanelPart>(view, "day");
    const int wide = view.countdownPanel().width();
    EXPECT_EQ(button->text(), QStringLiteral("Countdown + Schultag"));

    view.toggleVariant();
    EXPECT_EQ(view.variant(), Variant::CountdownDay);
    EXPECT_FALSE(day->isHidden());
    EXPECT_EQ(day->property("marked").toInt(), 4);  // 4. Stunde, after 3 lessons and a break
    EXPECT_LT(view.countdownPanel().width(), wide);
    EXPECT_EQ(button->text(), QStringLiteral("Countdown"));
    view.render(frameAt(berlinMarch10(11, 20)));
    EXPECT_EQ(day->property("marked").toInt(), 5);

    button->click();
    EXPECT_EQ(view.variant(), Variant::Countdown);
    EXPECT_TRUE(day->isHidden());
    EXPECT_EQ(view.countdownPanel().width(), wide);
    EXPECT_EQ(changed.count(), 2);
}

// A mouse move shows the bar, which goes again after a while with the
// pointer; its buttons leave full screen, switch the variant, open the menu.
TEST(ProjectorView, MouseMoveShowsTheBarForAWhile)
{
    ProjectorView view(school());
    view.resize(1280, 800);
    QMenu menu;
    menu.addAction(QStringLiteral("Ansicht"));
    view.setMenu(&menu);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_FALSE(view.barShown());

    QTest::mouseMove(&view, QPoint(600, 400));
    ASSERT_TRUE(view.barShown());
    auto* timer = view.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), ProjectorView::barMs);
    QStringList texts;
    for (auto* button : view.findChildren<QPushButton*>()) texts << button->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Vollbild beenden"),
                                  QStringLiteral("Countdown + Schultag"), QStringLiteral("Menü")}));
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("menuButton"))->menu(), &menu);

    // A right click opens the same menu where the pointer is.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(300, 300),
                            view.mapToGlobal(QPoint(300, 300)));
    QCoreApplication::sendEvent(&view, &click);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    QSignalSpy leave(&view, &ProjectorView::leaveRequested);
    view.findChild<QPushButton*>(QStringLiteral("leaveFullScreen"))->click();
    EXPECT_EQ(leave.count(), 1);

    // The pointer away from the bar, the time up: bar and pointer go.
    QTest::mouseMove(&view, QPoint(600, 700));
    timer->setInterval(20);
    timer->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.barShown(); }, 2000));
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor);
}

}  // namespace
