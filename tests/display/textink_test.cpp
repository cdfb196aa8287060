// SPDX-License-Identifier: GPL-3.0-or-later
// Every text box holds the ink of what it draws, at any scale factor, and long
// names from files are cut to what can show.
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>

#include "clockcard.h"
#include "countdownpanel.h"
#include "dayview.h"
#include "panelstest.h"
#include "paneltext.h"
#include "repaintlog.h"
#include "tabular.h"
#include "theme.h"

using namespace panelstest;

namespace {

// Too long for any of the places tested, so it has to be wrapped and cut. It begins with a capital
// umlaut, which stays on the first line whatever is cut off.
const QString longName = QStringLiteral(
    "Übungsferien der Arbeitsgemeinschaft für Ökologie, Ästhetik und Überlieferung im "
    "Landkreis Osterholz-Scharmbeck mit Außenstelle Worpswede und Grasberg (Sonderregelung)");

enum class Where { CardSource, CardStatus, CountdownLabel, CountdownGreeting, DayCalendar };

struct InkCase {
    // Only a pointer: the characters belong to the static lists in inkCases().
    const char* name;
    Where where;
    QString text;
    qreal factor;
    // Counted from 0 in `text`: the Ä of GERÄTEZEIT is 3.
    int umlaut = -1;  // index of a capital umlaut whose dots must show; -1: none checked
    friend void PrintTo(const InkCase& c, std::ostream* os) { *os << c.name; }
};

// A panel of the layout's width at a factor, showing the case's text in one part.
struct Shown {
    // Puts the text into the one field of the frame that the case is about, builds the panel that
    // shows it, scales and sizes it, renders the frame and then looks up the part. The other
    // fields keep ordinary values.
    explicit Shown(const InkCase& c)
    {
        ClockState s = state("0941", "4. Stunde", 5, 600, 0.4);
        QString source = QStringLiteral("PTB-ZEIT");
        const std::string value = c.text.toStdString();
        const char* name = nullptr;
        switch (c.where) {
            case Where::CardSource:
                // Source and status are both on the card, so the two cases share the set-up; the
                // conditions in the shared branch tell them apart.
                source = c.text;
                [[fallthrough]];
            case Where::CardStatus:
                if (c.where == Where::CardStatus) s.status = value;
                panel = std::make_unique<ClockCard>();
                width = 648;
                name = c.where == Where::CardSource ? "source" : "status";
                break;
            case Where::CountdownLabel:
            case Where::CountdownGreeting:
                if (c.where == Where::CountdownLabel) {
                    s.label = value;
                } else {
                    // The greeting case carries no remaining time, so there is no countdown in its
                    // frame.
                    s.remaining.reset();
                    s.greeting = value;
                }
                panel = std::make_unique<CountdownPanel>();
                width = 648;
                name = c.where == Where::CountdownLabel ? "label" : "greeting";
                break;
            case Where::DayCalendar:
                s.calendar = value;
                panel = std::make_unique<DayView>();
                width = 355;
                name = "calendar";
                break;
        }
        const RenderFrame f{berlinMarch10(10, 0), source, s, false, false};
        const auto setScale = [&](qreal factor) {
            // The code reaches setScale() and render() through the concrete types, so it tries
            // each one; the panel is of exactly one of them and the other casts give null.
            if (auto* card = qobject_cast<ClockCard*>(panel.get())) card->setScale(factor);
            if (auto* countdown = qobject_cast<CountdownPanel*>(panel.get()))
                countdown->setScale(factor);
            if (auto* day = qobject_cast<DayView*>(panel.get())) day->setScale(factor);
        };
        setScale(c.factor);
        // `width` is in points, the widget's size in pixels: 355 at 2.8 is 994.
        const int pixels = int(std::lround(width * c.factor));
        // Panels whose height follows from their width are asked for it at the scaled width, so
        // the scale must be set before this.
        panel->resize(pixels, panel->hasHeightForWidth() ? panel->heightForWidth(pixels)
                                                         : panel->sizeHint().height());
        if (auto* card = qobject_cast<ClockCard*>(panel.get())) card->render(f);
        if (auto* countdown = qobject_cast<CountdownPanel*>(panel.get())) countdown->render(f);
        if (auto* day = qobject_cast<DayView*>(panel.get())) day->render(f);
        // The rendered text can need another number of lines than the empty panel, so the height
        // is asked for again.
        if (panel->hasHeightForWidth()) panel->resize(pixels, panel->heightForWidth(pixels));
        text = part(*panel, name);
    }
    // Owns the panel and with it the part that `text` points to; the pointer is valid only as long
    // as this object lives.
    std::unique_ptr<QWidget> panel;
    int width = 0;  // points
    PanelText* text = nullptr;
};

// The text drawn without any clipping where the part draws it: the same
// lines, font and baselines, on a transparent image of the panel's size.
QImage unclipped(const QWidget& panel, const PanelText& text)
{
    // The image starts transparent, so any alpha in it comes from the text alone.
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The part's box and font are in points; scaling the painter lets the code below work in
    // points while the image is in pixels.
    painter.scale(text.scale(), text.scale());
    QFont font = text.font();
    // The size that the part really draws with, which need not be the one its font was given.
    font.setPixelSize(text.usedPixelSize());
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics fm(font);
    const QRect box = text.box();
    // Same rule as in the part: the first baseline lies one ascent below the top of the box, and
    // each further line one font height lower.
    int baseline = box.top() + fm.ascent();
    for (const QString& line : text.lines()) {
        // Right-aligned lines each start at their own x, from their own width.
        const int x = text.alignment() & Qt::AlignRight
                          ? box.left() + box.width() - fm.horizontalAdvance(line)
                          : box.left();
        painter.drawText(QPoint(x, baseline), line);
        baseline += fm.height();
    }
    return image;
}

class TextInk : public testing::TestWithParam<InkCase> {};

TEST_P(TextInk, BoxHoldsEveryInkPixelAndStaysInItsPanel)
{
    const InkCase& c = GetParam();
    Shown shown(c);
    ASSERT_NE(shown.text, nullptr);
    // Without lines there would be no ink, and the count below would be zero for the wrong reason.
    ASSERT_FALSE(shown.text->lines().isEmpty());
    // geometry() is in pixels of the panel, like the image from unclipped(), while box() is in
    // points.
    const QRect box = shown.text->geometry();
    EXPECT_TRUE(shown.panel->rect().contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();

    const QImage ink = unclipped(*shown.panel, *shown.text);
    int outside = 0;
    // Alpha up to 24 of 255 is taken as the faint edge of antialiasing and not as ink.
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (qAlpha(ink.pixel(x, y)) > 24 && !box.contains(x, y)) ++outside;
    EXPECT_EQ(outside, 0) << "ink pixels outside the text's box";
}

class UmlautDots : public testing::TestWithParam<InkCase> {};

// The dots of a capital umlaut lie above the cap height: ink there, in the
// columns of the letter, shows that they are painted and not clipped.
TEST_P(UmlautDots, ShowAboveTheCapHeight)
{
    const InkCase& c = GetParam();
    Shown shown(c);
    ASSERT_NE(shown.text, nullptr);
    const PanelText& text = *shown.text;
    // The column computed below is the umlaut's only if the first line still begins with the text
    // up to and including that letter; wrapping or cutting must not have come before it.
    ASSERT_TRUE(text.lines().first().startsWith(c.text.left(c.umlaut + 1)));
    QFont font = text.font();
    font.setPixelSize(text.usedPixelSize());
    const QFontMetrics fm(font);
    const QString line = text.lines().first();
    const int lineLeft =
        text.alignment() & Qt::AlignRight ? text.box().width() - fm.horizontalAdvance(line) : 0;
    const qreal f = c.factor;
    // In points: as wide as the letter, from 4 above the cap height and 3.5 high. It ends half a
    // point above the cap height, so the top of the letter's body does not count as dots.
    const QRectF dotsPoints(
        text.box().left() + lineLeft + fm.horizontalAdvance(line.left(c.umlaut)),
        text.box().top() + fm.ascent() - fm.capHeight() - 4,
        fm.horizontalAdvance(line.mid(c.umlaut, 1)), 3.5);
    // From points to pixels, rounded outwards, then limited to the part's geometry. An empty
    // result means that the box leaves no room above the letter, which the assertion below
    // reports.
    const QRect dots = QRectF(dotsPoints.topLeft() * f, dotsPoints.size() * f)
                           .toAlignedRect()
                           .intersected(text.geometry());
    ASSERT_FALSE(dots.isEmpty());

    const QImage image = grab(*shown.panel);
    // The corner of the part's box serves as the background colour; pixels clearly different from
    // it count as ink.
    const QColor background = image.pixelColor(text.geometry().topLeft() + QPoint(0, 0));
    int inked = 0;
    for (int y = dots.top(); y <= dots.bottom(); ++y)
        for (int x = dots.left(); x <= dots.right(); ++x)
            if (!near(image.pixelColor(x, y), background, 40)) ++inked;
    EXPECT_GT(inked, 0) << "no dots above the cap height";
}

// Each text at each factor; `umlautsOnly`: the texts with a capital umlaut to
// check, at 1 and 2.
std::vector<InkCase> inkCases(bool umlautsOnly)
{
    std::vector<InkCase> cases;
    // The rows read best in this order; a few bytes of padding in a test table do not matter.
    struct Text {  // NOLINT(clang-analyzer-optin.performance.Padding)
        const char* name;
        Where where;
        QString text;
        // Has the meaning of InkCase::umlaut; texts with -1 are left out of the umlaut cases.
        int umlaut;
    };
    const Text texts[] = {
        {"SourceGeraetezeit", Where::CardSource, QStringLiteral("GERÄTEZEIT"), 3},
        {"SourceZeitFortgefuehrt", Where::CardSource, QStringLiteral("ZEIT FORTGEFÜHRT"), 12},
        {"StatusUebungsferien", Where::CardStatus, QStringLiteral("Übungsferien"), 0},
        {"StatusLongHolidayName", Where::CardStatus, longName, 0},
        {"LabelLongPeriodName", Where::CountdownLabel, longName.toUpper(), 0},
        {"GreetingUebungsferien", Where::CountdownGreeting, QStringLiteral("Schöne Übungsferien!"),
         -1},
        {"GreetingLongHolidayName", Where::CountdownGreeting, longName, 0},
        {"CalendarLongHolidayName", Where::DayCalendar,
         QStringLiteral("Nächste Ferien: ") + longName, -1},
    };
    // The names are joined to the text's name, so they use an underscore for the decimal point:
    // SourceGeraetezeitAt1_5.
    const struct {
        const char* name;
        qreal factor;
    } factors[] = {{"At1", 1}, {"At1_5", 1.5}, {"At2", 2}, {"At2_8", 2.8}};
    // One list for each value of `umlautsOnly`, so that the second call does not touch the strings
    // of the first.
    static std::vector<std::string> names[2];  // gtest keeps the pointers
    auto& kept = names[umlautsOnly];
    // The room must be there before the first c_str() is taken: if the vector grew, its strings
    // would move and short ones would leave dangling pointers. 8 texts × 4 factors make 32 names,
    // enough for one call per flag.
    kept.reserve(std::size(texts) * std::size(factors));
    for (const auto& t : texts)
        for (const auto& f : factors) {
            // Leaves 6 texts at 2 factors, 12 cases, for the umlaut test.
            if (umlautsOnly && (t.umlaut < 0 || (f.factor != 1 && f.factor != 2))) continue;
            kept.push_back(std::string(t.name) + f.name);
            cases.push_back({kept.back().c_str(), t.where, t.text, f.factor, t.umlaut});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Panels, TextInk, testing::ValuesIn(inkCases(false)),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Panels, UmlautDots, testing::ValuesIn(inkCases(true)),
                         [](const auto& info) { return std::string(info.param.name); });

// A holiday name of megabytes is laid out in the time of a short one: only
// what can show is measured.
TEST(LongText, MegabyteNameIsCutBeforeLayout)
{
    // 13 characters × 200000.
    const QString huge = QString(QStringLiteral("Sommerferien ")).repeated(200000);  // 2.6 MB
    // The name lands in `status`, from where it is copied to the greeting and the calendar; each
    // panel thus gets the whole text.
    ClockState s = state("0941", huge.toStdString());
    s.remaining.reset();
    s.greeting = s.status;
    s.calendar = s.status;
    ClockCard card;
    CountdownPanel countdown;
    DayView day;
    card.resize(648, 142);
    countdown.resize(648, 200);
    day.resize(355, 700);
    // Started after the panels and the state are built, so the limit covers the frame and the
    // three renders.
    QElapsedTimer timer;
    timer.start();
    const RenderFrame f{berlinMarch10(10, 0), QStringLiteral("PTB-ZEIT"), s, false, false};
    card.render(f);
    countdown.render(f);
    day.render(f);
    // Generous for a slow sanitizer build; the whole text takes minutes.
    EXPECT_LT(timer.elapsed(), 5000);
    // The casts to QWidget* give the three tuples one type, which the list in the loop needs. The
    // numbers are the lines each part may fill at most.
    for (const auto& [panel, name, lines] :
         {std::tuple{static_cast<QWidget*>(&card), "status", 2},
          std::tuple{static_cast<QWidget*>(&countdown), "greeting", 2},
          std::tuple{static_cast<QWidget*>(&day), "calendar", 3}}) {
        const PanelText* text = part(*panel, name);
        EXPECT_EQ(text->lineCount(), lines) << name;
        // U+2026, the ellipsis, shows that the text was cut and did not just end there.
        EXPECT_TRUE(text->lines().last().endsWith(QChar(0x2026))) << name;
        // The name for screen readers is cut as well and must not carry the megabytes.
        EXPECT_LE(text->accessibleName().size(), 2000) << name;
    }
}

}  // namespace

// Counting numbers are copied from pixmaps of their digits: every value shows
// the very pixels that the text drawn in its cells would, at every factor
// (a zoom step, the scaled window, the projector's large sizes).
TEST(CountingDigits, CopiesShowWhatTheTextDraws)
{
    struct Case {
        int size;  // of the font, in points
        qreal factor;
    };
    for (const auto [size, factor] : {Case{33, 1.0}, Case{33, 1.25}, Case{33, 1.5}, Case{33, 1.9},
                                      Case{33, 2.0}, Case{33, 2.8}, Case{120, 1.0}}) {
        // Destruction runs in reverse order, so the text goes before the panel and the log it was
        // given.
        RepaintLog log;
        QWidget panel;
        // 400 × 200 is meant for 33 points and grows with font and factor: at 120 points about
        // 1455 × 727.
        panel.resize(QSize(400, 200) * factor * size / 33);
        const QFont font = theme::uiFont(size, QFont::Bold);
        PanelText text(&log, &panel, font, theme::ink());
        text.setTabular(true);
        // The same opaque colour fills the comparison image below; otherwise the edges of the
        // digits would blend differently.
        text.setBackground(theme::yellow());
        text.setScale(factor);
        const QFontMetrics fm(font);
        for (int value = 0; value < 100; ++value) {
            const QString digits = QString::asprintf("%02d", value);
            text.setText(digits);
            // Laid out anew for each value, since the width is taken from the text just set.
            text.layOut(QPoint(16, 16), text.naturalWidth());
            // The comparison is exact and includes the format, so both images are brought to the
            // same one.
            const QImage copied =
                text.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QImage drawn(copied.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(theme::yellow());
            QPainter painter(&drawn);
            // The widget can reach beyond its box to hold the ink. The box's corner in pixels less
            // the widget's position is the box's offset in the grabbed image, and the digits are
            // drawn from there.
            painter.translate(text.box().left() * factor - text.x(),
                              text.box().top() * factor - text.y());
            painter.scale(factor, factor);
            painter.setFont(font);
            painter.setPen(theme::ink());
            panel::drawTabular(painter, QPointF(0, fm.ascent()), digits, panel::digitCell(fm));
            painter.end();
            EXPECT_EQ(copied, drawn) << digits.toStdString() << " at " << size << " × " << factor;
        }
    }
}

// The box of a counting number holds the ink of every value at every factor,
// also where a number of three digits runs past the width it was given.
TEST(CountingDigits, BoxHoldsTheInkOfEveryValue)
{
    for (const qreal factor : {1.0, 1.5, 2.8}) {
        RepaintLog log;
        QWidget panel;
        panel.resize(QSize(400, 200) * factor);
        const QFont font = theme::uiFont(55, QFont::Bold);
        PanelText text(&log, &panel, font, theme::ink());
        text.setTabular(true);
        text.setBackground(theme::yellow());
        text.setScale(factor);
        const QFontMetrics fm(font);
        // Every value below 100, then steps of 37 from 100 to 988, a sample of the three-digit
        // numbers that keeps the test short.
        for (int value = 0; value < 1000; value += value < 100 ? 1 : 37) {
            // Pads to two digits, so 5 becomes 05, while 100 stays as it is.
            const QString digits = QString::number(value).rightJustified(2, QLatin1Char('0'));
            text.setText(digits);
            // Always the width of two digit cells, so from 100 on the number overruns the width it
            // is given.
            text.layOut(QPoint(16, 16), 2 * panel::digitCell(fm));
            // As large as the panel, so its pixels compare directly with geometry(), with no
            // offset.
            QImage drawn(panel.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            painter.scale(factor, factor);
            painter.setFont(font);
            painter.setPen(Qt::black);
            panel::drawTabular(painter, QPointF(16, 16 + fm.ascent()), digits,
                               panel::digitCell(fm));
            painter.end();
            const QRect box = text.geometry();
            int outside = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (qAlpha(drawn.pixel(x, y)) > 24 && !box.contains(x, y)) ++outside;
            EXPECT_EQ(outside, 0) << digits.toStdString() << " at " << factor;
        }
    }
}
