// SPDX-License-Identifier: GPL-3.0-or-later
// What Qt itself writes in the program's windows is German as well: the
// buttons of the About box and the keys beside the menu items.
#include <memory>
#include <set>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "mainwindow.h"
#include "qttranslations.h"

namespace {

// The words Qt writes untranslated in the widgets the program shows: the
// standard buttons and the names of keys and modifiers that German names
// otherwise (Enter, Esc and Num stay as they are on a German keyboard).
const std::set<QString> englishWords = {
    "Close", "Cancel", "Apply",     "Reset",   "Help", "Yes",   "No",   "Save", "Open", "Quit",
    "Ctrl",  "Shift",  "Meta",      "Del",     "Ins",  "Space", "Home", "End",  "PgUp", "PgDown",
    "Print", "Return", "Backspace", "Backtab", "Left", "Right", "Up",   "Down"};

// The English words of Qt's in `text` (mnemonics and keys split into words).
QStringList english(QString text)
{
    text.remove(QLatin1Char('&'));
    QStringList found;
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("[^\\w]+")), Qt::SkipEmptyParts))
        if (englishWords.contains(word)) found << word;
    return found;
}

// Every item of the menus and their submenus, with what a menu shows of its keys.
void collect(const QList<QAction*>& items, QStringList& texts)
{
    for (QAction* item : items) {
        texts << item->text();
        for (const QKeySequence& key : item->shortcuts())
            texts << key.toString(QKeySequence::NativeText);
        if (item->menu()) collect(item->menu()->actions(), texts);
    }
}

TEST(German, AboutBoxAndMenusCarryNoEnglishWordOfQts)
{
    ASSERT_EQ(qgetenv("LANG"), "de_DE.UTF-8") << "run under a German session";
    ASSERT_TRUE(installQtTranslations(qApp)) << "Debian's qt6-translations-l10n is missing";

    const std::unique_ptr<QWidget> window(createMainWindow(new QWidget));
    const auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    collect(bar->actions(), menus);
    for (const QString& text : menus) EXPECT_TRUE(english(text).isEmpty()) << text.toStdString();
    // The keys read as on a German keyboard.
    EXPECT_TRUE(menus.contains(QStringLiteral("Strg+1"))) << menus.join(' ').toStdString();
    EXPECT_TRUE(menus.contains(QStringLiteral("Strg+Q"))) << menus.join(' ').toStdString();

    bar->actions().front()->menu()->actions().front()->trigger();
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("about"));
    ASSERT_NE(box, nullptr);
    const auto buttons = box->buttons();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QAbstractButton* button : buttons)
        EXPECT_TRUE(english(button->text()).isEmpty()) << button->text().toStdString();
    EXPECT_EQ(box->button(QMessageBox::Close)->text().remove(QLatin1Char('&')),
              QStringLiteral("Schließen"));
    box->close();
}

}  // namespace
