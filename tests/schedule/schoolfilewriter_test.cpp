// SPDX-License-Identifier: GPL-3.0-or-later
// The school file as the setup dialog writes it: the edited members in the
// admin page's form and order, everything else the admin wrote kept to the
// byte, and the result decoding to the edited values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schoolfile.h"
#include "schoolfilewriter.h"

namespace {

// An admin's file with comments, odd spacing and members the dialog never
// touches; "Plans" spans lines and holds a comment of its own.
const char* const adminFile =
    "\xEF\xBB\xBF{ \"_Stand\" : \"Plan ab August 2026, Frau Schulz\",\n"
    "\"State\":\"by\",\n"
    "  \"Footer\": \"Gymnasium  am Berg\" ,\n"
    "  \"Plans\": {\"_\": 1, \"Kurz\": [\n"
    "      {\"Name\": \"1. Stunde\", \"Start\": \"8:00\", \"End\": \"08:45\"}]},\n"
    "  \"Weekdays\": {\"Fr\": \"Kurz\"},\n"
    "  \"_nach Weekdays\": [1,2],\n"
    "  \"BellOffset\": 37,\n"
    "  \"Coverage\": {\"Start\": \"2026-01-01\", \"End\": \"2027-08-31\"}\n"
    "}";

// Every test starts from edits decoded out of file text, so a case only has to change the fields
// it is about. The decode is checked with EXPECT rather than ASSERT because an ASSERT can't be
// used in a function that returns a value; after a failed decode the caller still runs, with the
// error already recorded.
SchoolEdits editsOf(const char* text)
{
    const SchoolDecode d = decodeSchool(text);
    EXPECT_TRUE(d.ok()) << d.error;
    return SchoolEdits::of(d.plan);
}

// The edits come from the same text that is being written, so no value differs and every value has
// to be copied, not formatted anew. The byte order mark at the start does not come back. Coverage
// moves ahead of Footer, while "_nach Weekdays" stays directly behind the member it followed.
TEST(SchoolFileWriter, NoEditKeepsEveryMemberAsWritten)
{
    const std::string out = writeSchoolFile(adminFile, editsOf(adminFile));
    // The values stay as written ("by", two spaces in the footer); only the
    // order becomes the admin page's and each member one "Name": value line.
    EXPECT_EQ(out,
              "{\n"
              "  \"_Stand\": \"Plan ab August 2026, Frau Schulz\",\n"
              "  \"State\": \"by\",\n"
              "  \"Plans\": {\"_\": 1, \"Kurz\": [\n"
              "      {\"Name\": \"1. Stunde\", \"Start\": \"8:00\", \"End\": \"08:45\"}]},\n"
              "  \"Weekdays\": {\"Fr\": \"Kurz\"},\n"
              "  \"_nach Weekdays\": [1,2],\n"
              "  \"Coverage\": {\"Start\": \"2026-01-01\", \"End\": \"2027-08-31\"},\n"
              "  \"Footer\": \"Gymnasium  am Berg\",\n"
              "  \"BellOffset\": 37\n"
              "}\n");
    EXPECT_TRUE(decodeSchool(out).ok()) << decodeSchool(out).error;
}

// The edit is a plain function pointer, which the lambdas below convert to only as long as they
// capture nothing. The name becomes part of the test's name.
struct EditCase {
    const char* name;
    const char* original;
    void (*edit)(SchoolEdits&);
    const char* expected;
};

// An empty original stands for a school file that does not exist yet. The expected text is
// compared byte for byte, including indentation and the final newline.
const EditCase editCases[] = {
    {"new_file_writes_the_state_only", "", [](SchoolEdits& e) { e.state = "HH"; },
     "{\n  \"State\": \"HH\"\n}\n"},
    {"shipped_values_stay_out", "", [](SchoolEdits&) {}, "{\n  \"State\": \"NI\"\n}\n"},
    {"a_changed_period_writes_the_plan_in_the_admin_form",
     "{\"Periods\": [{\"Name\": \"1. Stunde\", \"Start\": \"08:00\", \"End\": \"08:45\"},"
     " {\"Name\": \"Pause\", \"Start\": \"08:45\", \"End\": \"09:00\", \"Break\": true}],"
     " \"SummerEveEnd\": \"08:45\", \"_x\": \"y\"}",
     [](SchoolEdits& e) {
         // Times are minutes since midnight: 9 * 60 + 10 is 550 and is written as "09:10".
         // Touching one period rewrites the whole Periods list, yet SummerEveEnd and "_x" keep
         // their text.
         e.periods[1].end = 9 * 60 + 10;
         e.periods[1].canteen = true;
         e.periods[1].name = "Mensa „Süd“";
     },
     "{\n"
     "  \"State\": \"NI\",\n"
     "  \"Periods\": [\n"
     "    {\"Name\": \"1. Stunde\", \"Start\": \"08:00\", \"End\": \"08:45\"},\n"
     "    {\"Name\": \"Mensa „Süd“\", \"Start\": \"08:45\", \"End\": \"09:10\", \"Break\": true, "
     "\"Canteen\": true}\n"
     "  ],\n"
     "  \"SummerEveEnd\": \"08:45\",\n"
     "  \"_x\": \"y\"\n"
     "}\n"},
    {"an_edited_early_end_replaces_summer_eve_end",
     R"({"SummerEveEnd": "10:30", "_zum Schluss": 1, "Mail": "it@schule.de"})",
     [](SchoolEdits& e) {
         // 630 minutes is 10:30 and 675 is 11:15. The old SummerEveEnd must be gone once EveEnd is
         // written, but the "_zum Schluss" that followed it stays and now comes before EveEnd.
         e.eveEnds = {{"Sommerferien", 630}, {"Weihnachtsferien", 675}};
     },
     "{\n"
     "  \"State\": \"NI\",\n"
     "  \"_zum Schluss\": 1,\n"
     "  \"EveEnd\": {\"Sommerferien\": \"10:30\", \"Weihnachtsferien\": \"11:15\"},\n"
     "  \"Mail\": \"it@schule.de\"\n"
     "}\n"},
    {"no_early_end_at_all_is_an_empty_object", "{}", [](SchoolEdits& e) { e.eveEnds.clear(); },
     "{\n  \"State\": \"NI\",\n  \"EveEnd\": {}\n}\n"},
    {"links_and_free_days",
     R"({"FreeDays": [{"Name": "Alt", "Start": "2026-05-15", "End": "2026-05-15"}]})",
     [](SchoolEdits& e) {
         // Neither link is in the original, so both are new members and take their place ahead of
         // FreeDays. The added free day goes behind the decoded one, and a single day has the same
         // start and end.
         e.webUrl = "https://schule.example/uhr";
         e.mail = "it@schule.example";
         e.freeDays.push_back({"Pädagogischer Tag", "2027-03-05", "2027-03-05"});
     },
     "{\n"
     "  \"State\": \"NI\",\n"
     "  \"WebURL\": \"https://schule.example/uhr\",\n"
     "  \"Mail\": \"it@schule.example\",\n"
     "  \"FreeDays\": [\n"
     "    {\"Name\": \"Alt\", \"Start\": \"2026-05-15\", \"End\": \"2026-05-15\"},\n"
     "    {\"Name\": \"Pädagogischer Tag\", \"Start\": \"2027-03-05\", \"End\": \"2027-03-05\"}\n"
     "  ]\n"
     "}\n"},
    {"removing_the_last_free_day_keeps_an_empty_list",
     R"({"FreeDays": [{"Name": "Alt", "Start": "2026-05-15", "End": "2026-05-15"}]})",
     [](SchoolEdits& e) { e.freeDays.clear(); },
     "{\n  \"State\": \"NI\",\n  \"FreeDays\": []\n}\n"},
};

class SchoolFileEdit : public testing::TestWithParam<EditCase> {};

TEST_P(SchoolFileEdit, WritesTheEditAndDecodesToIt)
{
    const EditCase& c = GetParam();
    // The decoder gets an empty object in place of an empty original, so the edits begin with the
    // default values. The writer below is still handed the empty text itself.
    SchoolEdits edits = editsOf(*c.original ? c.original : "{}");
    c.edit(edits);
    const std::string out = writeSchoolFile(c.original, edits);
    EXPECT_EQ(out, c.expected);
    const SchoolDecode back = decodeSchool(out);
    // This one is an ASSERT because the plan is compared next, which means something only after a
    // successful decode.
    ASSERT_TRUE(back.ok()) << back.error;
    // Reading the output back shows that the expected text also carries the edited values, for
    // example that "09:10" becomes 550 again.
    EXPECT_EQ(SchoolEdits::of(back.plan), edits);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs each to be
// unique, hence the snake case in the table.
INSTANTIATE_TEST_SUITE_P(Cases, SchoolFileEdit, testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
