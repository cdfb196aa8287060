// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include <memory>
#include <vector>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct ScreenCase {
    const char* name;
    QRect frame;
    QList<QRect> screens;
    bool onScreen;
};

TEST(MainWindowScreens, FrameCountsAsShownWhenItOverlapsAnyScreen)
{
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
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

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        content = new QWidget;
        window.reset(createMainWindow(content));
    }

    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
};

TEST_F(MainWindowTest, CreatedTitledFixedAndCentred)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Klingelwerk"));
    EXPECT_EQ(content->size(), QSize(680, 362));
    EXPECT_EQ(window->width(), 680);
    EXPECT_GT(window->height(), 362);  // the menu bar lies above the content
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));

    const QPoint centre = window->frameGeometry().center();
    EXPECT_LE((centre - available().center()).manhattanLength(), 2);
}

TEST_F(MainWindowTest, MenuHoldsAboutAndQuit)
{
    const auto bars = window->findChildren<QMenuBar*>();
    ASSERT_EQ(bars.size(), 1);
    const auto menus = bars.front()->actions();
    ASSERT_EQ(menus.size(), 1);
    ASSERT_NE(menus.front()->menu(), nullptr);
    const auto items = menus.front()->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.front()->text(), QStringLiteral("Über Klingelwerk"));
    EXPECT_TRUE(items.at(1)->isSeparator());
    EXPECT_EQ(items.back()->text(), QStringLiteral("Klingelwerk beenden"));
    // The desktop's quit keys, which are Ctrl+Q wherever the desktop has any.
    const QList<QKeySequence> desktop = QKeySequence::keyBindings(QKeySequence::Quit);
    EXPECT_EQ(
        items.back()->shortcuts(),
        desktop.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : desktop);
}

TEST_F(MainWindowTest, BringToFrontCentresAWindowOffEveryScreen)
{
    // Shown before, as when a display was disconnected, so its frame is known.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->move(available().right() + 5000, available().bottom() + 5000);
    bringToFront(window.get());
    EXPECT_TRUE(window->isVisible());
    EXPECT_LE((window->frameGeometry().center() - available().center()).manhattanLength(), 2);
}

TEST_F(MainWindowTest, BringToFrontKeepsAWindowThatOverlapsAScreen)
{
    // Partly off the screen still counts as on it.
    const QPoint partlyOff(available().right() - 100, available().top() + 30);
    const QPoint inside(available().left() + 30, available().top() + 40);
    for (const QPoint& where : {inside, partlyOff}) {
        window->move(where);
        bringToFront(window.get());
        EXPECT_EQ(window->pos(), where);
    }
}

TEST_F(MainWindowTest, BringToFrontRestoresAMinimisedWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(window->isMinimized());
    bringToFront(window.get());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
