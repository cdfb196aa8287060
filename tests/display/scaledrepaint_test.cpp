// SPDX-License-Identifier: GPL-3.0-or-later
// At a scale factor, a tick repaints what it repaints at factor 1, scaled:
// the colon, the seconds; and the tiles stay sharp, their digits inside them.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "clockcard.h"
#include "countdownpanel.h"
#include "panelstest.h"
#include "theme.h"

using namespace panelstest;

namespace {

bool colonShownIn(const QImage& image, const QRect& colon)
{
    return count(image, colon, theme::yellow()) > 0;
}

struct FactorCase {
    const char* name;
    qreal factor;
    friend void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }
};

class ScaledRepaint : public testing::TestWithParam<FactorCase> {};

TEST_P(ScaledRepaint, ColonBlinkRepaintsTheColonAlone)
{
    const qreal f = GetParam().factor;
    ClockCard card;
    card.setScale(f);
    card.resize(QSize(648, 142) * f);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    card.render(frame(state("0941", "1. Pause", 2), berlinMarch10(9, 41, 0, 200)));
    QCoreApplication::processEvents();
    card.clearRepaints();
    card.render(frame(state("0941", "1. Pause", 2), berlinMarch10(9, 41, 0, 700)));
    QCoreApplication::processEvents();
    EXPECT_EQ(card.repaints().region, QRegion(card.colonInkRect()));
    EXPECT_TRUE(card.colonRect().contains(card.colonInkRect()));
    // The colon's area is the factor times that of factor 1, rounded outwards.
    EXPECT_NEAR(card.colonRect().height(), 88 * f, 1.0);
    // Repainting the ink alone leaves none of the colon behind, and brings all of it back.
    EXPECT_FALSE(colonShownIn(onScreen(card), card.colonRect()));
    card.render(frame(state("0941", "1. Pause", 2), berlinMarch10(9, 41, 1, 200)));
    QCoreApplication::processEvents();
    EXPECT_EQ(onScreen(card).copy(card.colonRect()), grab(card).copy(card.colonRect()));
}

TEST_P(ScaledRepaint, NextSecondRepaintsTheSecondsAlone)
{
    const qreal f = GetParam().factor;
    CountdownPanel panel;
    panel.setScale(f);
    const int width = int(std::lround(648 * f));
    panel.resize(width, panel.heightForWidth(width));
    panel.show();
    ClockState s = state("0941", "1. Pause", 2, 754, 0.52);
    panel.render(frame(s));
    panel.clearRepaints();
    s.remaining = 753;
    s.progress = 0.5204;
    panel.render(frame(s));
    EXPECT_EQ(panel.repaints().region, QRegion(part(panel, "seconds")->geometry()));
}

INSTANTIATE_TEST_SUITE_P(Panels, ScaledRepaint,
                         testing::Values(FactorCase{"At1_5", 1.5}, FactorCase{"At2", 2},
                                         FactorCase{"At2_8", 2.8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tiles are drawn at the factor, not enlarged from factor 1: a tile at
// 2 has the sharp edges of a tile drawn at 2, so its split line is two
// device pixels of one shade, not a blur over three or four.
TEST(ScaledTiles, SplitLineIsSharpAtTwo)
{
    ClockCard card;
    card.setScale(2);
    card.resize(QSize(648, 142) * 2);
    card.show();
    card.render(frame(state("0941", "1. Pause", 2)));
    const QImage image = grab(card);
    const QRect tile = card.tileRect(0);
    const int x = tile.left() + 4;  // left of the digit, right of the rounded corner
    const QColor grey = theme::tileGrey();
    int split = 0;
    for (int y = tile.top() + 10; y < tile.bottom() - 10; ++y)
        if (!near(image.pixelColor(x, y), grey, 4)) ++split;
    EXPECT_EQ(split, 2);
}

// Below factor 1 as above it, each digit is drawn at the size of its tile:
// its ink keeps clear of the tile's edges and is the factor times its ink at
// factor 1. The digits are the bright pixels of the time group (the colon,
// yellow, is left out); 0 and 8 are the widest digits, 1 the narrowest.
// `image` is a shot of `card`; the ink is that of its tile `position`.
QRect digitInk(const ClockCard& card, const QImage& image, int position)
{
    const QRect area = card.tileRect(position);
    const QRect colon = card.colonRect();
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) >= 110 && !colon.contains(x, y)) ink |= QRect(x, y, 1, 1);
    return ink;
}

class DigitsInTiles : public testing::TestWithParam<FactorCase> {};

TEST_P(DigitsInTiles, EveryInkPixelOfADigitLiesInsideItsTile)
{
    const qreal f = GetParam().factor;
    ClockCard card;
    card.setScale(f);
    card.resize(QSize(648, 142) * f);
    card.show();
    ClockCard reference;
    reference.resize(648, 142);
    reference.show();
    for (const char* time : {"0841", "2358"}) {
        card.render(frame(state(time, "1. Pause", 2)));
        reference.render(frame(state(time, "1. Pause", 2)));
        const QImage image = grab(card);
        const QImage atOne = grab(reference);
        // Within half the card's margin around the tiles, and on the right
        // half the gap before the column, all ink is a digit's in its tile,
        // a pixel or more from its edges.
        const QRect tiles = card.tileRect(0).united(card.tileRect(3));
        const QRect around = tiles.adjusted(-int(9 * f), -int(9 * f), int(11 * f), int(9 * f));
        QRegion tileInsides;
        for (int p = 0; p < 4; ++p) tileInsides += card.tileRect(p).adjusted(1, 1, -1, -1);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (qGray(image.pixel(x, y)) >= 110 && !card.colonRect().contains(x, y)) {
                    ASSERT_TRUE(tileInsides.contains(QPoint(x, y)))
                        << time << ": ink at " << x << "," << y;
                }
        for (int p = 0; p < 4; ++p) {
            const QRect ink = digitInk(card, image, p);
            const QRect one = digitInk(reference, atOne, p);
            ASSERT_FALSE(ink.isEmpty()) << time << " tile " << p;
            // Hinted at another size, a glyph may come out a few per cent off.
            EXPECT_NEAR(ink.width(), one.width() * f, 1 + 0.05 * one.width() * f)
                << time << " tile " << p;
            EXPECT_NEAR(ink.height(), one.height() * f, 1 + 0.05 * one.height() * f)
                << time << " tile " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Card, DigitsInTiles,
                         testing::Values(FactorCase{"At0_8", 0.8}, FactorCase{"At0_87", 0.87},
                                         FactorCase{"At1", 1}, FactorCase{"At1_5", 1.5},
                                         FactorCase{"At2_8", 2.8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
