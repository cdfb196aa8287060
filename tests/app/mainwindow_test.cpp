// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "appfixtures.h"
#include "clockview.h"
#include "desktopprefs.h"
#include "paneltext.h"
#include "projectorview.h"

namespace {

// Exercises the main window from its menus and keys to its place, zoom and full screen. The first
// fixture builds a plain window around an empty content widget; the second opens windows on a
// settings file of its own, so that a second window stands for the next start of the program. The
// later tests rely on the two screens laid out side by side in the test program's main(). Moves,
// stored settings and full screen take effect with a delay, so those tests wait for the result
// before comparing. This helper gives the primary screen's usable area, where a window without a
// place of its own is centred.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A window's frame, the screens present, and whether the frame counts as visible on them.
struct ScreenCase {
    const char* name;
    QRect frame;
    QList<QRect> screens;
    bool onScreen;
};

TEST(MainWindowScreens, FrameCountsAsShownWhenItOverlapsAnyScreen)
{
    // Covers the columns 0 to 1919; the second screen starts at 1920, directly beside it.
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    // One shared pixel is enough: the frame at (1900, 1000) has just 20 × 80 pixels on the first
    // screen and still counts. A frame that starts at x = 1920 shares none with a screen whose
    // last column is 1919, and with no screens nothing can be shown.
    const std::vector<ScreenCase> cases = {
        {.name = "inside", .frame = {100, 100, 680, 390}, .screens = {left}, .onScreen = true},
        {.name = "mostly off",
         .frame = {1900, 1000, 680, 390},
         .screens = {left},
         .onScreen = true},
        {.name = "on the second screen",
         .frame = {2500, 500, 680, 390},
         .screens = {left, right},
         .onScreen = true},
        {.name = "where a screen was",
         .frame = {2500, 500, 680, 390},
         .screens = {left},
         .onScreen = false},
        {.name = "touching the edge only",
         .frame = {1920, 0, 680, 390},
         .screens = {left},
         .onScreen = false},
        {.name = "no screens", .frame = {100, 100, 680, 390}, .screens = {}, .onScreen = false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameOnAnyScreen(c.frame, c.screens), c.onScreen) << c.name;
}

// A fresh window for each test. The content is an empty widget, so sizes come from the window's
// own rules and not from what a real view would ask for.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Not deleted here: the window takes the content in as a child and deletes it with itself.
        content = new QWidget;
        window.reset(createMainWindow(content));
    }

    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
};

TEST_F(MainWindowTest, CreatedTitledFixedAndCentred)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Klingelwerk"));
    // The compact layout at zoom 1, the size on which the zoomed sizes in the tests below are
    // based.
    EXPECT_EQ(content->size(), QSize(680, 362));
    EXPECT_EQ(window->width(), 680);
    EXPECT_GT(window->height(), 362);  // the menu bar lies above the content
    // Equal limits are what makes the window fixed in size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    // The fixture's pointer owns the window. If closing deleted it as well, it would be deleted
    // twice.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));

    const QPoint centre = window->frameGeometry().center();
    // Two pixels of slack, because the centre of an even width or height falls between two pixels
    // and is rounded.
    EXPECT_LE((centre - available().center()).manhattanLength(), 2);
}

// Shows a separator as "-", so that one comparison covers the texts, their order and the groups.
QStringList itemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* item : menu->actions())
        texts.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return texts;
}

TEST_F(MainWindowTest, MenusHoldAboutQuitAndTheViewItems)
{
    const auto bars = window->findChildren<QMenuBar*>();
    ASSERT_EQ(bars.size(), 1);
    const auto menus = bars.front()->actions();
    ASSERT_EQ(menus.size(), 2);
    // Checked before the menu is used, since a plain action in the bar would have none.
    ASSERT_NE(menus.front()->menu(), nullptr);
    EXPECT_EQ(menus.front()->text(), QStringLiteral("Klingelwerk"));
    const auto items = menus.front()->menu()->actions();
    EXPECT_EQ(itemTexts(menus.front()->menu()),
              (QStringList{"Über Klingelwerk", "-", "Klingel abgleichen", "Abgleich zurücksetzen",
                           "-", "Klingelwerk beenden"}));
    EXPECT_EQ(items.front()->text(), QStringLiteral("Über Klingelwerk"));
    EXPECT_TRUE(items.at(1)->isSeparator());
    EXPECT_EQ(items.back()->text(), QStringLiteral("Klingelwerk beenden"));
    // The desktop's quit keys, which are Ctrl+Q wherever the desktop has any.
    const QList<QKeySequence> desktop = QKeySequence::keyBindings(QKeySequence::Quit);
    // Some desktops define no quit key at all; the item must then still have Ctrl+Q. Otherwise it
    // takes the desktop's whole list and not just the first key.
    EXPECT_EQ(
        items.back()->shortcuts(),
        desktop.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : desktop);

    ASSERT_NE(menus.back()->menu(), nullptr);
    EXPECT_EQ(menus.back()->text(), QStringLiteral("Ansicht"));
    EXPECT_EQ(itemTexts(menus.back()->menu()),
              (QStringList{"Kompakt", "Schultag", "Leiste", "-", "Vollbild", "-", "Größer",
                           "Kleiner", "Originalgröße"}));
}

// Searches the actions the window itself holds, not the menus, so it finds items whose keys must
// work without the menu bar. It returns null without recording a failure; the tests check that
// where they first use an item.
QAction* actionNamed(const QWidget& window, const char* text)
{
    for (QAction* action : window.actions())
        if (action->text() == QString::fromUtf8(text)) return action;
    return nullptr;
}

// The layouts are radio items that follow the layout shown, whoever chose it.
TEST_F(MainWindowTest, LayoutItemsAreRadioItemsOfTheLayoutShown)
{
    // createMainWindow() returns a plain QWidget pointer; the cast relies on the object being a
    // MainWindow.
    auto* main = static_cast<MainWindow*>(window.get());
    const char* items[] = {"Kompakt", "Schultag", "Leiste"};
    for (const char* item : items) {
        QAction* action = actionNamed(*window, item);
        ASSERT_NE(action, nullptr) << item;
        EXPECT_TRUE(action->isCheckable()) << item;
        ASSERT_NE(action->actionGroup(), nullptr) << item;
        // Exclusive groups uncheck the old item when another is checked, which the loop below
        // depends on.
        EXPECT_TRUE(action->actionGroup()->isExclusive()) << item;
    }
    struct Case {
        ViewLayout layout;
        const char* checked;
    };
    // Ends where it began, so that each layout is also left again and a check that stays behind is
    // noticed.
    const Case cases[] = {{ViewLayout::Compact, "Kompakt"},
                          {ViewLayout::Strip, "Leiste"},
                          {ViewLayout::Full, "Schultag"},
                          {ViewLayout::Compact, "Kompakt"}};
    EXPECT_TRUE(actionNamed(*window, "Kompakt")->isChecked());
    for (const Case& c : cases) {
        // Changed through the window and not through the item: the check has to follow the layout
        // and not the click.
        main->showLayout(c.layout);
        // All three items are looked at after each change, so exactly one of them may be checked.
        for (const char* item : items)
            EXPECT_EQ(actionNamed(*window, item)->isChecked(), std::strcmp(item, c.checked) == 0)
                << c.checked << " shown, " << item;
    }
}

// Ctrl+T keeps switching between the compact and the full layout; from the
// strip it goes back to the compact one. The strip is one line without the
// menu bar and without a title bar.
TEST_F(MainWindowTest, CtrlTSwitchesCompactAndFullAndLeavesTheStrip)
{
    auto* main = static_cast<MainWindow*>(window.get());
    auto* bar = window->findChild<QMenuBar*>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QAction* switchLayout = nullptr;
    // Found by its key and not by its text, which changes with what the key would do.
    for (QAction* action : window->actions())
        if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_T))) switchLayout = action;
    ASSERT_NE(switchLayout, nullptr);
    // One action with the layout and content size it must lead to.
    struct Step {
        const char* name;
        std::function<void()> act;
        ViewLayout want;
        QSize content;
    };
    // The steps run on the same window and each starts from the layout the one before it left, so
    // their order matters: "Ctrl+T in the strip" tests the strip only because Ctrl+3 comes right
    // before it.
    const Step steps[] = {
        {"Ctrl+T", [&] { switchLayout->trigger(); }, ViewLayout::Full, {1080, 880}},
        {"Ctrl+T again", [&] { switchLayout->trigger(); }, ViewLayout::Compact, {680, 362}},
        {"Ctrl+3",
         [&] { actionNamed(*window, "Leiste")->trigger(); },
         ViewLayout::Strip,
         {420, 56}},
        {"Ctrl+T in the strip", [&] { switchLayout->trigger(); }, ViewLayout::Compact, {680, 362}},
        {"Ctrl+2",
         [&] { actionNamed(*window, "Schultag")->trigger(); },
         ViewLayout::Full,
         {1080, 880}},
        {"Ctrl+3 from the full layout",
         [&] { actionNamed(*window, "Leiste")->trigger(); },
         ViewLayout::Strip,
         {420, 56}},
        {"Ctrl+1",
         [&] { actionNamed(*window, "Kompakt")->trigger(); },
         ViewLayout::Compact,
         {680, 362}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(main->viewLayout(), step.want) << step.name;
        EXPECT_EQ(content->size(), step.content) << step.name;
        // The menu bar and the window's frame go and come back together with the strip, and both
        // are checked after each step.
        const bool strip = step.want == ViewLayout::Strip;
        EXPECT_EQ(bar->isVisible(), !strip) << step.name;
        EXPECT_EQ(window->windowFlags().testFlag(Qt::FramelessWindowHint), strip) << step.name;
        // Exactly the content in the strip; the menu bar above it otherwise.
        if (strip) {
            // Only the strip can be compared exactly; in the other layouts the height of the menu
            // bar depends on the style and the font.
            EXPECT_EQ(window->size(), step.content) << step.name;
        }
    }
}

// The strip's right click: the layouts, the pin, the zoom and the way out.
TEST_F(MainWindowTest, TheStripsMenuHoldsLayoutsPinZoomAndQuit)
{
    // The menu hangs in no menu bar, so it is looked up by its object name.
    auto* menu = window->findChild<QMenu*>(QStringLiteral("stripMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(itemTexts(menu),
              (QStringList{"Kompakt", "Schultag", "Leiste", "-", "Anheften", "-", "Größer",
                           "Kleiner", "Originalgröße", "-", "Klingelwerk beenden"}));
    // The same items as the menu bar's, so that checks and keys agree.
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && item->text() != QStringLiteral("Anheften")) {
            // Compares the action itself and not its text: a copy with the same name would have a
            // check mark of its own.
            EXPECT_TRUE(window->actions().contains(item)) << item->text().toStdString();
        }
}

// An item and one key it must react to; an item with several keys has several rows.
struct KeyCase {
    const char* item;
    QKeySequence key;
};

TEST_F(MainWindowTest, ViewItemsHaveTheirKeys)
{
    // "Größer" has three keys: Ctrl with plus, Ctrl with the equals sign, which is the same key
    // without Shift on many keyboards, and the plus of the keypad, which Qt tells apart by a
    // modifier. "Kompakt oder Schultag" is the item behind Ctrl+T.
    const std::vector<KeyCase> cases = {
        {.item = "Kompakt", .key = QKeySequence(Qt::CTRL | Qt::Key_1)},
        {.item = "Schultag", .key = QKeySequence(Qt::CTRL | Qt::Key_2)},
        {.item = "Leiste", .key = QKeySequence(Qt::CTRL | Qt::Key_3)},
        {.item = "Kompakt oder Schultag", .key = QKeySequence(Qt::CTRL | Qt::Key_T)},
        {.item = "Vollbild", .key = QKeySequence(Qt::Key_F11)},
        {.item = "Größer", .key = QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {.item = "Größer", .key = QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {.item = "Größer",
         .key = QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)},
        {.item = "Kleiner", .key = QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {.item = "Originalgröße", .key = QKeySequence(Qt::CTRL | Qt::Key_0)},
    };
    for (const auto& c : cases) {
        const QAction* found = nullptr;
        // The window holds every item, so that the keys work without the menu bar.
        for (const QAction* action : window->actions())
            if (action->text() == QString::fromUtf8(c.item)) found = action;
        // Stops here when the item is missing, as the next line reads its shortcuts.
        ASSERT_NE(found, nullptr) << c.item;
        EXPECT_TRUE(found->shortcuts().contains(c.key))
            << c.item << " " << c.key.toString().toStdString();
    }
}

TEST_F(MainWindowTest, BringToFrontCentresAWindowOffEveryScreen)
{
    // Shown before, as when a display was disconnected, so its frame is known.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Far to the right of the projector as well, which ends at x = 2943, so no screen shows any
    // part of the window.
    window->move(available().right() + 5000, available().bottom() + 5000);
    bringToFront(window.get());
    EXPECT_TRUE(window->isVisible());
    // Centred on the primary screen, within the two pixels that rounding may take.
    EXPECT_LE((window->frameGeometry().center() - available().center()).manhattanLength(), 2);
}

TEST_F(MainWindowTest, BringToFrontKeepsAWindowThatOverlapsAScreen)
{
    // Partly off the screen still counts as on it.
    const QPoint partlyOff(available().right() - 100, available().top() + 30);
    // Wholly on the primary screen and away from its centre, so a window that was centred by
    // mistake would be noticed.
    const QPoint inside(available().left() + 30, available().top() + 40);
    for (const QPoint& where : {inside, partlyOff}) {
        // The window is moved before it was ever shown in the first turn, so bringToFront() also
        // has to respect a place given to a hidden window.
        window->move(where);
        bringToFront(window.get());
        EXPECT_EQ(window->pos(), where);
    }
}

TEST_F(MainWindowTest, BringToFrontRestoresAMinimisedWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Adds the flag to the present state, as a window manager does, and keeps whatever else is
    // set.
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(window->isMinimized());
    bringToFront(window.get());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

// The window on the test's two screens: "Gross" (1920 × 1200, primary) and
// "Projektor" (1024 × 768, right of it), with its own settings file.
class PlacedWindowTest : public ::testing::Test {
protected:
    // Builds a window on the test's settings file without showing it; tests that depend on the
    // real frame or on screen changes show it themselves. Opening a second one after the first is
    // the next start of the program. The content belongs to the window.
    std::unique_ptr<MainWindow> open(const QString& screen = {}, bool fullScreen = false)
    {
        auto window = std::make_unique<MainWindow>(
            new QWidget,
            MainWindow::Options{
                .settingsFile = settingsFile(), .screen = screen, .fullScreen = fullScreen});
        return window;
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("Klingelwerk.conf")); }
    // Opens the file anew, so it gives what the window has stored and not what it holds in its
    // members. A key that was not written gives an invalid value, which tests use to wait for the
    // delayed write.
    QVariant stored(const QString& key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(key);
    }
    // Null when no screen has the name. Tests use the result directly, so they need the two
    // screens that main() sets up for the offscreen platform.
    static QScreen* screenNamed(const char* name)
    {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == QLatin1String(name)) return s;
        return nullptr;
    }
    static QWidget* contentOf(const MainWindow& window)
    {
        // The layout holds the menu bar apart; its one item is the content.
        QLayoutItem* item = window.layout()->itemAt(0);
        // Null for an empty layout, which the caller may check before it looks at the size.
        return item ? item->widget() : nullptr;
    }

    // A new folder for each test, so no test starts from the place or zoom another one stored. It
    // outlives the windows, which are local to the test bodies.
    QTemporaryDir dir;
};

TEST_F(PlacedWindowTest, ZoomStepsGrowTheWindowAndPersist)
{
    // Nothing is stored yet, so the zoom starts at 1. The steps upward from there are 1.25, 1.5
    // and 2.
    auto window = open();
    QWidget* content = contentOf(*window);
    ASSERT_NE(content, nullptr);
    window->zoomIn();
    EXPECT_EQ(window->zoom(), 1.25);
    EXPECT_EQ(content->size(), QSize(850, 453));  // 452.5 rounded
    window->zoomIn();
    window->zoomIn();
    // Two more steps lead over 1.5 to 2: 680 × 2 = 1360 and 362 × 2 = 724.
    EXPECT_EQ(content->size(), QSize(1360, 724));
    EXPECT_EQ(window->width(), 1360);
    EXPECT_EQ(stored(QStringLiteral("zoom")).toDouble(), 2.0);
    // Goes back one step, from 2 to 1.5, and not by a fixed amount.
    window->zoomOut();
    EXPECT_EQ(window->zoom(), 1.5);
    // Gone before the next window opens, as at a real end of the program.
    window.reset();

    // The next start comes back at the stored step, and Ctrl+0 returns to 1.
    auto again = open();
    EXPECT_EQ(again->zoom(), 1.5);
    // 680 × 1.5 = 1020 and 362 × 1.5 = 543.
    EXPECT_EQ(contentOf(*again)->size(), QSize(1020, 543));
    again->resetZoom();
    EXPECT_EQ(contentOf(*again)->size(), QSize(680, 362));
    // A missing key would read as 0, so this also shows that the return to 1 is written and not
    // just left out.
    EXPECT_EQ(stored(QStringLiteral("zoom")).toDouble(), 1.0);
}

TEST_F(PlacedWindowTest, ZoomStopsAtTheScreen)
{
    // 1024 / 680 leaves room for 1.5, not for 2.
    auto window = open(QStringLiteral("Projektor"));
    // More calls than there are steps up to 2, so the window is really held back by the screen and
    // further calls change nothing.
    for (int i = 0; i < 6; ++i) window->zoomIn();
    EXPECT_EQ(window->zoom(), 1.5);
    // The frame counts too, not only the content: 1020 of the 1024 pixels are already taken by the
    // content at 1.5.
    EXPECT_TRUE(screenNamed("Projektor")->availableGeometry().contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
}

TEST_F(PlacedWindowTest, FullLayoutIsWholeOnASmallScreen)
{
    auto window = open(QStringLiteral("Projektor"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The flag chooses between the full layout (true) and the compact one (false).
    window->showLayout(true);
    const QRect available = screenNamed("Projektor")->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry())) << window->frameGeometry().y();
    // The full layout is 1080 × 880 at factor 1, too wide and too high for 1024 × 768, so it has
    // to be scaled below the zoom step.
    EXPECT_LT(window->scale(), 1.0);
    // The height is the tighter side: 768 / 880 is about 0.87, while 1024 / 1080 is about 0.95.
    // The window therefore uses the full height and leaves some width free.
    EXPECT_EQ(window->frameGeometry().height(), available.height());
    // Back in the compact layout the zoom step holds again.
    window->showLayout(false);
    // The smaller factor belonged to the full layout alone and must not have changed the zoom
    // step.
    EXPECT_EQ(window->scale(), 1.0);
    EXPECT_EQ(contentOf(*window)->size(), QSize(680, 362));
}

TEST_F(PlacedWindowTest, FullScreenFillsTheScreenAndComesBack)
{
    auto window = open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A place away from the centre, so that coming back there cannot be mistaken for being centred
    // again.
    window->move(100, 120);
    const QSize windowed = window->size();
    auto* bar = window->findChild<QMenuBar*>();

    window->setFullScreenMode(true);
    // Full screen reaches the whole screen only after the window system has answered, hence the
    // wait. The geometry is compared with the entire screen and not with its available area.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->geometry() == screenNamed("Gross")->geometry(); }, 2000));
    EXPECT_FALSE(bar->isVisible());
    // The compact layout fills the width: 1920 / 680; centred in the height.
    EXPECT_NEAR(window->scale(), 1920.0 / 680, 1e-9);
    QWidget* content = contentOf(*window);
    EXPECT_EQ(content->width(), 1920);
    // Half of the screen's 1200 pixels, with one pixel of slack for rounding. At this factor the
    // content is about 1022 high, so there is space above and below it.
    EXPECT_LE(std::abs(content->geometry().center().y() - 600), 1);

    window->showLayout(true);
    // Here the height decides: 1200 / 880 is about 1.36, while the width would allow 1920 / 1080,
    // about 1.78.
    EXPECT_NEAR(window->scale(), 1200.0 / 880, 1e-9);
    // Back to the compact layout before full screen is left, since the size noted at the start is
    // the compact one.
    window->showLayout(false);

    window->setFullScreenMode(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == windowed; }, 2000));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(window->pos(), QPoint(100, 120));
    // Full screen needs the size limits lifted; afterwards the window has to be fixed again.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

// Full screen shows the projector's view in the clock's place, at the
// screen's own size: Ctrl+T switches its variant, its bar's menu holds the
// window's menus, and "Vollbild beenden" brings the window back as it was.
TEST_F(PlacedWindowTest, FullScreenShowsTheProjectorAndComesBack)
{
    // Declared before the window so that it is destroyed after it: the view inside the window
    // keeps a pointer to the model. The same holds for the desktop preferences below.
    const std::unique_ptr<ClockModel> model = quietModel(SchoolClock{std::vector<Holiday>{}});
    // No connection is registered under this name, so it stays unconnected and the preferences
    // cannot depend on the desktop the test runs on.
    DesktopPreferences desktop{QDBusConnection(QStringLiteral("projector-test-no-bus"))};
    ClockView::Options viewOptions;
    viewOptions.settingsFile = settingsFile();
    viewOptions.desktop = &desktop;
    // Owned by the window, which takes it as its content.
    auto* view = new ClockView(model.get(), viewOptions);
    MainWindow::Options windowOptions;
    windowOptions.settingsFile = settingsFile();
    MainWindow window(view, windowOptions);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize windowed = window.size();
    // The projector's view exists from the start and is only hidden, so the pointer stays good
    // through the change to full screen and back.
    ProjectorView* projector = window.projector();
    ASSERT_NE(projector, nullptr);
    EXPECT_FALSE(projector->isVisible());

    window.setFullScreenMode(true);
    const QSize screen = screenNamed("Gross")->geometry().size();
    // Stops the test if the size is never reached, as the later checks assume the projector is
    // laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return projector->size() == screen; }, 2000));
    EXPECT_FALSE(view->isVisible());
    // The view is hidden but still at work: it feeds the projector in this state.
    EXPECT_TRUE(view->projecting());
    // 10:00 in the 3rd lesson, which ends at 10:30.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return projector->findChild<PanelText*>(QStringLiteral("countMinutes"))->text() ==
                   QStringLiteral("30");
        },
        2000));

    // Found by its key, because the text changes twice in this test.
    QAction* layoutItem = nullptr;
    for (QAction* action : window.actions())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_T)) layoutItem = action;
    ASSERT_NE(layoutItem, nullptr);
    // The text names what the key would switch to, not what is shown: with the countdown alone it
    // offers the countdown with the school day, and after the switch the countdown again.
    EXPECT_EQ(layoutItem->text(), QStringLiteral("Countdown + Schultag"));
    layoutItem->trigger();
    EXPECT_EQ(projector->variant(), ProjectorView::Variant::CountdownDay);
    EXPECT_EQ(layoutItem->text(), QStringLiteral("Countdown"));
    // The key must only change the projector's variant here; the layout of the hidden clock view
    // stays compact for the way back.
    EXPECT_FALSE(view->full());

    // There is no menu bar in full screen, so this button's menu is the way to the window's two
    // menus.
    QMenu* menu = projector->findChild<QPushButton*>(QStringLiteral("menuButton"))->menu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Klingelwerk"), QStringLiteral("Ansicht")}));

    // The mode changes within the click, while the window's size follows later and is waited for.
    projector->findChild<QPushButton*>(QStringLiteral("leaveFullScreen"))->click();
    EXPECT_FALSE(window.fullScreenMode());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == windowed; }, 2000));
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(projector->isVisible());
    EXPECT_FALSE(view->projecting());
    // The view comes back at its compact size and not at the size it would need on the full
    // screen.
    EXPECT_EQ(view->size(), QSize(680, 362));
    EXPECT_EQ(layoutItem->text(), QStringLiteral("Kompakt oder Schultag"));
}

TEST_F(PlacedWindowTest, PlaceIsStoredAfterMovingAndComesBack)
{
    {
        // The first run of the program, in a block of its own so that its window is gone before
        // the second one opens.
        auto window = open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->move(2000, 100);  // onto the projector
        // The place is written some time after the last move, not during it, so the test waits for
        // the key to appear.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return stored(QStringLiteral("windowPosition")).isValid(); }, 2000));
        EXPECT_EQ(stored(QStringLiteral("windowPosition")).toPoint(), QPoint(2000, 100));
        // The screen's name is stored beside the position.
        EXPECT_EQ(stored(QStringLiteral("windowScreen")).toString(), QStringLiteral("Projektor"));
    }
    auto again = open();
    EXPECT_EQ(again->pos(), QPoint(2000, 100));
    // The position alone decides this: x = 2000 lies on the projector, which starts at 1920.
    EXPECT_EQ(again->screen(), screenNamed("Projektor"));

    // Asked for the other screen, the window goes there, centred.
    auto elsewhere = open(QStringLiteral("Gross"));
    EXPECT_EQ(elsewhere->screen(), screenNamed("Gross"));
    // The stored place would be on the projector; a screen asked for by name goes before it.
    EXPECT_LE(
        (elsewhere->frameGeometry().center() - screenNamed("Gross")->availableGeometry().center())
            .manhattanLength(),
        2);
}

TEST_F(PlacedWindowTest, StoredPlaceOffTheScreensIsIgnored)
{
    {
        // The block ends before the window opens, so that the settings object has written its
        // values to the file by then.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        // Beyond both screens, which end at x = 2943 and y = 1199, although the screen named
        // beside it exists.
        settings.setValue(QStringLiteral("windowPosition"), QPoint(5000, 5000));
        settings.setValue(QStringLiteral("windowScreen"), QStringLiteral("Gross"));
        // Not a number. The window must fall back to 1 and not take a zoom of 0 from the failed
        // conversion.
        settings.setValue(QStringLiteral("zoom"), QStringLiteral("riesig"));
    }
    auto window = open();
    EXPECT_EQ(window->zoom(), 1.0);
    EXPECT_LE((window->frameGeometry().center() - available().center()).manhattanLength(), 2);
}

// After a round trip to another layout, each layout is back where it was,
// on a large screen (the full layout had to move up) and on a projector (it
// was scaled and put at the top).
TEST_F(PlacedWindowTest, LayoutsComeBackWhereTheyWereAfterARoundTrip)
{
    // One screen and the starting place of the compact window on it.
    struct Case {
        const char* screen;
        QPoint compact;  // where the compact window is put first; null: centred
    };
    // On the large screen the full layout does not fit below y = 700: 700 + 880 is more than the
    // 1200 there are. On the projector the window stays where it opened.
    const Case cases[] = {{"Gross", {300, 700}}, {"Projektor", {}}};
    for (const Case& c : cases) {
        auto window = open(QString::fromUtf8(c.screen));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A null point means that no place is given; (0, 0) is null to Qt as well and could not be
        // used as a place here.
        if (!c.compact.isNull()) window->move(c.compact);
        // Read back from the window, since the second case has no place written in the row.
        const QPoint compact = window->pos();
        const QRect available = screenNamed(c.screen)->availableGeometry();

        window->showLayout(ViewLayout::Full);
        EXPECT_TRUE(available.contains(window->frameGeometry())) << c.screen;
        const QPoint full = window->pos();
        // Without a move there would be nothing to come back from, and the checks below would pass
        // for no reason.
        EXPECT_NE(full, compact) << c.screen << ": the full layout did not need to move";
        window->showLayout(ViewLayout::Compact);
        EXPECT_EQ(window->pos(), compact) << c.screen;
        window->showLayout(ViewLayout::Full);
        // The second round has to reach the same place as the first, so the places must not drift
        // with each switch.
        EXPECT_EQ(window->pos(), full) << c.screen;
        // Moved by hand, the other layout grows from the new corner.
        window->move(full + QPoint(10, 0));
        // Gives the first move longer than settleMs to count as the user's own. The second move is
        // followed by the switch at once, and the compact window must start from that latest
        // corner, not from its remembered place.
        QTest::qWait(MainWindow::settleMs + 100);
        window->move(full + QPoint(20, 0));
        window->showLayout(ViewLayout::Compact);
        EXPECT_EQ(window->pos(), full + QPoint(20, 0)) << c.screen;
    }
}

// The strip starts in the top right corner of its screen, keeps a place of its
// own in the settings and leaves the compact window's place alone.
TEST_F(PlacedWindowTest, TheStripHasAPlaceOfItsOwn)
{
    const QRect available = screenNamed("Gross")->availableGeometry();
    // Outside the block, because the second run has to find the strip at the place the first one
    // left it.
    QPoint moved;
    {
        auto window = open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->move(200, 300);
        // Lets the delayed write of the compact window's place happen before the strip appears, so
        // that a later change of the key could only come from the strip.
        QTest::qWait(MainWindow::storeDelayMs + 100);
        // The strip has no frame: its inside is its place. (The offscreen
        // platform keeps the frame it gave the window at first.)
        window->showLayout(ViewLayout::Strip);
        // 16 pixels from the top and the right edge. QRect::right() is the last column inside,
        // hence the + 1: with an area from 0 to 1919 the strip starts at 1920 - 16 - 420 = 1484.
        EXPECT_EQ(window->geometry(),
                  QRect(available.right() + 1 - 16 - 420, available.top() + 16, 420, 56));
        // Subtracting (500, -400) goes 500 pixels to the left and 400 down.
        moved = window->geometry().topLeft() - QPoint(500, -400);
        // Set through the window handle, whose position leaves out the frame; QWidget::move()
        // would count a frame that the strip does not have.
        window->windowHandle()->setPosition(moved);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return stored(QStringLiteral("stripPosition")).toPoint() == moved; }, 2000));
        EXPECT_EQ(stored(QStringLiteral("stripScreen")).toString(), QStringLiteral("Gross"));
        // Still the compact window's place from before the switch: moving the strip writes only
        // the strip's own keys.
        EXPECT_EQ(stored(QStringLiteral("windowPosition")).toPoint(), QPoint(200, 300));
        window->showLayout(ViewLayout::Compact);
        EXPECT_EQ(window->pos(), QPoint(200, 300));
        window->showLayout(ViewLayout::Strip);
        EXPECT_EQ(window->geometry().topLeft(), moved);
    }
    // The next run's strip comes back there; its compact window too.
    auto again = open();
    // The new run starts in the compact layout although the last one ended in the strip.
    EXPECT_EQ(again->pos(), QPoint(200, 300));
    again->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    again->showLayout(ViewLayout::Strip);
    EXPECT_EQ(again->geometry().topLeft(), moved);
}

// Full screen entered in one layout and left in another: the layout left in
// comes back where it was.
TEST_F(PlacedWindowTest, FullScreenRoundTripWithALayoutSwitch)
{
    auto window = open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->move(300, 700);
    window->showLayout(ViewLayout::Full);
    // Taken from the window, as the full layout had to move up from y = 700 to fit.
    const QPoint full = window->pos();
    window->showLayout(ViewLayout::Compact);
    // The rows below expect this place, so there is no point in going on without it.
    ASSERT_EQ(window->pos(), QPoint(300, 700));
    // The layout shown when full screen starts, the one shown when it ends, and the place the
    // latter must return to.
    struct Case {
        ViewLayout entered, left;
        QPoint want;
    };
    // The third row changes nothing in between and shows that the plain round trip still works
    // after the two mixed ones.
    const Case cases[] = {{ViewLayout::Compact, ViewLayout::Full, full},
                          {ViewLayout::Full, ViewLayout::Compact, QPoint(300, 700)},
                          {ViewLayout::Compact, ViewLayout::Compact, QPoint(300, 700)}};
    for (const Case& c : cases) {
        // Sets the starting layout anew, since the rows share one window and the row before may
        // have ended in the other layout.
        window->showLayout(c.entered);
        window->setFullScreenMode(true);
        // Switched while the window fills the screen, when its position says nothing about where
        // either layout belongs.
        window->showLayout(c.left);
        window->setFullScreenMode(false);
        // The window system may put the window back somewhat later, so the place is waited for and
        // not read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == c.want; }, 2000))
            << window->pos().x() << "," << window->pos().y();
    }
}

TEST_F(PlacedWindowTest, MovedToASmallerScreenTheWindowShrinksToFit)
{
    auto window = open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Three steps from 1 over 1.25 and 1.5 to 2.
    for (int i = 0; i < 3; ++i) window->zoomIn();
    ASSERT_EQ(window->zoom(), 2.0);  // 1360 wide
    // On the projector with its left edge, but 1360 pixels wide on a screen of 1024, so it cannot
    // fit as it is.
    window->move(2100, 50);
    // The window learns of its new screen through an event; measuring before that would still
    // judge it by the large one.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->screen() == screenNamed("Projektor"); }, 2000));
    const QRect available = screenNamed("Projektor")->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return available.contains(window->frameGeometry()); }, 2000))
        << window->frameGeometry().x() << " " << window->frameGeometry().width();
    // The zoom step stays for a larger screen; the factor is what fits here.
    EXPECT_EQ(window->zoom(), 2.0);
    // The frame's left and right sides together, which take their share of the screen's width.
    const int frame = window->frameGeometry().width() - window->width();
    // The factor is the exact fit and no zoom step: without a frame it is 1024 / 680, about 1.506,
    // and with 4 pixels of frame it is 1.5.
    EXPECT_NEAR(window->scale(), (1024.0 - frame) / 680, 1e-9);
}

}  // namespace
