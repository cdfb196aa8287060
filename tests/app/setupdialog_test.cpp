// SPDX-License-Identifier: GPL-3.0-or-later
// "Schule einrichten" on the offscreen platform: edits through the dialog's
// own fields, what the saved file then says, the decoder's messages where
// the input is, the admin's members kept to the byte, the admin's file
// copied and never changed, a folder that cannot be written, and the window
// taking a saved or rolled-out file at once.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include "appdelegate.h"
#include "appfixtures.h"
#include "configlookup.h"
#include "schoolfile.h"
#include "setupdialog.h"

namespace {

namespace fs = std::filesystem;

// Binary mode and a plain stream copy give the file's exact bytes, which the byte-for-byte
// comparisons rely on. A file that cannot be opened yields an empty string rather than an error,
// so a failed save shows up in the caller's checks on the content.
std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, since the private XDG folders need not hold a "klingelwerk"
// folder yet. An existing file is truncated and rewritten in place. The stream is a temporary, so
// it is flushed and closed by the end of the statement and whatever reads the file next sees all
// of it.
void write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// An admin's file: a comment, plans, a weekday, special days and a footer,
// none of which the dialog edits.
const char* const adminSchool = R"({
  "_Stand": "Plan ab August 2026, Frau Schulz",
  "State": "NI",
  "Plans": {
    "Kurz": [
      {"Name": "1. Stunde", "Start": "07:55", "End": "08:40"},
      {"Name": "2. Stunde", "Start": "08:40", "End": "09:25"}
    ]
  },
  "Weekdays": {"Fr": "Kurz"},
  "SpecialDays": [
    {"Date": "2027-01-29", "Name": "Zeugnistag", "EndAfter": "08:40"}
  ],
  "Footer":  "Gymnasium am  Berg",
  "BellOffset": 12
})";

// Base of the dialog tests. The two paths are only computed, nothing is created: a test decides
// which situation it wants by writing the user's file, the admin's file or neither before it calls
// open().
class SetupTest : public ::testing::Test {
protected:
    fs::path userFile() const
    {
        return fs::path(xdg.path("config")) / "klingelwerk" / "school.json";
    }
    fs::path systemFile() const
    {
        return fs::path(xdg.path("xdg")) / "klingelwerk" / "school.json";
    }

    // Builds the dialog from the configuration in force at the time of the call, so school files
    // have to be written before it. The confirm callback answers yes at once, which lets the reset
    // run without anybody there to press a button. The caller owns the dialog.
    std::unique_ptr<SetupDialog> open()
    {
        const Configuration config = loadConfigurationInForce(KLINGELWERK_TEST_DATA_DIR);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a dialog.
        EXPECT_TRUE(config.ok()) << config.error;
        auto dialog = std::make_unique<SetupDialog>(
            config, SetupDialog::Options{.dataDir = KLINGELWERK_TEST_DATA_DIR,
                                         .userFile = {},
                                         .scale = 1,
                                         .confirm = [](QWidget*, const QString&) { return true; }});
        // Qt reports a child as visible only when its window is shown too, so the isVisible()
        // checks on the message labels need this.
        dialog->show();
        return dialog;
    }

    // A member, so it is set up before the test body runs and outlives the dialogs and delegates
    // that are local to the body.
    PrivateXdg xdg;
};

// Searches the whole widget tree by object name, which makes these names a contract between dialog
// and tests. A wrong name or widget type is recorded with the name, so the log says which field
// was missing.
template <typename T>
T* child(QWidget& dialog, const QString& name)
{
    T* w = dialog.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// The table of the day's periods. The cases below use column 0 for the name, 1 for the start, 2
// for the end and 4 for the canteen's check box; rows count from 0, while the decoder's messages
// count entries from 1.
QTableWidget* plan(QWidget& d)
{
    return child<QTableWidget>(d, QStringLiteral("periods"));
}

// Sets the value under the edit role as a QTime, not as text. The column has to be 1 or 2 and the
// row has to exist.
void setTime(QWidget& d, int row, int column, int h, int m)
{
    plan(d)->item(row, column)->setData(Qt::EditRole, QTime(h, m));
}

// QPushButton::click() does nothing on a disabled button. Where that would hide a failure, the
// tests assert isEnabled() first.
void click(QWidget& d, const char* name)
{
    child<QPushButton>(d, QString::fromLatin1(name))->click();
}

// One edit and the text it has to leave in the saved file. The strings are parts of lines, so a
// long entry can be split over two of them.
struct SaveCase {
    // Becomes the end of the generated test name, so it has to be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    std::function<void(QWidget&)> edit;
    std::vector<std::string> lines;  // in the saved file, each after the one before
};

// The shipped plan: 14 periods from 07:55, the 2nd break (row 5) the canteen.
const SaveCase saveCases[] = {
    {"renamed_break_with_the_canteen",
     [](QWidget& d) {
         // Row 2 is the first break, 09:25 to 09:45, after two lessons. The check in column 4 has
         // to come out as "Canteen": true behind the "Break": true that the row already had.
         plan(d)->item(2, 0)->setText(QStringLiteral("Frühstück"));
         plan(d)->item(2, 4)->setCheckState(Qt::Checked);
     },
     {R"(  "State": "NI",)", R"(  "Periods": [)",
      R"(    {"Name": "Frühstück", "Start": "09:25", "End": "09:45",)",
      R"( "Break": true, "Canteen": true},)",
      R"(    {"Name": "10. Stunde", "Start": "15:50", "End": "16:35"})", "  ]"}},
    {"added_row_starts_where_the_last_ends",
     [](QWidget& d) {
         // Row 13 is the last of the 14. The new row takes its start from that row's end, 16:35,
         // lasts 45 minutes to 17:20, and its name counts on from "10. Stunde" to "11. Stunde".
         plan(d)->setCurrentCell(13, 0);
         click(d, "addPeriod");
     },
     {R"(    {"Name": "10. Stunde", "Start": "15:50", "End": "16:35"},)",
      R"(    {"Name": "11. Stunde", "Start": "16:35", "End": "17:20"})"}},
    {"state_and_its_holidays",
     [](QWidget& d) {
         // Found by the item's data, the state's code, so the test does not depend on the name
         // shown in the list.
         auto* state = child<QComboBox>(d, QStringLiteral("state"));
         state->setCurrentIndex(state->findData(QStringLiteral("BY")));
         // Bavaria's shipped calendar has its own names; the Christmas eve ends early.
         auto* christmas = child<QComboBox>(d, QStringLiteral("eveEnd:Weihnachtsferien"));
         // The data of these entries is the time in minutes since midnight: 11 * 60 + 15 = 675
         // stands for 11:15.
         christmas->setCurrentIndex(christmas->findData(11 * 60 + 15));
     },
     {R"(  "State": "BY",)",
      R"(  "EveEnd": {"Sommerferien": "10:30", "Weihnachtsferien": "11:15"})"}},
    {"links_and_a_free_day",
     [](QWidget& d) {
         child<QLineEdit>(d, QStringLiteral("webUrl"))
             ->setText(QStringLiteral("https://schule.example/uhr"));
         child<QLineEdit>(d, QStringLiteral("mail"))->setText(QStringLiteral("it@schule.example"));
         // The row has to be added before its cells can be filled; the shipped plan has no free
         // day, so the new one is row 0. The same date as start and end makes it a single day.
         click(d, "addFreeDay");
         auto* days = child<QTableWidget>(d, QStringLiteral("freeDays"));
         days->item(0, 0)->setText(QStringLiteral("Pädagogischer Tag"));
         days->item(0, 1)->setData(Qt::EditRole, QDate(2027, 3, 5));
         days->item(0, 2)->setData(Qt::EditRole, QDate(2027, 3, 5));
     },
     {R"(  "WebURL": "https://schule.example/uhr",)", R"(  "Mail": "it@schule.example",)",
      R"(  "FreeDays": [)",
      R"(    {"Name": "Pädagogischer Tag", "Start": "2027-03-05", "End": "2027-03-05"})", "  ]"}},
};

// Joins the fixture with a case, so each case runs with its own private folders and its own
// dialog.
class SetupSave : public SetupTest, public ::testing::WithParamInterface<SaveCase> {};

// Checks the save from two sides: the text, line by line in order, and the meaning, by decoding
// the file and comparing it with what the dialog holds. The dialog object outlives its closing, so
// its edits can still be asked for afterwards.
TEST_P(SetupSave, WritesTheEditAsAnAdminWould)
{
    auto dialog = open();
    GetParam().edit(*dialog);
    ASSERT_TRUE(dialog->error().isEmpty()) << dialog->error().toStdString();
    auto* save = child<QPushButton>(*dialog, QStringLiteral("save"));
    ASSERT_TRUE(save->isEnabled());
    save->click();
    const std::string saved = read(userFile());
    // The search for a line begins where the match before it ended. With "State" found first,
    // "Periods" is looked for only behind it, so a right line in the wrong place fails like a
    // missing one.
    std::size_t at = 0;
    for (const std::string& line : GetParam().lines) {
        const std::size_t found = saved.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << saved;
        at = found + line.size();
    }
    const SchoolDecode back = decodeSchool(saved);
    ASSERT_TRUE(back.ok()) << back.error;
    // Catches what the listed lines do not cover: a field that was lost or altered on the way to
    // the file would make the two sets of edits differ.
    EXPECT_EQ(SchoolEdits::of(back.plan), dialog->edits());
    EXPECT_FALSE(dialog->isVisible());  // saved and closed
}

// Without the name function the cases would be numbered 0, 1, 2; with it a failure names its case.
INSTANTIATE_TEST_SUITE_P(Cases, SetupSave, ::testing::ValuesIn(saveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One edit that makes the plan invalid, the label that has to show it and the whole message, so a
// change to the decoder's wording has to be made here as well.
struct RefusedCase {
    const char* name;
    std::function<void(QWidget&)> edit;
    const char* label;    // where the message shows
    const char* message;  // the decoder's, in full
};

// Each case starts from the shipped plan. In the first, row 1 is moved to start at 08:30 while row
// 0 still ends at 08:40; the message calls row 1 "Eintrag 2".
const RefusedCase refusedCases[] = {
    {"overlapping_times", [](QWidget& d) { setTime(d, 1, 1, 8, 30); }, "periodsError",
     "Schuldatei, „Periods“, Eintrag 2, „Start“: 08:30 überschneidet sich mit „1. Stunde“ (bis "
     "08:40); die Zeiten folgen lückenlos aufeinander, eine Lücke wird als Pause eingetragen."},
    {"lesson_of_zero_minutes", [](QWidget& d) { setTime(d, 0, 2, 7, 55); }, "periodsError",
     "Schuldatei, „Periods“, Eintrag 1, „End“: 07:55 liegt nicht nach dem Beginn 07:55."},
    {"twenty_five_periods",
     [](QWidget& d) {
         // 14 shipped periods and 11 new ones make 25, one more than the limit of 24.
         for (int i = 0; i < 11; ++i) click(d, "addPeriod");
     },
     "periodsError", "Schuldatei, „Periods“: 25 Einträge; höchstens 24."},
    {"name_over_200_characters_while_it_is_typed",
     [](QWidget& d) {
         // Goes through the cell's real editor instead of setText(), because the message has to
         // appear before the edit is committed. No Enter is sent and the focus is not moved.
         QTableWidget* table = plan(d);
         table->setCurrentCell(0, 0);
         table->editItem(table->item(0, 0));
         auto* editor = table->findChild<QLineEdit*>();
         ASSERT_NE(editor, nullptr);
         // Selecting the old name lets the first key replace it, so the text is 201 characters
         // long, just one over the limit.
         editor->selectAll();
         QTest::keyClicks(editor, QString(201, QLatin1Char('x')));
         ASSERT_TRUE(editor->isVisible());  // still typing
     },
     "periodsError", "Schuldatei, „Periods“, Eintrag 1, „Name“: länger als 200 Zeichen."},
    {"address_without_https",
     [](QWidget& d) {
         child<QLineEdit>(d, QStringLiteral("webUrl"))->setText(QStringLiteral("http://schule.de"));
     },
     "linksError", "Schuldatei, „WebURL“: „http://schule.de“ ist keine https-Adresse."},
    {"early_end_that_no_lesson_ends_any_more",
     [](QWidget& d) {
         // Both times have to move. With only the end of row 3 at 10:25 and row 4 still starting
         // at 10:30 there would be a gap, which is an error of its own under "Periods" and not the
         // one wanted here.
         setTime(d, 3, 2, 10, 25);  // "3. Stunde" ends at 10:25, the 10:30 of the summer goes
         setTime(d, 4, 1, 10, 25);
     },
     "eveEndsError",
     "Schuldatei: „SummerEveEnd“ fehlt; ohne es gilt 10:30, und das ist nicht das Ende einer "
     "Unterrichtsstunde."},
};

// The same pairing for the refused edits. The test writes no user file beforehand, so finding one
// at the end would mean that a refused plan was saved.
class SetupRefused : public SetupTest, public ::testing::WithParamInterface<RefusedCase> {};

// A name used twice is legal but doubtful. It has to reach the warnings and their label while the
// error stays empty and saving stays possible.
TEST_F(SetupTest, WarningsShowAndDoNotBlock)
{
    auto dialog = open();
    plan(*dialog)->item(1, 0)->setText(QStringLiteral("1. Stunde"));  // the name twice
    EXPECT_TRUE(dialog->error().isEmpty()) << dialog->error().toStdString();
    ASSERT_FALSE(dialog->warnings().isEmpty());
    EXPECT_TRUE(dialog->warnings().front().contains(QStringLiteral("„1. Stunde“")))
        << dialog->warnings().front().toStdString();
    const auto* shown = child<QLabel>(*dialog, QStringLiteral("warnings"));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->text().contains(dialog->warnings().front()));
    EXPECT_TRUE(child<QPushButton>(*dialog, QStringLiteral("save"))->isEnabled());
}

// With a short plan on every weekday, an early end taken from the regular
// plan ends no lesson on the eve: refused as the start would refuse it.
TEST_F(SetupTest, AnEarlyEndOfNoLessonOfTheDaysPlanIsRefused)
{
    // The lessons of "Kurz" end at 08:40 and 09:25 only. The file itself has to be valid, which is
    // asserted once the dialog is open, so the later error can come only from the choice of 11:15.
    write(userFile(), R"({"Plans": {"Kurz": [
        {"Name": "1. Stunde", "Start": "07:55", "End": "08:40"},
        {"Name": "2. Stunde", "Start": "08:40", "End": "09:25"}]},
      "Weekdays": {"Mo": "Kurz", "Di": "Kurz", "Mi": "Kurz", "Do": "Kurz", "Fr": "Kurz"},
      "EveEnd": {}})");
    auto dialog = open();
    ASSERT_TRUE(dialog->error().isEmpty()) << dialog->error().toStdString();
    auto* christmas = child<QComboBox>(*dialog, QStringLiteral("eveEnd:Weihnachtsferien"));
    // 11:15 is on offer because a lesson of the regular plan ends then. But 22.12.2026 is a
    // Tuesday, which "Weekdays" gives to "Kurz", and there no lesson ends at that time.
    christmas->setCurrentIndex(christmas->findData(11 * 60 + 15));
    EXPECT_EQ(dialog->error().toStdString(),
              "Schuldatei: 22.12.2026: Schluss um 11:15 ist nicht das Ende einer Stunde des Plans "
              "„Kurz“ (Vor den Weihnachtsferien).");
    EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("eveEndsError"))->text(), dialog->error());
    EXPECT_FALSE(child<QPushButton>(*dialog, QStringLiteral("save"))->isEnabled());
}

TEST_P(SetupRefused, ShowsTheDecodersMessageWhereItIsTypedAndKeepsSaveOff)
{
    auto dialog = open();
    GetParam().edit(*dialog);
    EXPECT_EQ(dialog->error().toStdString(), GetParam().message);
    const auto* label = child<QLabel>(*dialog, QString::fromLatin1(GetParam().label));
    EXPECT_EQ(label->text(), dialog->error());
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(child<QPushButton>(*dialog, QStringLiteral("save"))->isEnabled());
    // Called directly as well, since the disabled button alone would not show that save() itself
    // refuses an invalid plan.
    EXPECT_FALSE(dialog->save());
    EXPECT_FALSE(fs::exists(userFile()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupRefused, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds its dialogs directly because open() fixes the scale at 1. Neither is shown, and no button
// is pressed, so the confirm callback can stay empty.
TEST_F(SetupTest, ScalesWithTheWindowsFactorAndNamesEveryField)
{
    const Configuration config = loadConfigurationInForce(KLINGELWERK_TEST_DATA_DIR);
    SetupDialog plain(
        config, {.dataDir = KLINGELWERK_TEST_DATA_DIR, .userFile = {}, .scale = 1, .confirm = {}});
    SetupDialog twice(
        config, {.dataDir = KLINGELWERK_TEST_DATA_DIR, .userFile = {}, .scale = 2, .confirm = {}});
    EXPECT_DOUBLE_EQ(twice.font().pointSizeF(), 2 * plain.font().pointSizeF());
    for (QWidget* field : plain.findChildren<QWidget*>()) {
        if (!qobject_cast<QComboBox*>(field) && !qobject_cast<QLineEdit*>(field) &&
            !qobject_cast<QTableWidget*>(field))
            continue;
        // An editable combo box has a line edit of its own as a child. The combo box is the field
        // that carries the name, so the inner one is not asked for it.
        if (qobject_cast<QLineEdit*>(field) && qobject_cast<QComboBox*>(field->parent())) continue;
        EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
    }
}

// Edits only the mail address and then compares each untouched member with the text the admin
// wrote.
TEST_F(SetupTest, MembersTheDialogDoesNotEditSurviveByteForByte)
{
    write(userFile(), adminSchool);
    auto dialog = open();
    EXPECT_TRUE(child<QLabel>(*dialog, QStringLiteral("kept"))
                    ->text()
                    .startsWith(QStringLiteral("Die Schuldatei hat außerdem 1 eigene Pläne, Pläne "
                                               "für 1 Wochentage, 1 Sondertage;")));
    child<QLineEdit>(*dialog, QStringLiteral("mail"))->setText(QStringLiteral("it@schule.de"));
    ASSERT_TRUE(dialog->save()) << dialog->error().toStdString();
    const std::string saved = read(userFile());
    const std::string original = adminSchool;
    // Cuts each value out of the original. A top-level member ends at a comma, a line break, two
    // spaces and a quote; nested lines are indented further and do not match. "Footer" has two
    // spaces after its colon, which are skipped, while the two inside its value have to survive.
    // "BellOffset" is the last member, so its value ends at the last line break.
    for (const char* member : {"\"_Stand\"", "\"Plans\"", "\"Weekdays\"", "\"SpecialDays\"",
                               "\"Footer\"", "\"BellOffset\""}) {
        // The value as written, to the end of its line or block; the member
        // is then one "Name": value line of the file.
        const std::size_t colon = original.find(':', original.find(member));
        const std::size_t from = original.find_first_not_of(' ', colon + 1);
        const std::size_t to = original.find(",\n  \"", from);
        const std::string text =
            std::string(member) + ": " +
            original.substr(from, (to == std::string::npos ? original.rfind('\n') : to) - from);
        // The line break and two spaces in front make sure that the member stands on a line of its
        // own at the top level.
        EXPECT_NE(saved.find("\n  " + text), std::string::npos) << text << "\n---\n" << saved;
    }
    EXPECT_NE(
        saved.find("  \"Mail\": \"it@schule.de\",\n"),  // NOLINT(modernize-raw-string-literal)
        std::string::npos)
        << saved;
}

// Follows one file through its life: the admin's file is read, a save creates the user's copy,
// which then takes precedence, and the reset deletes the copy. The admin's bytes are compared
// after both steps.
TEST_F(SetupTest, TheAdminsFileIsCopiedForThisUserAndNeverChanged)
{
    write(systemFile(), adminSchool);
    auto dialog = open();
    const QString origin = child<QLabel>(*dialog, QStringLiteral("origin"))->text();
    EXPECT_TRUE(origin.contains(QString::fromStdString(systemFile().string())))
        << origin.toStdString();
    EXPECT_TRUE(origin.contains(QStringLiteral("sie gilt dann vor der Datei der IT-Betreuung")));
    // As long as there is no file of the user's own, there is nothing to reset.
    EXPECT_FALSE(child<QPushButton>(*dialog, QStringLiteral("reset"))->isEnabled());
    plan(*dialog)->item(0, 0)->setText(QStringLiteral("Erste"));
    ASSERT_TRUE(dialog->save());
    EXPECT_EQ(read(systemFile()), adminSchool);
    const Configuration after = loadConfigurationInForce(KLINGELWERK_TEST_DATA_DIR);
    EXPECT_EQ(after.schoolFile, userFile());
    EXPECT_EQ(after.plan.periods.at(0).name, "Erste");
    EXPECT_EQ(after.plan.plans.size(), 1u);  // the admin's plans came along

    // "Auf die Vorgabe zurücksetzen": the admin's file holds again.
    auto again = open();
    auto* reset = child<QPushButton>(*again, QStringLiteral("reset"));
    ASSERT_TRUE(reset->isEnabled());
    // open() has the confirmation answered with yes, so this one click is enough to delete the
    // user's file.
    reset->click();
    EXPECT_FALSE(fs::exists(userFile()));
    EXPECT_EQ(read(systemFile()), adminSchool);
    EXPECT_EQ(loadConfigurationInForce(KLINGELWERK_TEST_DATA_DIR).schoolFile, systemFile());
}

// The order matters: the file is written and the dialog opened while the folder is still writable,
// and only then is it locked for the save.
TEST_F(SetupTest, AFolderThatCannotBeWrittenFailsCleanly)
{
    write(userFile(), R"({"State": "HB"})");
    auto dialog = open();
    const fs::path folder = userFile().parent_path();
    // Read and execute still let the folder be listed and its file be opened; without write, no
    // entry can be created, renamed or removed in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    child<QLineEdit>(*dialog, QStringLiteral("mail"))->setText(QStringLiteral("it@schule.de"));
    // Root writes anywhere; as "nobody" the folder is read-only to the saver too.
    const bool root = ::geteuid() == 0;
    // Only the effective user changes. The real one stays root, which is what allows the way back.
    // Just save() runs in between, so that nothing else in the test meets the lower rights.
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const bool saved = dialog->save();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    // Restored before the checks, so the folder is usable again whichever of them fails.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("saveError"))->text().toStdString(),
              "Die Schuldatei „" + userFile().string() +
                  "“ konnte nicht gespeichert werden: keine Schreibberechtigung. Die bisherige "
                  "Datei bleibt, wie sie war.");
    EXPECT_EQ(read(userFile()), R"({"State": "HB"})");
    // The school file is the only entry, so the failed save has left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(dialog->isVisible());
}

// With both variables gone there is no personal folder to derive a path from. The admin's file is
// there to be read, and the test shows that it does not become the target instead.
TEST_F(SetupTest, WithoutAHomeNothingIsSavedAndNeverToTheSystemFolder)
{
    write(systemFile(), adminSchool);
    const char* given = std::getenv("HOME");
    // Copied before the variable is removed, since the pointer from getenv() need not stay valid
    // after that.
    const std::string home = given ? given : "";
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(SetupDialog::userSchoolFile(), fs::path());
    auto dialog = open();
    // Has to run while HOME is still unset. The expectations that follow need only the label and
    // the files, so HOME is put back before them.
    EXPECT_FALSE(dialog->save());
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("saveError"))->text(),
              QStringLiteral("Die Schuldatei kann nicht gespeichert werden: Es ist kein "
                             "persönlicher Ordner bekannt (HOME)."));
    EXPECT_EQ(read(systemFile()), adminSchool);
}

// The delegate's part: a save and a rollout reach the running model.
class ReloadTest : public SetupTest {
protected:
    // Any alert fails the test with its text instead of waiting for someone to close it, and the
    // empty string from zoneProblem reports no problem, so a launch can run through unattended.
    AppDelegate::Options options()
    {
        AppDelegate::Options o;
        o.dataDir = KLINGELWERK_TEST_DATA_DIR;
        o.alert = [](const QString&, const QString& text) { FAIL() << text.toStdString(); };
        o.makeModel = quietModel;
        o.zoneProblem = [] { return std::string(); };
        return o;
    }
    // The window does not exist yet when scheduleLaunch() returns. The wait keeps the event loop
    // running until it does, and gives false after ten seconds.
    bool launch(AppDelegate& delegate)
    {
        delegate.scheduleLaunch();
        return QTest::qWaitFor([&] { return delegate.window() != nullptr; }, 10000);
    }
};

// The pointer and the time are taken before the save and compared after it: the new plan has to be
// put into the running model, not into a new one that starts its clock again.
TEST_F(ReloadTest, SavingAppliesAtOnceOnTheSameModel)
{
    AppDelegate delegate(options());
    ASSERT_TRUE(launch(delegate));
    ClockModel* model = delegate.model();
    const Instant now = model->now();
    SetupDialog* dialog = delegate.openSetupDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(delegate.openSetupDialog(), dialog);  // one dialog at a time
    auto* state = child<QComboBox>(*dialog, QStringLiteral("state"));
    state->setCurrentIndex(state->findData(QStringLiteral("HH")));
    child<QLineEdit>(*dialog, QStringLiteral("mail"))->setText(QStringLiteral("it@schule.de"));
    child<QPushButton>(*dialog, QStringLiteral("save"))->click();
    EXPECT_EQ(delegate.model(), model);
    EXPECT_EQ(model->now(), now);
    EXPECT_EQ(model->school().plan().state, "HH");
    EXPECT_TRUE(delegate.configurationNotice().line.isEmpty());
    // The view shows the new plan's things without a restart.
    QWidget& window = *delegate.window();
    EXPECT_EQ(child<QLabel>(window, QStringLiteral("credit"))->text(),
              QStringLiteral("Klingelwerk – entwickelt für die Schule · it@schule.de"));
    EXPECT_EQ(child<QWidget>(window, QStringLiteral("link"))->accessibleName(),
              QStringLiteral("Ferientermine Hamburg ↗"));
}

// Three changes on disk in turn, without a restart: a valid file put in place by a rename, an
// invalid one and a valid one written in place.
TEST_F(ReloadTest, AChangedFileOnDiskIsTakenAndABrokenOneKeepsTheLastGood)
{
    write(systemFile(), R"({"State": "BY"})");
    AppDelegate delegate(options());
    ASSERT_TRUE(launch(delegate));
    ASSERT_EQ(delegate.model()->school().plan().state, "BY");

    // A rollout: the admin's file replaced by a rename, as install(1) does.
    write(systemFile().string() + ".neu", R"({"State": "SN", "Mail": "it@schule.de"})");
    // The rename puts a different file under the same path, so what notices the change has to
    // follow the path and not just the file that was there at the start.
    fs::rename(systemFile().string() + ".neu", systemFile());
    // Waits for the effect instead of a fixed time: it goes on as soon as the state is "SN" and
    // fails after five seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return delegate.model()->school().plan().state == "SN"; }, 5000));
    EXPECT_EQ(delegate.model()->school().plan().mail, "it@schule.de");

    // A broken one: the last good (the one just taken) stays, and the line shows.
    write(systemFile(), R"({"State": "XX"})");
    // The plan is meant not to change here, so the notice is the only sign that the broken file
    // has been read. Only after it does the check on the state mean anything.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !delegate.configurationNotice().line.isEmpty(); }, 5000));
    // "SN" and not "BY": what is kept is the last file that was taken, not the one from the
    // launch.
    EXPECT_EQ(delegate.model()->school().plan().state, "SN");
    EXPECT_EQ(delegate.configurationNotice().line,
              QStringLiteral("Schuldatei fehlerhaft – es gilt die letzte gültige vom 10.03.2026. "
                             "Bitte die IT-Betreuung informieren."));

    // Mended: the line goes.
    write(systemFile(), R"({"State": "SN"})");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return delegate.configurationNotice().line.isEmpty(); }, 5000));
    // The mended file has no "Mail", and the address from the rollout is gone. A new file replaces
    // the plan as a whole and is not merged with the one before.
    EXPECT_EQ(delegate.model()->school().plan().mail, "");
}

}  // namespace
