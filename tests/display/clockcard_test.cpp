// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>

#include <klingelwerk/buildconfig.h>

#include "calendarfile.h"
#include "clockcard.h"
#include "panelstest.h"
#include "theme.h"

using namespace panelstest;

namespace {

// Feeds a ClockCard hand-built frames and checks the result from outside: pixels in a grabbed
// image, text and geometry of its named parts, its accessible interface, its cursor, the addresses
// it opens and the regions it repaints. The usual path is to build a Card, render a frame, then
// look up a part by name or a rectangle by index. The repaint tests keep one card and render
// several frames in a row, so each expectation there depends on the frame before it. The last test
// takes its state from a real schedule instead of a hand-built one.
constexpr int cardWidth = 648;  // the compact layout's column

// A shown card at its compact size whose opener writes addresses to a list, so a click in a test
// starts no browser. The opener keeps a pointer to this object, so a Card must stay where it was
// built.
struct Card {
    Card()
    {
        card.resize(cardWidth, 142);
        card.setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        card.show();
    }
    ClockCard card;
    std::vector<QUrl> opened;
};

bool colonVisible(const QImage& image, const QRect& colon)
{
    // One yellow pixel is enough. The search stays inside the colon's rectangle because the
    // canteen notice is drawn in the same yellow.
    return count(image, colon, theme::yellow()) > 0;
}

// ---- The colon ----

struct ColonCase {
    const char* name;
    int millis;  // after 09:41:00
    bool reduceMotion;
    bool visible;
    friend void PrintTo(const ColonCase& c, std::ostream* os) { *os << c.name; }
};

class Colon : public testing::TestWithParam<ColonCase> {};

// Renders 09:41:00 plus the case's milliseconds and looks for the colon, then compares the tiles
// with those of a second card that is known to show it.
TEST_P(Colon, BlinksInTheSecondHalfOfEachSecondUnlessMotionIsReduced)
{
    const ColonCase& c = GetParam();
    Card a;
    a.card.render(frame(state("0941", "1. Pause", 2), berlinMarch10(9, 41, 0, c.millis), false,
                        c.reduceMotion));
    const QImage image = grab(a.card);
    EXPECT_EQ(colonVisible(image, a.card.colonRect()), c.visible);

    // The tiles look and sit the same whether the colon shows or not.
    Card b;
    b.card.render(frame(state("0941", "1. Pause", 2), berlinMarch10(9, 41, 0, 200)));
    const QImage reference = grab(b.card);
    // Without this check the tile comparison could pass with the colon missing from both pictures,
    // and would then prove nothing.
    ASSERT_TRUE(colonVisible(reference, b.card.colonRect()));
    for (int p = 0; p < 4; ++p) {
        // Stops at the first tile that moved, because comparing pixels cut from different places
        // would only add misleading failures.
        ASSERT_EQ(a.card.tileRect(p), b.card.tileRect(p)) << "tile " << p;
        EXPECT_EQ(image.copy(a.card.tileRect(p)), reference.copy(b.card.tileRect(p)))
            << "tile " << p;
    }
}

// 0 and 500 are the edges: the colon is on from the full second and already off at exactly 500 ms.
// With reduced motion the 700 ms case shows it too.
INSTANTIATE_TEST_SUITE_P(Card, Colon,
                         testing::Values(ColonCase{"at_x2", 200, false, true},
                                         ColonCase{"at_x7", 700, false, false},
                                         ColonCase{"at_x2_reduced", 200, true, true},
                                         ColonCase{"at_x7_reduced", 700, true, true},
                                         ColonCase{"at_x0", 0, false, true},
                                         ColonCase{"at_x5", 500, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Tiles ----

TEST(CardTiles, FourTilesShowTheirOwnDigitsAroundTheColon)
{
    // Four equal digits must give four equal pictures, and the four different digits of 0941 must
    // give four different ones. Together they show that each tile draws its own digit and that
    // nothing else varies from tile to tile.
    Card same;
    same.card.render(frame(state("1111", "Feierabend")));
    const QImage ones = grab(same.card);
    Card mixed;
    mixed.card.render(frame(state("0941", "1. Pause", 2)));
    const QImage digits = grab(mixed.card);

    // Starts at 1 because tile 0 is the reference. The inner loop takes each pair once: 1-0, 2-0,
    // 2-1, 3-0, 3-1 and 3-2.
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(ones.copy(same.card.tileRect(p)), ones.copy(same.card.tileRect(0))) << p;
        for (int q = 0; q < p; ++q)
            EXPECT_NE(digits.copy(mixed.card.tileRect(p)), digits.copy(mixed.card.tileRect(q)))
                << p << q;
    }
    // tile, tile, colon, tile, tile: 47 × 88 each, 5 apart.
    const QRect colon = mixed.card.colonRect();
    EXPECT_EQ(mixed.card.tileRect(0).size(), QSize(47, 88));
    // QRect::right() is the last column inside the rectangle, hence the extra 1. Tile 0 covers
    // columns 18 to 64, so tile 1 starts at 70 and 70 - 64 - 1 = 5.
    EXPECT_EQ(mixed.card.tileRect(1).left() - mixed.card.tileRect(0).right() - 1, 5);
    EXPECT_EQ(colon.left() - mixed.card.tileRect(1).right() - 1, 5);
    EXPECT_EQ(mixed.card.tileRect(2).left() - colon.right() - 1, 5);
    EXPECT_EQ(mixed.card.tileRect(0).left(), 18);
    // The tiles are centred in the height between the two 18 px margins: 142 - 36 = 106, so the
    // top is 18 + 9 = 27.
    EXPECT_EQ(mixed.card.tileRect(0).top(), 18 + (106 - 88) / 2);
    // Tile grey behind the digit, and the split line across the middle.
    const QRect tile = mixed.card.tileRect(0);
    EXPECT_TRUE(near(digits.pixelColor(tile.left() + 3, tile.top() + 10),
                     QColor::fromRgbF(0.18, 0.18, 0.18)));
    // Row 43 is the upper of the two middle rows of an 88 px tile, whose rows run from 0 to 87.
    // The sample stays 3 px from the left edge to miss the digit.
    const QColor split = digits.pixelColor(tile.left() + 3, tile.top() + 43);
    EXPECT_TRUE(near(split, over(Qt::black, 0.6, QColor::fromRgbF(0.18, 0.18, 0.18))));
}

// ---- The information column ----

struct ColumnCase {
    const char* name;
    // Position in the day's list of periods, counted from 0 with the breaks included: 2 is the 1.
    // Pause, 3 the 3. Stunde and 13 the 10. Stunde. Without a value no period is running.
    std::optional<int> index;
    const char* status;
    const char* range;  // nullptr: no range line
    bool canteen;
    friend void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }
};

class Column : public testing::TestWithParam<ColumnCase> {};

TEST_P(Column, ShowsRangeAndCanteenNoticeByRunningPeriod)
{
    const ColumnCase& c = GetParam();
    Card a;
    // The digits stay at 11:20 in every case, even for the break from 09:25 to 09:45, so the range
    // and the notice can only follow the index and not the displayed time.
    a.card.render(frame(state("1120", c.status, c.index)));
    EXPECT_EQ(part(a.card, "source")->text(), QStringLiteral("PTB-ZEIT"));
    EXPECT_EQ(part(a.card, "current")->text(), QStringLiteral("aktuell:"));
    EXPECT_EQ(part(a.card, "status")->text(), QString::fromUtf8(c.status));

    PanelText* range = part(a.card, "range");
    // isHidden() reports whether the part itself was hidden, so the answer does not depend on the
    // state of the window around it.
    EXPECT_EQ(range->isHidden(), c.range == nullptr);
    if (c.range) {
        EXPECT_EQ(range->text(), QString::fromUtf8(c.range));
    }
    auto* mensa = part<PanelPart>(a.card, "mensa");
    EXPECT_EQ(mensa->isHidden(), !c.canteen);

    // The canteen notice is yellow; nothing else below the status is.
    const QImage image = grab(a.card);
    const QRect status = part(a.card, "status")->geometry();
    // Everything under the status down to the card's lower edge. If the status ended at row 60,
    // this would start at 61 and be 142 - 60 - 1 = 81 rows high, ending at row 141.
    const QRect below(status.left(), status.bottom() + 1, status.width(),
                      142 - status.bottom() - 1);
    EXPECT_EQ(count(image, below, theme::yellow()) > 0, c.canteen);
}

INSTANTIATE_TEST_SUITE_P(
    Card, Column,
    testing::Values(ColumnCase{"before_teaching", std::nullopt, "Guten Morgen", nullptr, false},
                    ColumnCase{"long_break", 5, "2. Pause", "11:15 – 11:45 Uhr", true},
                    ColumnCase{"first_break", 2, "1. Pause", "09:25 – 09:45 Uhr", false},
                    ColumnCase{"last_lesson", 13, "10. Stunde", "15:50 – 16:35 Uhr", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardColumn, SourceSitsInTheTopRightCorner)
{
    Card a;
    a.card.render(frame(state("0941", "1. Pause", 2)));
    PanelText* source = part(a.card, "source");
    EXPECT_EQ(source->geometry().top(), 18);
    // The last column inside the 18 px margin: 648 - 18 - 1 = 629.
    EXPECT_EQ(source->geometry().right(), cardWidth - 18 - 1);
    EXPECT_EQ(source->alignment(), Qt::AlignRight);
}

// ---- The status line ----

struct StatusCase {
    const char* name;
    double widths;  // single-line width at 24 px, in widths of the column
    int lines;
    bool shrunk;
    bool elided;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class Status : public testing::TestWithParam<StatusCase> {};

// Builds a text of a wanted width out of whole words, measured in the real font, so the cases hold
// whatever font the machine provides.
TEST_P(Status, WrapsThenShrinksThenIsCutOff)
{
    const StatusCase& c = GetParam();
    Card a;
    // This first render only lays the card out, so that the width of the status column can be read
    // before the real text is built.
    a.card.render(frame(state("0941", "x")));
    PanelText* status = part(a.card, "status");
    const int column = status->width();
    const QFontMetrics full(theme::uiFont(24, QFont::Bold));
    QString text = QStringLiteral("Ferien");
    // Adds words while the longer text still fits the target, so the result lies less than one
    // word below it. For a 300 px column and 2.3 widths that is at most 690 px.
    while (full.horizontalAdvance(text + QStringLiteral(" Ferien")) <= c.widths * column)
        text += QStringLiteral(" Ferien");

    a.card.render(frame(state("0941", text.toStdString())));
    EXPECT_EQ(status->lineCount(), c.lines);
    EXPECT_EQ(status->usedPixelSize() < 24, c.shrunk);
    EXPECT_GE(status->usedPixelSize(), 17);  // never below 0.7 of 24 px
    EXPECT_EQ(status->lines().last().endsWith(QChar(0x2026)), c.elided);
    // The status must end above the lower margin even in the cases that wrap, shrink or are cut
    // off; the next check makes sure the card did not grow to make room.
    EXPECT_LE(status->geometry().bottom(), 142 - 18);
    EXPECT_EQ(a.card.height(), 142);
}

INSTANTIATE_TEST_SUITE_P(Card, Status,
                         testing::Values(StatusCase{"one_line", 0.8, 1, false, false},
                                         StatusCase{"two_lines", 1.5, 2, false, false},
                                         StatusCase{"shrinks", 2.3, 2, true, false},
                                         StatusCase{"cut_off", 4.0, 2, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Accessibility, cursor, click ----

TEST(CardAccess, IsOneButtonWithASingleTimeElement)
{
    Card a;
    a.card.render(frame(state("0941", "1. Pause", 2), berlinMarch10(9, 41, 0, 200)));
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&a.card);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Web-Version / Downloads öffnen"));
    EXPECT_EQ(a.card.toolTip(), QStringLiteral("Web-Version / Downloads öffnen"));

    QAccessibleInterface* time =
        QAccessible::queryAccessibleInterface(part<QWidget>(a.card, "time"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(QAccessible::Name), QStringLiteral("Uhrzeit 09:41"));
    // The digits are not offered one by one: a screen reader gets the time as one element, which
    // is also the card's first child.
    EXPECT_EQ(time->childCount(), 0);
    EXPECT_EQ(card->indexOfChild(time), 0);

    // The interface fetched before this render is used again, so the name has to follow the card's
    // current time and not stay as it was at the first query.
    a.card.render(frame(state("1005", "3. Stunde", 3)));
    EXPECT_EQ(time->text(QAccessible::Name), QStringLiteral("Uhrzeit 10:05"));
}

TEST(CardAccess, PressActionOpensTheAddress)
{
    Card a;
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(&a.card)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Gives a press that is delivered through the event loop the chance to arrive before the list
    // is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(a.opened.size(), 1u);
    EXPECT_EQ(a.opened[0], a.card.address());
}

TEST(CardPointer, PointingHandWhileOverTheCardArrowOtherwise)
{
    Card a;
    const QPointF inside(200, 70);
    EXPECT_EQ(a.card.cursor().shape(), Qt::ArrowCursor);

    // The events are built by hand and sent straight to the card, so the place of the real pointer
    // has no influence on the result.
    QEnterEvent enter(inside, a.card.mapTo(a.card.window(), inside), a.card.mapToGlobal(inside));
    QApplication::sendEvent(&a.card, &enter);
    EXPECT_EQ(a.card.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&a.card, &leave);
    EXPECT_EQ(a.card.cursor().shape(), Qt::ArrowCursor);

    // A move alone must also bring the hand, here without an enter event before it, as the leave
    // has just reset the cursor.
    QMouseEvent move(QEvent::MouseMove, inside, a.card.mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, {});
    QApplication::sendEvent(&a.card, &move);
    EXPECT_EQ(a.card.cursor().shape(), Qt::PointingHandCursor);
    // Hiding has to reset the cursor by itself, since the test sends no leave event here.
    // Otherwise the card would still have the hand when shown again.
    a.card.hide();
    EXPECT_EQ(a.card.cursor().shape(), Qt::ArrowCursor);
}

struct ClickCase {
    const char* name;
    // A function rather than a fixed point, because the tiles and parts have their places only
    // once the card is laid out.
    std::function<QPoint(const ClockCard&)> at;
    bool opens;
    friend void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
};

class Click : public testing::TestWithParam<ClickCase> {};

TEST_P(Click, AnywhereOnTheRoundedCardOpensTheAddress)
{
    const ClickCase& c = GetParam();
    Card a;
    a.card.render(frame(state("0941", "1. Pause", 2)));
    QTest::mouseClick(&a.card, Qt::LeftButton, {}, c.at(a.card));
    // The exact count also catches a click that opens the address twice.
    ASSERT_EQ(a.opened.size(), c.opens ? 1u : 0u);
    if (c.opens) {
        EXPECT_EQ(a.opened[0], a.card.address());
    }
}

// The last point lies inside the widget's rectangle but outside the rounded corner, so the card
// does receive the click and has to turn it down itself.
INSTANTIATE_TEST_SUITE_P(
    Card, Click,
    testing::Values(
        ClickCase{"on_a_tile", [](const ClockCard& c) { return c.tileRect(1).center(); }, true},
        ClickCase{"on_the_colon", [](const ClockCard& c) { return c.colonRect().center(); }, true},
        ClickCase{"between_tiles_and_column",
                  [](const ClockCard& c) { return QPoint(c.tileRect(3).right() + 11, 70); }, true},
        ClickCase{"on_the_status",
                  [](const ClockCard& c) { return part(c, "status")->geometry().center(); }, true},
        ClickCase{"in_the_margin", [](const ClockCard&) { return QPoint(8, 70); }, true},
        ClickCase{"outside_the_rounded_corner", [](const ClockCard&) { return QPoint(1, 1); },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardAddress, IsTheBuildsHttpsPageOrElseTheInstalledInfoPage)
{
    const QUrl web(QString::fromUtf8(buildconfig::webUrl));
    // Only an https address from the build is used. With any other scheme, or none, the card
    // points to info.html in the data folder.
    const QUrl expected =
        web.scheme() == QLatin1String("https")
            ? web
            : QUrl::fromLocalFile(QString::fromStdString((dataDir() / "info.html").string()));
    // A new card that was never rendered must already know its address.
    EXPECT_EQ(ClockCard().address(), expected);
    EXPECT_TRUE(expected.scheme() == QLatin1String("https") || expected.isLocalFile());
}

// ---- Repaints ----

TEST(CardRepaint, OnlyWhatChangedIsRepainted)
{
    Card a;
    const ClockState s = state("0941", "1. Pause", 2);
    a.card.render(frame(s, berlinMarch10(9, 41, 0, 200)));
    // The first render changes everything, so its record is dropped and what follows counts only
    // the differences between frames.
    a.card.clearRepaints();

    a.card.render(frame(s, berlinMarch10(9, 41, 0, 450)));  // same picture
    EXPECT_EQ(a.card.repaints().count, 0);

    a.card.render(frame(s, berlinMarch10(9, 41, 0, 700)));  // colon goes
    EXPECT_EQ(a.card.repaints().count, 1);
    // Only the rectangle of the colon's ink may be repainted, and in a single request.
    EXPECT_EQ(a.card.repaints().region, QRegion(a.card.colonInkRect()));

    a.card.clearRepaints();
    // Both frames are at 700 ms with the same status and range, so going from 0941 to 0942 leaves
    // only the last digit to change.
    a.card.render(frame(state("0942", "1. Pause", 2), berlinMarch10(9, 42, 0, 700)));  // last digit
    EXPECT_EQ(a.card.repaints().region, QRegion(a.card.tileRect(3)));

    a.card.clearRepaints();
    a.card.render(frame(state("0942", "1. Pause", 2), berlinMarch10(9, 42, 0, 700), false, true));
    EXPECT_EQ(a.card.repaints().region, QRegion(a.card.colonInkRect()));  // reduce motion shows it

    a.card.clearRepaints();
    a.card.render(frame(state("0945", "3. Stunde", 3), berlinMarch10(9, 45, 0, 700), false, true));
    const QRegion changed = a.card.repaints().region;
    // Tested with contains, because the last digit changes from 2 to 5 as well and the region is
    // larger than the two lines of text.
    EXPECT_TRUE(changed.contains(part(a.card, "status")->geometry()));
    EXPECT_TRUE(changed.contains(part(a.card, "range")->geometry()));
    EXPECT_FALSE(changed.intersects(a.card.tileRect(0)));
    EXPECT_FALSE(changed.intersects(part(a.card, "source")->geometry()));
}

// The colon blinks twice a second: it repaints the tiles' own part, which
// lays the card's ink itself, and neither the card nor anything below it.
TEST(CardRepaint, TheBlinkingColonPaintsTheTilesAlone)
{
    Card a;
    // Qt sends paint events only to an exposed window. Without this wait the counters below could
    // stay at 0.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a.card));
    const ClockState s = state("0941", "1. Pause", 2);
    a.card.render(frame(s, berlinMarch10(9, 41, 0, 200)));
    QCoreApplication::processEvents();
    const QRect colon = a.card.colonRect();
    ASSERT_TRUE(colonVisible(onScreen(a.card), colon));

    // Installed after the first picture has been painted, so both counters start with nothing
    // outstanding.
    PaintCounter card(&a.card);
    PaintCounter tiles(part<QWidget>(a.card, "time"));
    a.card.render(frame(s, berlinMarch10(9, 41, 0, 700)));  // colon goes
    QCoreApplication::processEvents();
    EXPECT_EQ(tiles.count, 1);
    EXPECT_EQ(card.count, 0);
    const QImage hidden = onScreen(a.card);
    // Every pixel of the rectangle has to count as card ink, so nothing of the yellow may be left
    // behind.
    EXPECT_EQ(count(hidden, colon, theme::ink(), 3), colon.width() * colon.height());

    a.card.render(frame(s, berlinMarch10(9, 41, 1, 200)));  // and comes back
    QCoreApplication::processEvents();
    EXPECT_EQ(tiles.count, 2);
    EXPECT_EQ(card.count, 0);
    const QImage shown = onScreen(a.card);
    EXPECT_TRUE(colonVisible(shown, colon));
    // The same pixels as a card painted whole with the colon showing.
    EXPECT_EQ(shown.copy(colon), grab(a.card).copy(colon));
}

// ---- From the schedule ----

TEST(CardSchedule, ShowsTheEvaluatedStateOfAnInstant)
{
    const SchoolClock school;
    Card a;
    const Instant now = berlinMarch10(11, 20, 0, 200);
    // The state comes from the schedule here: 11:20 falls into the break from 11:15 to 11:45. The
    // source differs from the PTB-ZEIT of the other frames, so a fixed text would show up.
    a.card.render(
        RenderFrame{now, QStringLiteral("GERÄTEZEIT"), school.evaluate(now), false, false});
    EXPECT_EQ(part(a.card, "status")->text(), QStringLiteral("2. Pause"));
    EXPECT_EQ(part(a.card, "range")->text(), QStringLiteral("11:15 – 11:45 Uhr"));
    EXPECT_FALSE(part<PanelPart>(a.card, "mensa")->isHidden());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(part<QWidget>(a.card, "time"))
                  ->text(QAccessible::Name),
              QStringLiteral("Uhrzeit 11:20"));
    EXPECT_EQ(part(a.card, "source")->text(), QStringLiteral("GERÄTEZEIT"));
}

}  // namespace
