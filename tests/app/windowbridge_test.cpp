// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowbridge.h"

#include <memory>
#include <vector>

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "appfixtures.h"
#include "clockview.h"
#include "mainwindow.h"
#include "theme.h"

namespace {

// Fixed answers for the callback that apply and schedule take, so that the palette a test expects
// depends on its arguments and not on the machine it runs on.
const windowbridge::DesktopDark desktopLight = [] { return false; };
const windowbridge::DesktopDark desktopDark = [] { return true; };

// Each test gets its own shown window around a bare content widget. The tests hand only content to
// windowbridge and then check what happened to the window around it.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the window sits in a unique_ptr. The content is a widget inside it, and Qt deletes
        // children with their parent, so a second owner here would delete it twice.
        content = new QWidget;
        window.reset(createMainWindow(content));
        window->move(40, 50);
        window->show();
        // Waiting here gives the window its native handle, which the pin test reads, and keeps the
        // events of showing it out of counters installed later. A fatal failure in SetUp makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Equal minimum and maximum sizes are what make a widget fixed, so checking the size alone
    // would miss limits that were left open or stale.
    void expectFixedContent(QSize size) const
    {
        EXPECT_EQ(content->size(), size);
        EXPECT_EQ(content->minimumSize(), size);
        EXPECT_EQ(content->maximumSize(), size);
        // The window itself cannot be resized either.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_EQ(window->size(), window->minimumSize());
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
};

struct ToleranceCase {
    const char* name;
    QSizeF current;
    bool differs;
};

// The limit itself still counts as equal. Against 680 by 362, 680.5 is off by 0.5 and does not
// differ, while 680.51 is off by 0.51 and does. Halves are exact in binary floating point, so the
// boundary row does not hinge on rounding.
TEST(WindowBridgeSize, ToleranceIsHalfAPointInEitherDimension)
{
    const QSizeF wanted(680, 362);
    const std::vector<ToleranceCase> cases = {
        {.name = "exact", .current = {680, 362}, .differs = false},
        {.name = "both within 0.5", .current = {680.4, 361.6}, .differs = false},
        {.name = "exactly 0.5 off", .current = {680.5, 361.5}, .differs = false},
        {.name = "width past tolerance", .current = {680.51, 362}, .differs = true},
        {.name = "height past tolerance", .current = {680, 361.49}, .differs = true},
        {.name = "the full layout", .current = {1080, 880}, .differs = true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowbridge::sizeDiffers(c.current, wanted), c.differs) << c.name;
    }
}

TEST_F(BridgeTest, LayoutSwitchResizesContentAndKeepsTopLeft)
{
    // Read back instead of assuming 40, 50, since the platform has the last word on where a window
    // lands.
    const QPoint topLeft = window->pos();
    expectFixedContent({680, 362});

    windowbridge::apply({.full = true, .pin = false, .appearance = "auto"}, content, desktopLight);
    expectFixedContent({1080, 880});
    EXPECT_EQ(window->pos(), topLeft);
    // Menu bar above the content: the window is taller by exactly the bar.
    EXPECT_EQ(window->width(), 1080);
    // QRect::bottom() is top + height - 1, so this says that the content's last row is the
    // window's last row. With a bar 22 high, the content would start at 22 and end at 22 + 880 - 1
    // = 901, in a window 902 high.
    EXPECT_EQ(content->geometry().bottom(), window->height() - 1);

    // The way back has to shrink a widget whose minimum is 1080 by 880. Qt clamps a resize to the
    // limits, so these must change along with the size.
    windowbridge::apply({.full = false, .pin = false, .appearance = "auto"}, content, desktopLight);
    expectFixedContent({680, 362});
    EXPECT_EQ(window->pos(), topLeft);
}

TEST_F(BridgeTest, WindowAlreadyAsWantedIsNotResized)
{
    EventCounter resizes(window.get(), QEvent::Resize);
    EventCounter moves(window.get(), QEvent::Move);
    windowbridge::apply({.full = false, .pin = false, .appearance = "light"}, content,
                        desktopLight);
    // Delivers whatever apply may have posted. Without this turn of the event loop, a late resize
    // or move would go uncounted and the test would pass wrongly.
    QCoreApplication::processEvents();
    EXPECT_EQ(resizes.count, 0);
    EXPECT_EQ(moves.count, 0);
    expectFixedContent({680, 362});
}

TEST_F(BridgeTest, RightSizeWithLiftedLimitsGetsLimitsBackWithoutResize)
{
    // 680 by 362 lies within the widened range, so the size stays right and only the limits are
    // wrong. A matching size is therefore no reason for apply to leave the limits alone.
    content->setMinimumSize(0, 0);
    content->setMaximumSize(10000, 10000);
    EventCounter resizes(content, QEvent::Resize);
    windowbridge::apply({.full = false, .pin = false, .appearance = "light"}, content,
                        desktopLight);
    QCoreApplication::processEvents();
    EXPECT_EQ(resizes.count, 0);
    expectFixedContent({680, 362});
}

// QWidget::setWindowFlags hides a window when it changes its flags. The hide count, the visibility
// and the unchanged handle together rule out that route, which would make the window flicker or
// lose its place.
TEST_F(BridgeTest, PinRaisesLevelInPlaceAndUnpinReturnsIt)
{
    const QWindow* handle = window->windowHandle();
    const QPoint topLeft = window->pos();
    EventCounter hides(window.get(), QEvent::Hide);

    windowbridge::apply({.full = false, .pin = true, .appearance = "auto"}, content, desktopLight);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The widget and its QWindow keep separate flags, so both are checked: one could change
    // without the other.
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // Unchanged value: nothing to do, and still the same native window.
    windowbridge::apply({.full = false, .pin = true, .appearance = "auto"}, content, desktopLight);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    windowbridge::apply({.full = false, .pin = false, .appearance = "auto"}, content, desktopLight);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    EXPECT_EQ(hides.count, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowHandle(), handle);
    EXPECT_EQ(window->pos(), topLeft);
}

struct AppearanceCase {
    const char* name;
    const char* appearance;
    bool desktopIsDark;
    bool dark;  // expected palette
};

// Only the exact texts "dark" and "light" choose a palette themselves; other text falls back to
// the desktop. "Dark" on a light desktop therefore gives the light palette, and "sepia" on a dark
// one the dark palette.
TEST_F(BridgeTest, AppearanceChoosesOwnPaletteOrFollowsDesktop)
{
    const std::vector<AppearanceCase> cases = {
        {.name = "dark on a light desktop",
         .appearance = "dark",
         .desktopIsDark = false,
         .dark = true},
        {.name = "light on a dark desktop",
         .appearance = "light",
         .desktopIsDark = true,
         .dark = false},
        {.name = "auto on a dark desktop",
         .appearance = "auto",
         .desktopIsDark = true,
         .dark = true},
        {.name = "auto on a light desktop",
         .appearance = "auto",
         .desktopIsDark = false,
         .dark = false},
        {.name = "empty follows the desktop",
         .appearance = "",
         .desktopIsDark = true,
         .dark = true},
        {.name = "compared exactly", .appearance = "Dark", .desktopIsDark = false, .dark = false},
        {.name = "unknown text", .appearance = "sepia", .desktopIsDark = true, .dark = true},
    };
    for (const auto& c : cases) {
        // Start from the opposite palette so that every row must set one.
        window->setPalette(theme::palette(!c.dark));
        windowbridge::apply({.full = false, .pin = false, .appearance = c.appearance}, content,
                            c.desktopIsDark ? desktopDark : desktopLight);
        EXPECT_EQ(window->palette(), theme::palette(c.dark)) << c.name;
        EXPECT_EQ(content->palette(), theme::palette(c.dark)) << c.name << " (inherited)";
    }
}

TEST_F(BridgeTest, UnchangedAppearanceSetsNoPalette)
{
    windowbridge::apply({.full = false, .pin = false, .appearance = "dark"}, content, desktopLight);
    // Installed after the first apply, which may itself have to change the palette.
    EventCounter changes(window.get(), QEvent::PaletteChange);
    windowbridge::apply({.full = false, .pin = false, .appearance = "dark"}, content, desktopLight);
    // The text changes from "dark" to "auto" but the outcome is still dark, so what counts as
    // unchanged is the resulting palette, not the setting.
    windowbridge::apply({.full = false, .pin = false, .appearance = "auto"}, content, desktopDark);
    EXPECT_EQ(changes.count, 0);
}

// The view test at the end relies on this: a foreign title that has been put back shows that apply
// has run.
TEST_F(BridgeTest, TitleIsRestored)
{
    window->setWindowTitle(QStringLiteral("anders"));
    windowbridge::apply({.full = false, .pin = false, .appearance = "auto"}, content, desktopLight);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Klingelwerk"));
}

// A parentless widget is its own window() in Qt, so apply must tell this case apart or it would
// resize and pin the loose widget itself.
TEST(WindowBridgeApply, ContentOutsideAnyWindowChangesNothing)
{
    QWidget loose;
    loose.resize(100, 80);
    int asked = 0;
    windowbridge::apply({.full = true, .pin = true, .appearance = "auto"}, &loose, [&asked] {
        ++asked;
        return true;
    });
    EXPECT_EQ(loose.size(), QSize(100, 80));
    EXPECT_EQ(loose.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_FALSE(loose.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The desktop is not even asked, although "auto" would need its answer.
    EXPECT_EQ(asked, 0);
    // No expectation follows; the test passes if the call with a null content returns.
    windowbridge::apply({.full = true, .pin = true, .appearance = "auto"}, nullptr, desktopDark);
}

TEST_F(BridgeTest, EachScheduleRunsOnceLaterWithItsOwnSnapshotInOrder)
{
    int steps = 0;
    // Each step with "auto" asks the desktop once, so this count equals the number of steps that
    // ran.
    const windowbridge::DesktopDark counting = [&steps] {
        ++steps;
        return false;
    };
    windowbridge::schedule({.full = true, .pin = true, .appearance = "auto"}, content, counting);
    windowbridge::schedule({.full = false, .pin = true, .appearance = "auto"}, content, counting);
    windowbridge::schedule({.full = true, .pin = false, .appearance = "auto"}, content, counting);
    // Nothing happens on the turn that scheduled them.
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(content->size(), QSize(680, 362));

    QCoreApplication::processEvents();
    // Merging the requests into the latest would give 1. The final state comes from the third
    // snapshot, full and not pinned; in reverse order the first would win and leave the window
    // pinned.
    EXPECT_EQ(steps, 3);
    expectFixedContent({1080, 880});
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(BridgeTest, StepForDestroyedContentDoesNothing)
{
    int steps = 0;
    windowbridge::schedule({.full = true, .pin = true, .appearance = "auto"}, content, [&steps] {
        ++steps;
        return false;
    });
    // The step is already queued when its content dies, so it must notice that before touching the
    // pointer. The window lives on and must stay unpinned.
    delete content;
    content = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The real view in the real window: its renders reach the window through the
// event loop.
TEST(WindowBridgeView, ViewRendersDriveTheWindow)
{
    // The tests of one run share a settings file, and a layout or pin kept by another test would
    // break the sizes expected below. It is cleared before the view is built.
    QSettings().clear();
    // Declared before the window so that it is destroyed after it: the view holds a plain pointer
    // to the model.
    auto model = quietModel(SchoolClock());
    auto* view = new ClockView(model.get(), nullptr);
    std::unique_ptr<QWidget> window(createMainWindow(view));
    windowbridge::connect(view);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The first render reaches the window through the event loop.
    window->setWindowTitle(QStringLiteral("anders"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("anders"));  // not on the same turn
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->windowTitle() == QStringLiteral("Klingelwerk"); }, 2000));
    EXPECT_EQ(view->size(), QSize(680, 362));

    // A render with the settings already applied costs the window nothing.
    window->setWindowTitle(QStringLiteral("anders"));
    // Renders again with nothing changed. The wait after it gives a queued step time to run, and
    // the foreign title surviving shows that none did.
    model->update();
    QTest::qWait(50);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("anders"));
    EXPECT_EQ(view->size(), QSize(680, 362));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    QPushButton* layoutButton = nullptr;
    // The button is found by its visible text, so a changed label fails at the assertion below
    // rather than at the click.
    for (auto* button : view->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Schultag")) layoutButton = button;
    }
    ASSERT_NE(layoutButton, nullptr);
    // Where the full layout fits as well, so that the corner stays.
    window->move(40, 50);
    const QPoint topLeft = window->pos();
    layoutButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->size() == QSize(1080, 880); }, 2000));
    EXPECT_EQ(view->maximumSize(), QSize(1080, 880));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Klingelwerk"));  // a changed setting applies
    EXPECT_EQ(window->pos(), topLeft);
    // Takes the window and the view in it down while the model still exists.
    window.reset();
}

}  // namespace
