// SPDX-License-Identifier: GPL-3.0-or-later
// The band of notices for the admin, and the footer from the school file.
#include <chrono>
#include <cmath>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "countdownpanel.h"
#include "noticeband.h"
#include "paneltext.h"
#include "theme.h"
#include "viewrig.h"

using namespace std::chrono;

namespace {

// Builds whole views on a ViewRig and reads back what the notice band and the footer show. A test
// brings its view to a layout and scale with showAt(), then changes the configuration notice or
// the rig's clock, and lets settle() run before measuring widgets. Notices come from two sources
// that share the band: the text given to setConfigurationNotice(), and the approaching end of the
// plan's calendar, which appears and goes with the clock. Places are compared in the view's own
// coordinates, by areaIn() and geometries().
const QString schoolLine = QStringLiteral(
    "Schuldatei fehlerhaft – es gilt die letzte gültige vom 12.09.2026. Bitte die "
    "IT-Betreuung informieren.");
const QString calendarLine = QStringLiteral(
    "Ferienkalender fehlerhaft – es gilt der letzte gültige vom 12.09.2026. Bitte die "
    "IT-Betreuung informieren.");
// Passed as the notice's second argument: it shows in the tooltip and the accessible description,
// not in the band's text.
const QString schoolError = QStringLiteral("school.json, Zeile 4: \"Pausen\" ist keine Liste.");

// A plan whose calendar ends ten days after the rig's Tuesday, 2026-03-10.
SchoolClock endingSoon()
{
    SchoolPlan plan;
    // Ten days ahead is well within the 30 days before the end in which the notice shows, so a
    // view on this plan has it from the start.
    plan.coverageEnd = "2026-03-20";
    return SchoolClock({}, plan);
}
const QString endsMarch20 = QStringLiteral(
    "Ferienkalender reicht nur bis 20.03.2026 – bitte die IT-Betreuung informieren.");

// Expects a fresh view, which starts in the compact layout; the click then leads to the full one.
void showAt(ClockView& view, bool full, qreal factor)
{
    if (full) view.findChild<QPushButton*>(QStringLiteral("layoutButton"))->click();
    view.setScale(factor);
    settle();
    // The window holds the view at the content size of its layout.
    view.resize(ClockView::contentSize(full) * factor);
    view.show();
    settle();
}

// The view has to be an ancestor of the widget, as mapTo() requires.
QRect areaIn(const ClockView& view, const QWidget* widget)
{
    return {widget->mapTo(&view, QPoint(0, 0)), widget->size()};
}

// Where each visible widget of the view lies, by object name and class.
std::map<std::string, QRect> geometries(const ClockView& view)
{
    std::map<std::string, QRect> out;
    // Keeps widgets without a name apart. The keys of two views match because both are built alike
    // and findChildren walks them in the same order. Only visible widgets are numbered, so one
    // more or less shifts the keys after it and the maps differ.
    int n = 0;
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        // isVisibleTo also holds while the view itself is not shown. Child windows such as popups
        // are left out, since they do not take part in the layout.
        if (!widget->isVisibleTo(&view) || widget->isWindow()) continue;
        out[widget->objectName().toStdString() + ":" + widget->metaObject()->className() + ":" +
            std::to_string(n++)] = areaIn(view, widget);
    }
    return out;
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each sRGB channel is made linear first, then weighted, green the most.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, two equal colours 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct BandCase {
    const char* name;
    bool full;
    qreal factor;
    friend void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }
};

class Band : public testing::TestWithParam<BandCase> {};

// Both broken files at once: two lines, each long enough to fill the compact
// window's width.
TEST_P(Band, ShowsWholeInsideTheWindowAndGoesWithAnEmptyLine)
{
    const BandCase& c = GetParam();
    ViewRig rig;
    // Never gets a notice and supplies the geometry to compare with.
    auto plain = rig.makeView();
    showAt(*plain, c.full, c.factor);
    const std::map<std::string, QRect> before = geometries(*plain);

    auto view = rig.makeView();
    showAt(*view, c.full, c.factor);
    // Shows that two views of one rig are laid out alike; otherwise the comparison at the end
    // would say nothing about the band.
    ASSERT_EQ(geometries(*view), before);
    view->setConfigurationNotice(schoolLine + "\n" + calendarLine, schoolError);
    settle();

    auto* band = child<NoticeBand>(*view, "notice");
    ASSERT_TRUE(band->isVisible());
    EXPECT_EQ(band->text(), schoolLine + "\n" + calendarLine);
    EXPECT_EQ(band->shownLines(), QStringList({schoolLine, calendarLine}));
    EXPECT_EQ(band->toolTip(), schoolError);
    EXPECT_EQ(band->accessibleDescription(), schoolError);
    EXPECT_EQ(band->accessibleName(), band->text());
    EXPECT_EQ(band->scale(), c.factor);
    // It takes free room: the window keeps its size, and nothing leaves it or
    // lies under the band.
    EXPECT_EQ(view->sizeHint(), ClockView::contentSize(c.full) * c.factor);
    const QRect bandArea = areaIn(*view, band);
    // The band is at least as high as its wrapped text needs at this width, so no line is cut off.
    EXPECT_GE(bandArea.height(), band->heightForWidth(band->width()));
    auto* countdown = view->findChild<CountdownPanel*>();
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(view.get()) || widget->isWindow()) continue;
        const QRect area = areaIn(*view, widget);
        EXPECT_TRUE(view->rect().contains(area)) << widget->objectName().toStdString();
        // Only direct children of the view are held against the band: its neighbours in the
        // layout. Deeper widgets are checked just for staying inside the window.
        if (widget != band && widget->parentWidget() == view.get()) {
            EXPECT_FALSE(area.intersects(bandArea)) << widget->objectName().toStdString();
        }
    }
    // The digits lie deeper, inside the countdown panel, where the loop above does not compare
    // them with the band.
    for (const char* digits : {"minutes", "seconds"}) {
        const QWidget* part = countdown->findChild<PanelText*>(QString::fromLatin1(digits));
        EXPECT_FALSE(areaIn(*view, part).intersects(bandArea)) << digits;
    }

    view->setConfigurationNotice(QString(), QString());
    settle();
    // Once the notice is empty the hidden band must give its room back, so each widget returns to
    // where it was before.
    EXPECT_FALSE(band->isVisibleTo(view.get()));
    EXPECT_EQ(geometries(*view), before);
}

INSTANTIATE_TEST_SUITE_P(ClockView, Band,
                         testing::Values(BandCase{"CompactAt1", false, 1},
                                         BandCase{"CompactAt2_8", false, 2.8},
                                         BandCase{"FullAt1", true, 1},
                                         BandCase{"FullAt1_5", true, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The compact window has room for two lines; what does not fit ends in an
// ellipsis, and the tooltip still has the file's error.
TEST(ClockView, BandCutsAThirdLineInTheCompactWindowOnly)
{
    ViewRig rig(endingSoon());
    auto view = rig.makeView();
    showAt(*view, false, 1);
    view->setConfigurationNotice(schoolLine + "\n" + calendarLine, schoolError);
    settle();
    auto* band = child<NoticeBand>(*view, "notice");
    // Three notices are due here, the two configuration lines and the calendar's end, but only two
    // fit.
    const QStringList compact = band->shownLines();
    ASSERT_EQ(compact.size(), 2);
    EXPECT_EQ(compact[0], schoolLine);
    // The second line carries the ellipsis (U+2026) for the text left out after it.
    EXPECT_TRUE(compact[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(band->toolTip(), schoolError);
    EXPECT_TRUE(view->rect().contains(areaIn(*view, band)));

    child<QPushButton>(*view, "layoutButton")->click();
    // The view is its own window here, so the test gives it the size the new layout asks for. All
    // three lines then fit.
    view->resize(view->sizeHint());
    settle();
    EXPECT_EQ(band->shownLines(), QStringList({schoolLine, calendarLine, endsMarch20}));
}

TEST(ClockView, CoverageEndingSoonShowsAfterTheConfigurationAndGoesAfterTheEnd)
{
    ViewRig rig(endingSoon());
    auto view = rig.makeView();
    showAt(*view, true, 1);
    auto* band = child<NoticeBand>(*view, "notice");
    ASSERT_TRUE(band->isVisible());
    EXPECT_EQ(band->text(), endsMarch20);
    // Without a file error the tooltip repeats the band's text.
    EXPECT_EQ(band->toolTip(), endsMarch20);  // no file error to tell

    view->setConfigurationNotice(schoolLine, schoolError);
    settle();
    EXPECT_EQ(band->text(), schoolLine + "\n" + endsMarch20);
    EXPECT_EQ(band->toolTip(), schoolError);
    // An error without a notice line is dropped: only the calendar's notice remains, and the
    // description is empty.
    view->setConfigurationNotice(QString(), schoolError);
    settle();
    EXPECT_EQ(band->text(), endsMarch20);
    EXPECT_EQ(band->accessibleDescription(), QString());

    // 2026-03-20 is the last covered day; at Berlin's midnight after it the
    // calendar notice takes over.
    rig.tickTo(sys_days{2026y / March / 20} + 22h + 59min + 59s);
    EXPECT_TRUE(band->isVisible());
    // 23:00 UTC is midnight in Berlin, which is one hour ahead until summer time begins on 29
    // March. A second earlier the band was still there.
    rig.tickTo(sys_days{2026y / March / 20} + 23h);
    EXPECT_FALSE(band->isVisible());
}

TEST(ClockView, ShippedCalendarShowsNoBand)
{
    ViewRig rig;
    auto view = rig.makeView();
    showAt(*view, false, 1);
    EXPECT_FALSE(child<NoticeBand>(*view, "notice")->isVisible());
    rig.tickTo(sys_days{2030y / July / 21} + 12h);
    EXPECT_FALSE(child<NoticeBand>(*view, "notice")->isVisible());
    // From 22 July to 21 August are 30 days, the first day the notice shows; the day before, with
    // 31 left, it does not.
    rig.tickTo(sys_days{2030y / July / 22} + 12h);
    EXPECT_EQ(child<NoticeBand>(*view, "notice")->text(),
              QStringLiteral("Ferienkalender reicht nur bis 21.08.2030 – bitte die IT-Betreuung "
                             "informieren."));
}

struct SchemeCase {
    const char* name;
    const char* appearance;  // as the picker names it
    bool dark;
    friend void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }
};

class BandScheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(BandScheme, ReadsAtMoreThanFourAndAHalfToOne)
{
    const SchemeCase& c = GetParam();
    // 4.5 to 1 is WCAG's AA minimum for text of normal size.
    EXPECT_GE(contrast(theme::noticeText(c.dark), theme::noticeBackground(c.dark)), 4.5);
    // The warning tint stands apart from the countdown's yellow and the page.
    EXPECT_NE(theme::noticeBackground(c.dark), theme::yellow());
    EXPECT_NE(theme::noticeBackground(c.dark), theme::pageBackground(c.dark));

    ViewRig rig;
    auto view = rig.makeView();
    auto* picker = child<QComboBox>(*view, "appearancePicker");
    // The case's text must match the picker's entry exactly: findText gives -1 otherwise, and that
    // would clear the choice.
    picker->setCurrentIndex(picker->findText(QString::fromUtf8(c.appearance)));
    showAt(*view, false, 1);
    view->setConfigurationNotice(schoolLine, schoolError);
    settle();
    auto* band = child<NoticeBand>(*view, "notice");
    const QImage image = band->grab().toImage();
    // Right of the text, half way down: the band's own tint.
    const QColor seen = image.pixelColor(image.width() - 4, image.height() / 2);
    // Compared as 8-bit RGB, because QColor's own comparison also looks at the colour model and at
    // finer channel values than a pixel has.
    EXPECT_EQ(seen.rgb(), theme::noticeBackground(c.dark).rgb());
}

INSTANTIATE_TEST_SUITE_P(ClockView, BandScheme,
                         testing::Values(SchemeCase{"Light", "Hell", false},
                                         SchemeCase{"Dark", "Dunkel", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The band is static: ticks that keep the day paint nothing of it.
TEST(ClockView, QuietTickPaintsNothingOfTheBand)
{
    ViewRig rig(endingSoon());
    auto view = rig.makeView();
    showAt(*view, false, 1.5);
    view->setConfigurationNotice(schoolLine, schoolError);
    settle();
    // The first paints must be over before counting starts, or they would be taken for the ticks'.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    // Only watches: returning false passes the event on, so the band still paints as usual.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // The counter is destroyed before the view; Qt drops a filter object that is gone by itself.
    child<NoticeBand>(*view, "notice")->installEventFilter(&counter);
    // Four steps of 30 seconds make two minutes, so the countdown moves on while the band's text
    // stays the same.
    for (int i = 0; i < 4; ++i) rig.tickTo(rig.wall + 30s);  // across a minute's turn
    EXPECT_EQ(counter.paints, 0);
}

struct FooterCase {
    const char* name;
    std::string footer;
    std::string mail;
    QString credit;
    QString lineage;  // empty: hidden
    // What one click on the credit line opens; empty where the plan has no mail address.
    QList<QUrl> opened;
    friend void PrintTo(const FooterCase& c, std::ostream* os) { *os << c.name; }
};

const QString shippedCredit = QStringLiteral("Klingelwerk – entwickelt für die Schule");
const QString shippedLineage =
    QStringLiteral("Entstanden 2026 an einer Schule in Niedersachsen, für Klassenraum und Beamer.");

class Footer : public testing::TestWithParam<FooterCase> {};

TEST_P(Footer, ComesFromTheSchoolFile)
{
    const FooterCase& c = GetParam();
    SchoolPlan plan;
    plan.footer = c.footer;
    plan.mail = c.mail;
    ViewRig rig(SchoolClock({}, plan));
    auto view = rig.makeView();
    QList<QUrl> opened;
    // Collects the addresses, so that no mail program starts during the test.
    view->setUrlOpener([&](const QUrl& url) { opened << url; });
    showAt(*view, true, 1);

    auto* credit = child<QLabel>(*view, "credit");
    auto* lineage = child<QLabel>(*view, "lineage");
    EXPECT_EQ(credit->text(), c.credit);
    EXPECT_EQ(lineage->isVisible(), !c.lineage.isEmpty());
    if (!c.lineage.isEmpty()) {
        EXPECT_EQ(lineage->text(), c.lineage);
    }
    // The last line of the footer rests on the bottom margin.
    const QLabel* last = c.lineage.isEmpty() ? credit : lineage;
    // The full layout is 880 high at scale 1 and has a margin of 16. The further 1 comes from
    // QRect::bottom(), which is top + height - 1, so the last row of pixels is 863.
    EXPECT_EQ(areaIn(*view, last).bottom(), 880 - 16 - 1);
    EXPECT_TRUE(view->rect().contains(areaIn(*view, credit)));
    // Clicked in each case, so that a credit line without mail is also shown to open nothing.
    QTest::mouseClick(credit, Qt::LeftButton);
    EXPECT_EQ(opened, c.opened);
}

// The mail changes only the credit line and the footer text only the line below it; the last case
// has a mail address with an empty footer, to show that the two do not depend on each other.
INSTANTIATE_TEST_SUITE_P(
    ClockView, Footer,
    testing::Values(
        FooterCase{"Shipped", SchoolPlan{}.footer, "", shippedCredit, shippedLineage, {}},
        FooterCase{"OwnLine",
                   "Gymnasium am Wall, Verden · Raum 112",
                   "",
                   shippedCredit,
                   QStringLiteral("Gymnasium am Wall, Verden · Raum 112"),
                   {}},
        FooterCase{"Empty", "", "", shippedCredit, QString(), {}},
        FooterCase{"Mail",
                   SchoolPlan{}.footer,
                   "it@schule.de",
                   QStringLiteral("Klingelwerk – entwickelt für die Schule · it@schule.de"),
                   shippedLineage,
                   {QUrl(QStringLiteral("mailto:it@schule.de"))}},
        FooterCase{"MailWithoutFooter",
                   "",
                   "it@schule.de",
                   QStringLiteral("Klingelwerk – entwickelt für die Schule · it@schule.de"),
                   QString(),
                   {QUrl(QStringLiteral("mailto:it@schule.de"))}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
