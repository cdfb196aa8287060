// SPDX-License-Identifier: GPL-3.0-or-later
#include <ostream>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "panelpart.h"
#include "panelstest.h"
#include "segments.h"
#include "stripview.h"

using namespace panelstest;

namespace {

// Clock time, name and period stay fixed, so two of these frames can differ only in the remaining
// seconds and the progress. The repaint test depends on that.
ClockState counting(int remaining, double progress = 0)
{
    return state("1041", "4. Stunde", 4, remaining, progress);
}

// ---- What the one line shows ----

struct LineCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    ClockState state;
    const char* first;    // the name, or the day's headline
    const char* minutes;  // empty: no countdown, what comes next instead
    const char* seconds;
    // Found by googletest through the argument's type; a failure then prints the case's name
    // instead of the raw bytes of the struct.
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class StripLine : public testing::TestWithParam<LineCase> {};

TEST_P(StripLine, ShowsNameCountdownBarAndTimeOnOneBaseline)
{
    const LineCase& c = GetParam();
    StripView strip;
    strip.resize(strip.sizeHint());
    // isVisible() below is true only for children of a shown window, so the strip must be shown
    // before the parts are checked.
    strip.show();
    strip.render(frame(c.state));
    EXPECT_EQ(strip.size(), QSize(420, 56));

    EXPECT_EQ(part(strip, "stripName")->text(), QString::fromUtf8(c.first));
    EXPECT_EQ(part(strip, "stripTime")->text(), QStringLiteral("10:41"));
    // An empty string starts with its terminating zero, so the case without a countdown yields
    // false. The local name hides the helper function counting() in this test.
    const bool counting = *c.minutes != 0;
    auto* bar = part<PanelPart>(strip, "stripBar");
    auto* next = part(strip, "stripNext");
    EXPECT_EQ(bar->isVisible(), counting);
    EXPECT_EQ(next->isVisible(), !counting);
    // Gathers the parts in the order they must stand from left to right; the loop below compares
    // each box with the one before it.
    std::vector<PanelPart*> row{part(strip, "stripName")};
    if (counting) {
        EXPECT_EQ(part(strip, "stripMinutes")->text(), QString::fromLatin1(c.minutes));
        EXPECT_EQ(part(strip, "stripSeconds")->text(), QString::fromLatin1(c.seconds));
        row.insert(row.end(), {part(strip, "stripMinutes"), part(strip, "stripSeconds"), bar});
    } else {
        EXPECT_EQ(next->text(), QString::fromStdString(c.state.next));
        row.push_back(next);
    }
    row.push_back(part(strip, "stripTime"));

    // Left to right, apart, inside the strip (boxes in points); the texts on
    // one baseline and the bar in the middle of the height.
    const QRect time = part(strip, "stripTime")->box();
    // The time is on the line in both variants, so its baseline serves as the reference for the
    // other texts.
    const int baseline = time.top() + part(strip, "stripTime")->ascent();
    for (std::size_t i = 0; i < row.size(); ++i) {
        const QRect box = row[i]->box();
        const std::string name = row[i]->objectName().toStdString();
        EXPECT_TRUE(strip.rect().contains(box)) << name;
        if (i > 0) {
            EXPECT_LT(row[i - 1]->box().right(), box.left()) << name;
        }
        // The bar is no PanelText, so the cast gives null and the baseline check skips it; its
        // height is checked separately below.
        if (auto* text = qobject_cast<PanelText*>(row[i])) {
            EXPECT_EQ(box.top() + text->ascent(), baseline) << name;
        }
    }
    EXPECT_EQ(part(strip, "stripName")->box().left(), 12);
    // QRect::right() is left + width - 1, hence the extra 1: with a margin of 12 the last column
    // is 407.
    EXPECT_EQ(time.right(), 420 - 12 - 1);
    if (counting) {
        // Half of the height of 56 is 28; one point of play allows for the rounding in center().
        EXPECT_LE(std::abs(bar->box().center().y() - 28), 1);
    }
}

// Passes no remaining time, so the strip has nothing to count down and shows `next` in place of
// the digits and the bar.
ClockState evening()
{
    ClockState s = state("1041", "Feierabend");
    s.next = "Nächster Unterricht: Mi., 11.03. · 07:55 Uhr";
    return s;
}

// 754 seconds are 12 × 60 + 34; 6000 seconds stay 100 minutes and are not turned into hours.
INSTANTIATE_TEST_SUITE_P(
    Strip, StripLine,
    testing::Values(LineCase{"lesson", counting(754, 0.72), "4. Stunde", "12", "34"},
                    // Minutes without a leading zero: m:ss.
                    LineCase{"lastMinute", counting(59, 0.98), "4. Stunde", "0", "59"},
                    LineCase{"longBeforeTheFirstLesson",
                             state("1041", "Guten Morgen", {}, 6000, 0.1), "Guten Morgen", "100",
                             "00"},
                    LineCase{"noCountdown", evening(), "Feierabend", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Repaints: the seconds alone, once a second ----

TEST(StripRepaint, ATickRepaintsOnlyWhatChanged)
{
    StripView strip;
    strip.resize(strip.sizeHint());
    strip.show();
    // The window's first exposure must be over before the log is cleared, or it could count among
    // the repaints checked below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    strip.render(frame(counting(754, 0.52)));
    strip.clearRepaints();

    strip.render(frame(counting(754, 0.52)));
    EXPECT_EQ(strip.repaints().count, 0) << "the same frame again";

    // 0.52 and 0.5204 of 20 segments are 10.4 and 10.408, both 10 dark ones, so the bar has no
    // reason to repaint.
    strip.render(frame(counting(753, 0.5204)));  // one second later, same segment
    EXPECT_GT(strip.repaints().count, 0);
    const QRect seconds = part(strip, "stripSeconds")->geometry();  // with its ink
    EXPECT_TRUE(QRegion(seconds).contains(strip.repaints().region.boundingRect()))
        << "only the seconds";

    // A new segment repaints the bar, and no more than the bar and the seconds.
    strip.clearRepaints();
    // 0.56 × 20 = 11.2 darkens the eleventh segment, while the seconds go from 33 to 32.
    strip.render(frame(counting(752, 0.56)));
    const QRect bar = part<PanelPart>(strip, "stripBar")->geometry();
    EXPECT_TRUE(QRegion(seconds).united(bar).contains(strip.repaints().region.boundingRect()));
    EXPECT_TRUE(strip.repaints().region.intersects(bar));
}

// ---- The bar ----

struct SegmentCase {
    double progress;
    int dark;
    const char* said;
};

TEST(StripBar, DarkensOneSegmentPerTwentiethAsTheCountdownsBarDoes)
{
    // Segments and percent are both rounded down: 0.0499 × 20 = 0.998 gives none, 0.05 gives the
    // first, and 0.9999 gives 19 segments and 99 percent. The bar is thus not full before the
    // countdown is over.
    const SegmentCase cases[] = {{0, 0, "0 Prozent vergangen"},
                                 {0.0499, 0, "4 Prozent vergangen"},
                                 {0.05, 1, "5 Prozent vergangen"},
                                 {0.66, 13, "66 Prozent vergangen"},
                                 {0.9999, 19, "99 Prozent vergangen"}};
    StripView strip;
    strip.resize(strip.sizeHint());
    strip.show();
    auto* bar = part<PanelPart>(strip, "stripBar");
    for (const SegmentCase& c : cases) {
        strip.render(frame(counting(600, c.progress)));
        EXPECT_EQ(segments::dark(c.progress), c.dark) << c.progress;
        EXPECT_EQ(bar->accessibleName(), QString::fromLatin1(c.said)) << c.progress;
        // Dark segments in ink, the others lighter: count the ink pixels.
        const QImage image = grab(strip);
        const QRect area = bar->geometry();
        // Scans a single pixel row through the middle of the bar, so the number of ink pixels
        // equals the summed width of the dark segments. The strip is at scale 1, where a point is
        // a pixel.
        const int inkColumns = count(image, QRect(area.left(), area.center().y(), area.width(), 1),
                                     QColor(32, 35, 34), 20);
        int wanted = 0;
        // Adds up the real widths instead of multiplying one, so the segments need not be equally
        // wide.
        for (int i = 0; i < c.dark; ++i) wanted += segments::rect(i, bar->box().size(), 2).width();
        EXPECT_EQ(inkColumns, wanted) << c.progress;
    }
}

// ---- Zoom ----

TEST(StripScale, TheWholeLineGrowsWithTheFactor)
{
    StripView one;
    StripView two;
    // Must come before the loop asks for sizeHint(), which is to grow with the factor from 420 ×
    // 56 to 840 × 112.
    two.setScale(2);
    for (StripView* strip : {&one, &two}) {
        strip->resize(strip->sizeHint());
        strip->show();
        strip->render(frame(counting(754, 0.5)));
    }
    EXPECT_EQ(two.size(), QSize(840, 112));
    for (const char* name : {"stripName", "stripMinutes", "stripSeconds", "stripTime"}) {
        const QRect a = part(one, name)->geometry();
        const QRect b = part(two, name)->geometry();
        // Positions are rounded and text widths need not double exactly with the font size, hence
        // a few pixels of play.
        EXPECT_LE(std::abs(b.left() - 2 * a.left()), 2) << name;
        EXPECT_LE(std::abs(b.width() - 2 * a.width()), 3) << name;
    }
}

}  // namespace
