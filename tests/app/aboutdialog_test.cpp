// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutdialog.h"

#include <memory>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "mainwindow.h"

namespace {

// Checks the text of the about box and the box itself. The first two tests call aboutText with
// hand-made facts and look for fragments of the HTML, so they need no window. The last one builds
// a real main window, triggers the menu item and compares the open box with
// aboutText(buildAboutFacts()), which keeps it independent of the addresses a build sets.
TEST(AboutText, NamesVersionLicenceAndTheAddressesThatAreSet)
{
    // A fragment in `absent` matters as much as one in `shown`: "href" there proves that no link
    // was made at all.
    struct Case {
        const char* name;
        AboutFacts facts;
        std::vector<QString> shown;
        std::vector<QString> absent;
    };
    const QString licence = QStringLiteral("GNU General Public License, Version 3 oder neuer");
    const std::vector<Case> cases = {
        {.name = "nothing set",
         .facts = {.version = "1.0.0", .webUrl = "", .mail = ""},
         .shown = {"<h3>Klingelwerk 1.0.0</h3>", licence},
         .absent = {"Im Netz", "Kontakt", "href"}},
        {.name = "web page and mail",
         .facts = {.version = "1.2.3",
                   .webUrl = "https://schule.example/uhr",
                   .mail = "uhr@schule.example"},
         .shown = {"Klingelwerk 1.2.3", licence,
                   "Im Netz: <a href=\"https://schule.example/uhr\">https://schule.example/uhr</a>",
                   "Kontakt: <a href=\"mailto:uhr@schule.example\">uhr@schule.example</a>"},
         .absent = {}},
        {.name = "a web address other than https is text, not a link",
         .facts = {.version = "1.0.0", .webUrl = "http://schule.example/", .mail = ""},
         .shown = {"Im Netz: http://schule.example/"},
         .absent = {"href"}},
        {.name = "markup in a value is escaped",
         .facts = {.version = "1<b>", .webUrl = "https://schule.example/?a=1&b=2", .mail = ""},
         .shown = {"Klingelwerk 1&lt;b&gt;",
                   "<a "
                   "href=\"https://schule.example/?a=1&amp;b=2\">https://schule.example/"
                   "?a=1&amp;b=2</a>"},
         .absent = {"<b>", "a=1&b"}},
        {.name = "an address that is no valid URL is text",
         .facts = {.version = "1.0.0", .webUrl = "https://schule.example/<x>", .mail = ""},
         .shown = {"Im Netz: https://schule.example/&lt;x&gt;</p>"},
         .absent = {"href", "<x>"}},
    };
    // With "?a=1&b=2" the text must hold "a=1&amp;b=2" and not "a=1&b", in the link's target as
    // well as in its label.
    for (const Case& c : cases) {
        const QString text = aboutText(c.facts);
        for (const QString& part : c.shown)
            EXPECT_TRUE(text.contains(part))
                << c.name << ": " << part.toStdString() << " in " << text.toStdString();
        for (const QString& part : c.absent)
            EXPECT_FALSE(text.contains(part)) << c.name << ": " << part.toStdString();
    }
}

// The licence of the shipped holidays asks for its notice where they are shown.
TEST(AboutText, CarriesTheHolidayDataNotice)
{
    const QString notice = QStringLiteral(
        "Schulferien: enthält Informationen aus „OpenHolidays API Data“ "
        "(https://github.com/openpotato/openholidaysapi.data), bereitgestellt unter der Open "
        "Database License (ODbL) 1.0 (https://opendatacommons.org/licenses/odbl/1-0/). Die "
        "Dateien schulferien/*.json und calendar.json sind daraus abgeleitet und stehen "
        "ebenfalls unter der ODbL 1.0.");
    // Compared in full, since a shortened notice would still pass a search for parts of it.
    EXPECT_EQ(holidayDataNotice(), notice);
    const QString text = aboutText({.version = "1.0.0", .webUrl = "", .mail = ""});
    EXPECT_TRUE(text.contains("<p>" + notice + "</p>")) << text.toStdString();
}

TEST(AboutDialog, MenuItemOpensTheBoxOverTheWindow)
{
    auto* content = new QWidget;
    const std::unique_ptr<QWidget> window(createMainWindow(content));
    // The item is found by position, the first entry of the first menu, so an entry put before it
    // breaks this test.
    const auto items = window->findChild<QMenuBar*>()->actions().front()->menu()->actions();
    QAction* about = items.front();
    ASSERT_EQ(about->text(), QStringLiteral("Über Klingelwerk"));
    EXPECT_EQ(about->menuRole(), QAction::AboutRole);
    about->trigger();
    // The box is looked up by its object name among the window's children; without that name or
    // that parent the search gives null.
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("about"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Über Klingelwerk"));
    EXPECT_EQ(box->text(), aboutText(buildAboutFacts()));
    EXPECT_TRUE(box->isVisible());
    // A box that is modal to its window alone still passes; one that blocks the whole application
    // does not.
    EXPECT_FALSE(box->isModal() && box->windowModality() == Qt::ApplicationModal);
    box->close();
}

}  // namespace
