// SPDX-License-Identifier: GPL-3.0-or-later
// Readable from the back of a classroom: every text at least 4.5:1 against
// what lies behind it, every bar segment, edge and focus frame at least 3:1
// (WCAG 2.1 AA, success criteria 1.4.3 and 1.4.11), in both schemes. The
// table takes the colours from the theme; what a style draws with them (the
// check box's edge, focus frames, menus) is measured in the pixels.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

#include "theme.h"
#include "viewrig.h"

namespace {

// `top` over the opaque `below`, as a painter composes it.
QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), below.redF())),
                            float(mix(top.greenF(), below.greenF())),
                            float(mix(top.blueF(), below.blueF())));
}

// WCAG 2.1: relative luminance of an sRGB colour, and the ratio of two.
double luminance(const QColor& c)
{
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& front, const QColor& back)
{
    const double a = luminance(over(front, back));
    const double b = luminance(back);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

constexpr double text = 4.5;   // any text, the smallest is 9 px
constexpr double parts = 3.0;  // segments, edges, focus frames

QColor page(bool dark)
{
    return theme::pageBackground(dark);
}
QColor panel(bool dark)
{
    return theme::dayPanel(dark);
}
QColor breakRow(bool dark)
{
    return over(theme::breakTint(), theme::dayPanel(dark));
}
QColor role(bool dark, QPalette::ColorRole r)
{
    return theme::palette(dark).color(r);
}

struct Pair {
    const char* name;
    QColor (*front)(bool dark);
    QColor (*back)(bool dark);
    double least;
    friend void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }
};

// clang-format off
const Pair pairs[] = {
    // The page: header, logo row, tagline, footer.
    {"PageText", [](bool d) { return theme::text(d); }, page, text},
    {"DateLineAndFooter", [](bool d) { return theme::secondaryText(d); }, page, text},
    {"ButtonText", [](bool d) { return role(d, QPalette::ButtonText); },
     [](bool d) { return role(d, QPalette::Button); }, text},
    {"ListAndMenuText", [](bool d) { return role(d, QPalette::Text); },
     [](bool d) { return role(d, QPalette::Base); }, text},
    {"SelectedText", [](bool d) { return role(d, QPalette::HighlightedText); },
     [](bool d) { return role(d, QPalette::Highlight); }, text},
    {"TooltipText", [](bool d) { return role(d, QPalette::ToolTipText); },
     [](bool d) { return role(d, QPalette::ToolTipBase); }, text},
    {"FocusFrameOnThePage", [](bool d) { return theme::focusFrame(d); }, page, parts},
    {"CheckBoxEdgeOnThePage", [](bool d) { return theme::controlEdge(d); }, page, parts},
    // The clock card, the same in both schemes.
    {"Digits", [](bool) { return theme::cream(); }, [](bool) { return theme::tileGrey(); }, text},
    {"ColonStatusCanteen", [](bool) { return theme::yellow(); }, [](bool) { return theme::ink(); },
     text},
    {"SourceAndCurrent", [](bool) { return theme::standardGrey(); },
     [](bool) { return theme::ink(); }, text},
    {"Range", [](bool) { return theme::rangeText(); }, [](bool) { return theme::ink(); }, text},
    {"CardFocusFrame", [](bool) { return theme::yellow(); }, [](bool) { return theme::ink(); },
     parts},
    // The countdown panel, the same in both schemes.
    {"CountdownTexts", [](bool) { return theme::ink(); }, [](bool) { return theme::yellow(); },
     text},
    {"Version", [](bool) { return theme::versionText(); }, [](bool) { return theme::yellow(); },
     text},
    {"PassedSegments", [](bool) { return theme::ink(); }, [](bool) { return theme::yellow(); },
     parts},
    {"SegmentsAhead", [](bool) { return theme::segmentAhead(); },
     [](bool) { return theme::yellow(); }, parts},
    {"SegmentsAheadBesidePassed", [](bool) { return theme::segmentAhead(); },
     [](bool) { return theme::ink(); }, parts},
    {"LastMinutesFrame", [](bool) { return theme::countdownMark(); },
     [](bool) { return theme::yellow(); }, parts},
    // The notice band.
    {"NoticeText", [](bool d) { return theme::noticeText(d); },
     [](bool d) { return theme::noticeBackground(d); }, text},
    {"NoticeEdge", [](bool d) { return theme::noticeEdge(d); }, page, parts},
    // The day view.
    {"DayRows", [](bool d) { return theme::text(d); }, panel, text},
    {"BreakRows", [](bool d) { return theme::text(d); }, breakRow, text},
    {"RunningRow", [](bool) { return theme::yellow(); }, [](bool) { return theme::ink(); }, text},
    {"RunningRowEdge", [](bool d) { return theme::markedRowEdge(d); }, panel, parts},
    {"CutRows", [](bool d) { return theme::cutText(d); }, panel, text},
    {"CutBreakRows", [](bool d) { return theme::cutText(d); }, breakRow, text},
    {"CalendarNotice", [](bool d) { return theme::secondaryText(d); }, panel, text},
    {"MinistryLinkAndItsFrame", [](bool d) { return theme::linkColor(d); }, panel, text},
};
// clang-format on

class Contrast : public testing::TestWithParam<std::tuple<Pair, bool>> {};

TEST_P(Contrast, ReachesTheLeastRatio)
{
    const auto& [pair, dark] = GetParam();
    const QColor front = pair.front(dark);
    const QColor back = pair.back(dark);
    EXPECT_GE(contrast(front, back), pair.least)
        << front.name(QColor::HexArgb).toStdString() << " on " << back.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Theme, Contrast,
                         testing::Combine(testing::ValuesIn(pairs), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Dark" : "Light");
                         });

// ---- What the style draws ----

struct Drawn {
    const char* name;
    bool dark;
    qreal factor;
    friend void PrintTo(const Drawn& d, std::ostream* os) { *os << d.name; }
};

class StyleDrawn : public testing::TestWithParam<Drawn> {};

// Moves the focus with the Tab key, once at least, as a user does (a focus
// that the keyboard did not move shows no frame); gives up after a round.
bool tabTo(QWidget* target)
{
    int presses = 0;
    do {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab);
    } while (QApplication::focusWidget() != target && ++presses < 12);
    settle();
    return QApplication::focusWidget() == target;
}

void choose(ClockView& view, bool dark)
{
    auto* picker = child<QComboBox>(view, "appearancePicker");
    picker->setCurrentIndex(
        picker->findText(dark ? QStringLiteral("Dunkel") : QStringLiteral("Hell")));
    settle();
    ASSERT_EQ(view.dark(), dark);
}

// The check box's edge, measured on its left side at mid height: the pixels
// from the page into the box, and the width of the run in the edge's colour.
TEST_P(StyleDrawn, CheckBoxEdgeAndFocusFramesStandOutAtTheFactorsWidth)
{
    const Drawn& c = GetParam();
    ViewRig rig;
    auto view = rig.makeView();
    choose(*view, c.dark);
    view->setScale(c.factor);
    view->resize(view->sizeHint());
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    settle();
    const int width = std::max(1, int(std::lround(c.factor)));

    auto* toggle = child<QCheckBox>(*view, "pinToggle");
    QStyleOptionButton option;
    option.initFrom(toggle);
    const QRect box =
        toggle->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, toggle);
    const auto edgeRun = [&](const QImage& shot, const QColor& wanted) {
        const QPoint left = toggle->mapTo(view.get(), QPoint(box.left(), box.center().y()));
        int run = 0;
        for (int x = left.x(); x < left.x() + box.width() / 2; ++x)
            if (contrast(shot.pixelColor(x, left.y()), wanted) < 1.2) ++run;
        EXPECT_GE(contrast(shot.pixelColor(left.x(), left.y()), page(c.dark)), parts);
        return run;
    };
    EXPECT_EQ(edgeRun(view->grab().toImage(), theme::controlEdge(c.dark)), width);

    // With the focus from the keyboard the edge takes the focus colour, and
    // the button and the picker get a frame in it.
    ASSERT_TRUE(tabTo(toggle));
    EXPECT_EQ(edgeRun(view->grab().toImage(), theme::focusFrame(c.dark)), width);
    for (const char* name : {"layoutButton", "appearancePicker"}) {
        auto* control = child<QWidget>(*view, name);
        ASSERT_TRUE(tabTo(control)) << name;
        const QImage shot = control->grab().toImage();
        int frame = 0;
        for (int y = 0; y < shot.height(); ++y)
            if (contrast(shot.pixelColor(shot.width() / 2, y), theme::focusFrame(c.dark)) < 1.2)
                ++frame;
        EXPECT_GE(frame, 2 * width) << name;
    }
}

// The footer's mail link, reached with Tab in the full layout, gets the same
// frame around its text: the whole height on its left, the factor's width
// above and below.
TEST_P(StyleDrawn, FooterLinkShowsTheFocusFrameAtTheFactorsWidth)
{
    const Drawn& c = GetParam();
    ViewRig rig;
    ClockView::Options options;
    options.mail = QStringLiteral("uhr@schule.example");
    auto view = rig.makeView(options);
    choose(*view, c.dark);
    child<QPushButton>(*view, "layoutButton")->click();
    view->setScale(c.factor);
    settle();
    view->resize(view->sizeHint());
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* credit = child<QWidget>(*view, "credit");
    const auto frameRows = [&] {
        const QImage shot = credit->grab().toImage();
        int rows = 0;
        for (int y = 0; y < shot.height(); ++y)
            if (contrast(shot.pixelColor(0, y), theme::focusFrame(c.dark)) < 1.2) ++rows;
        return rows;
    };
    EXPECT_EQ(frameRows(), 0);
    ASSERT_TRUE(tabTo(credit));
    const QImage shot = credit->grab().toImage();
    EXPECT_EQ(frameRows(), shot.height());
    int top = 0;
    for (int y = 0; y < shot.height(); ++y)
        if (contrast(shot.pixelColor(shot.width() / 8, y), theme::focusFrame(c.dark)) < 1.2) ++top;
    EXPECT_EQ(top, 2 * std::max(1, int(std::lround(c.factor))));
}

// Menus draw their own background from the palette: their texts must read on it.
TEST_P(StyleDrawn, MenuTextReadsOnTheMenu)
{
    const Drawn& c = GetParam();
    ViewRig rig;
    auto view = rig.makeView();
    choose(*view, c.dark);
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("Klingelwerk beenden"));
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    settle();
    const QImage shot = menu.grab().toImage();
    const QRect area = menu.actionGeometry(item);
    // The menu's background is the commonest colour of the item, its text
    // the one farthest from it.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
    QRgb back = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(back)) back = it.key();
    double farthest = 1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        farthest = std::max(farthest, contrast(QColor(it.key()), QColor(back)));
    EXPECT_GE(farthest, text) << QColor(back).name().toStdString();
    menu.close();
}

INSTANTIATE_TEST_SUITE_P(Header, StyleDrawn,
                         testing::Values(Drawn{"LightAt1", false, 1}, Drawn{"DarkAt1", true, 1},
                                         Drawn{"LightAt2_8", false, 2.8},
                                         Drawn{"DarkAt1_5", true, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
