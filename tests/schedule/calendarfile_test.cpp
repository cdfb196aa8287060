// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and loading the calendar file, and the zone check of start-up.

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "berlin.h"
#include "calendarfile.h"
#include "testutil.h"

using namespace std::string_literals;

namespace {

// Checks how JSON text becomes a list of holidays or exactly one German error message, first from
// strings in memory and then through real files on disk. Two tables drive most of it: one pins the
// decoded list or the message for the default reading, the other runs each input through the
// strict and the text reading of dates and compares them. Large inputs, position counting and file
// errors have tests of their own, with the files written to a temporary directory made for each
// test. The last tests look at the installed calendar, the data directory and the time zone
// lookup, so they depend on the build layout and the zone data of the machine.
const std::string entryA =
    R"({"Name": "Sommerferien", "Start": "2026-07-02", "End": "2026-08-12"})";
const std::string entryB =
    R"({"Name": "Herbstferien", "Start": "2026-10-12", "End": "2026-10-24"})";
// The decoded forms of entryA and entryB. Tables and file tests compare against these, so a change
// to the JSON text above has to be made here too.
const Holiday holidayA{"Sommerferien", "2026-07-02", "2026-08-12"};
const Holiday holidayB{"Herbstferien", "2026-10-12", "2026-10-24"};

// Builds one valid entry whose ignored member X holds the given number of nested empty arrays. The
// outer array and the entry object already use two levels, so nested(62) reaches exactly 64 and is
// accepted, while nested(63) reaches 65 and is refused. It also shows that the depth limit applies
// inside members the decoder otherwise ignores.
std::string nested(int depth)
{
    return R"([{"Name": "a", "Start": "b", "End": "c", "X": )" +
           std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}]";
}

// One row of the table below: the bytes to decode and either the expected list or the expected
// message. An empty error means the input must be accepted.
struct DecodeCase {
    const char* name;
    // A std::string rather than a C string, because some rows contain NUL bytes; those rows use
    // the s literal suffix so that the length goes past the NUL.
    std::string bytes;
    std::vector<Holiday> holidays;  // when error is empty
    std::string error;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// Compares the whole message, not just success or failure, so any change of wording or position in
// the decoder shows up here. The missing flag has to stay false even for empty input, since it is
// about an absent file and not about absent content.
TEST_P(Decode, Result)
{
    const DecodeCase& c = GetParam();
    const CalendarDecode d = decodeCalendar(c.bytes);
    EXPECT_EQ(d.error, c.error);
    EXPECT_EQ(d.ok(), c.error.empty());
    EXPECT_FALSE(d.missing);
    // For a row with an error the expected list is empty whatever the row says, so entries that
    // were read before the bad one must not leak out. In secondEntryNull, for example, entry 1 is
    // good and entry 2 is null, and the result still holds nothing.
    EXPECT_EQ(d.holidays, c.error.empty() ? c.holidays : std::vector<Holiday>{})
        << "never a partial list";
}

// Prefix of messages about text that is not JSON; a row appends the line, the column and the
// reason, the first two counted from 1.
const std::string syntax = "Ferienkalender ist kein gültiges JSON: ";
// Prefix of messages about valid JSON of the wrong shape; a row appends the entry's number,
// counted from 1, and the reason.
const std::string entry = "Ferienkalender, Eintrag ";

// Positions name the character where reading stopped. In unclosed, the bracket and the 68
// characters of entryA fill columns 1 to 69, so the end of the file is reported at column 70.
// Columns count characters, not bytes: in columnCountsCharacters the two-byte Ü counts once, which
// puts the x at column 20 and not 21. A syntax error wins over a wrong shape, even when it comes
// later in the text. Among shape errors the first bad entry wins, and within an entry Name is
// checked before Start and Start before End, whatever their order in the file.
INSTANTIATE_TEST_SUITE_P(
    Files, Decode,
    ::testing::Values(
        // Accepted
        DecodeCase{"emptyArray", "[]", {}, ""},
        DecodeCase{"emptyArrayWithSpace", " \r\n\t[ \n ] \n", {}, ""},
        DecodeCase{"oneEntry", "[" + entryA + "]", {holidayA}, ""},
        DecodeCase{"fileOrderKept", "[" + entryB + "," + entryA + "]", {holidayB, holidayA}, ""},
        DecodeCase{
            "anyMemberOrderOtherMembersIgnored",
            R"([{"End": "2026-08-12", "Kommentar": {"a": [1, 2.5, null, true]}, "Start": "2026-07-02",
                        "Name": "Sommerferien", "Nummer": 123456789012345678901234567890}])",
            {holidayA},
            ""},
        DecodeCase{"duplicateIgnoredMember",
                   R"([{"X": 1, "X": 2, "Name": "a", "Start": "b", "End": "c"}])",
                   {Holiday{"a", "b", "c"}},
                   ""},
        DecodeCase{"escapes",
                   R"([{"Name": "\u00dcbung \"A\"\n", "Start": "", "End": "x"}])",
                   {Holiday{"Übung \"A\"\n", "", "x"}},
                   ""},
        DecodeCase{"utf8Name",
                   R"([{"Name": "Gründonnerstag – frei", "Start": "a", "End": "b"}])",
                   {Holiday{"Gründonnerstag – frei", "a", "b"}},
                   ""},
        DecodeCase{"byteOrderMark", "\xEF\xBB\xBF[]", {}, ""},
        DecodeCase{"nestingAtLimit", nested(62), {Holiday{"a", "b", "c"}}, ""},
        // Wrong shape
        DecodeCase{
            "topObject",
            "{}",
            {},
            "Ferienkalender muss eine Liste (JSON-Array) von Einträgen sein, ist aber ein Objekt."},
        DecodeCase{"topString",
                   R"("x")",
                   {},
                   "Ferienkalender muss eine Liste (JSON-Array) von Einträgen sein, ist aber eine "
                   "Zeichenkette."},
        DecodeCase{
            "topNull",
            "null",
            {},
            "Ferienkalender muss eine Liste (JSON-Array) von Einträgen sein, ist aber null."},
        DecodeCase{"entryNumber", "[1]", {}, entry + "1: kein Objekt, sondern eine Zahl."},
        DecodeCase{"secondEntryNull",
                   "[" + entryA + ", null]",
                   {},
                   entry + "2: kein Objekt, sondern null."},
        DecodeCase{"entryArray", "[[]]", {}, entry + "1: kein Objekt, sondern eine Liste."},
        DecodeCase{"missingEnd",
                   "[" + entryA + "," + entryB + R"(, {"Name": "a", "Start": "b"}])",
                   {},
                   entry + "3: „End“ fehlt."},
        DecodeCase{"missingAll", "[{}]", {}, entry + "1: „Name“ fehlt."},
        DecodeCase{"lowerCaseMember",
                   R"([{"name": "a", "Start": "b", "End": "c"}])",
                   {},
                   entry + "1: „Name“ fehlt."},
        DecodeCase{"startNumber",
                   R"([{"Name": "a", "Start": 20260702, "End": "c"}])",
                   {},
                   entry + "1: „Start“ ist keine Zeichenkette, sondern eine Zahl."},
        DecodeCase{"nameNull",
                   R"([{"Name": null, "Start": "b", "End": "c"}])",
                   {},
                   entry + "1: „Name“ ist keine Zeichenkette, sondern null."},
        DecodeCase{"endObject",
                   R"([{"Name": "a", "Start": "b", "End": {"x": "y"}}])",
                   {},
                   entry + "1: „End“ ist keine Zeichenkette, sondern ein Objekt."},
        DecodeCase{"endArrayOfString",
                   R"([{"Name": "a", "Start": "b", "End": ["c"]}])",
                   {},
                   entry + "1: „End“ ist keine Zeichenkette, sondern eine Liste."},
        DecodeCase{"nameBool",
                   R"([{"Name": true, "Start": "b", "End": "c"}])",
                   {},
                   entry + "1: „Name“ ist keine Zeichenkette, sondern ein Wahrheitswert."},
        DecodeCase{"duplicateName",
                   R"([{"Name": "a", "Start": "b", "End": "c", "Name": "d"}])",
                   {},
                   entry + "1: „Name“ steht doppelt."},
        DecodeCase{"membersCheckedNameStartEnd",
                   R"([{"End": 5, "Start": true}])",
                   {},
                   entry + "1: „Name“ fehlt."},
        DecodeCase{"startBeforeEnd",
                   R"([{"End": 5, "Name": "a", "Start": true}])",
                   {},
                   entry + "1: „Start“ ist keine Zeichenkette, sondern ein Wahrheitswert."},
        DecodeCase{"firstProblemWins",
                   R"([{"Name": 1}, 2])",
                   {},
                   entry + "1: „Name“ ist keine Zeichenkette, sondern eine Zahl."},
        // Not JSON: line and column of the problem
        DecodeCase{"empty", "", {}, syntax + "Zeile 1, Spalte 1: unerwartetes Ende der Datei."},
        DecodeCase{"unclosed",
                   "[" + entryA,
                   {},
                   syntax + "Zeile 1, Spalte 70: unerwartetes Ende der Datei."},
        DecodeCase{"trailingComma",
                   "[" + entryA + ",\n]",
                   {},
                   syntax + "Zeile 2, Spalte 1: unerwartetes „]“."},
        DecodeCase{"trailingGarbage",
                   "[]\n x",
                   {},
                   syntax + "Zeile 2, Spalte 2: weiterer Text nach dem Ende der Daten."},
        DecodeCase{"secondValue",
                   "[] []",
                   {},
                   syntax + "Zeile 1, Spalte 4: weiterer Text nach dem Ende der Daten."},
        DecodeCase{"trailingNul", "[]\0"s, {}, syntax + "Zeile 1, Spalte 3: NUL-Byte."},
        DecodeCase{"nulInsideArray", "[\0]"s, {}, syntax + "Zeile 1, Spalte 2: NUL-Byte."},
        DecodeCase{
            "nulInString", "[{\"Name\": \"a\0b\"}]"s, {}, syntax + "Zeile 1, Spalte 13: NUL-Byte."},
        DecodeCase{"tabInString",
                   "[{\"Name\": \"a\tb\"}]",
                   {},
                   syntax + "Zeile 1, Spalte 13: Steuerzeichen in einer Zeichenkette."},
        DecodeCase{"badLiteral",
                   "[\n  {\"Name\": \"a\",\n   \"Start\": tru\n",
                   {},
                   syntax + "Zeile 3, Spalte 16: unbekanntes Wort oder Zeichen."},
        DecodeCase{"columnCountsCharacters",
                   "[{\"Name\": \"Übung\", x",
                   {},
                   syntax + "Zeile 1, Spalte 20: unbekanntes Wort oder Zeichen."},
        DecodeCase{"invalidUtf8InString",
                   "[{\"Name\": \"\xFF\"}]",
                   {},
                   syntax + "Zeile 1, Spalte 12: ungültiges UTF-8."},
        DecodeCase{"overlongUtf8",
                   "[{\"Name\": \"\xC0\xAF\"}]",
                   {},
                   syntax + "Zeile 1, Spalte 12: ungültiges UTF-8."},
        DecodeCase{"invalidUtf8Outside",
                   "[\xFF]",
                   {},
                   syntax + "Zeile 1, Spalte 2: unbekanntes Wort oder Zeichen."},
        DecodeCase{
            "loneSurrogate",
            R"([{"Name": "\ud800"}])",
            {},
            syntax + "Zeile 1, Spalte 18: ungültiges UTF-16-Ersatzzeichen in einer \\u-Angabe."},
        DecodeCase{"singleQuotes",
                   "['a']",
                   {},
                   syntax + "Zeile 1, Spalte 2: unbekanntes Wort oder Zeichen."},
        DecodeCase{"comment",
                   "[] // Kommentar",
                   {},
                   syntax + "Zeile 1, Spalte 4: weiterer Text nach dem Ende der Daten."},
        DecodeCase{"numberOverflow",
                   R"([{"X": 1e999}])",
                   {},
                   syntax + "Zeile 1, Spalte 12: Zahl außerhalb des darstellbaren Bereichs."},
        DecodeCase{
            "leadingZero", R"([{"X": 01}])", {}, syntax + "Zeile 1, Spalte 9: unerwartete Zahl."},
        DecodeCase{"missingColon",
                   R"([{"Name" "a"}])",
                   {},
                   syntax + "Zeile 1, Spalte 12: unerwartete Zeichenkette."},
        DecodeCase{"syntaxWinsOverShape",
                   R"({"a": 1} x)",
                   {},
                   syntax + "Zeile 1, Spalte 10: weiterer Text nach dem Ende der Daten."},
        DecodeCase{"tooDeep",
                   nested(63),
                   {},
                   "Ferienkalender ist zu tief verschachtelt (mehr als 64 Ebenen)."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- strict dates: an admin's calendar holds only real days ----------------------

struct DatesCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    std::string bytes;
    // When this is empty, the strict reading must also give the same list as the text reading.
    std::string strict;  // the error under Strict; empty: accepted
    std::string asText;  // the error under AsText, which accepts what it always did
};

// GoogleTest finds this overload by the argument's type and uses it to show a failing parameter;
// without it the report would be a dump of the struct's bytes.
void PrintTo(const DatesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes one entry as JSON. The values go in unescaped, so they must not contain quotes,
// backslashes or control characters.
std::string day(const char* name, const std::string& start, const std::string& end)
{
    return std::string(R"({"Name": ")") + name + R"(", "Start": ")" + start + R"(", "End": ")" +
           end + R"("})";
}

// The end of the strict reading's message. It starts with a space because it follows the closing
// quotation mark around the rejected text.
const std::string notADay = " ist kein Datum der Form JJJJ-MM-TT.";

// Adds nothing to the base class; a type of its own is what TEST_P needs to bind the tests to
// DatesCase.
class StrictDates : public ::testing::TestWithParam<DatesCase> {};

// The case read with dates as text, against its strict reading.
void expectAsText(const DatesCase& c, const CalendarDecode& strict)
{
    // Decoded a second time from the same bytes, so the two readings are compared without sharing
    // any result.
    const CalendarDecode asText = decodeCalendar(c.bytes, CalendarDates::AsText);
    EXPECT_EQ(asText.error, c.asText);
    EXPECT_EQ(decodeCalendar(c.bytes).error, asText.error) << "AsText is the default";
    // Strict may only refuse, never alter: whatever it accepts has to match the text reading entry
    // for entry. A row that only Strict refuses has no list to compare.
    if (c.strict.empty()) {
        EXPECT_EQ(strict.holidays, asText.holidays);
    }
}

TEST_P(StrictDates, InBothModes)
{
    const DatesCase& c = GetParam();
    const CalendarDecode strict = decodeCalendar(c.bytes, CalendarDates::Strict);
    EXPECT_EQ(strict.error, c.strict);
    if (!c.strict.empty()) {
        EXPECT_TRUE(strict.holidays.empty()) << "never a partial list";
    }
    expectAsText(c, strict);
}

// Most rows fail under Strict alone and so leave the last field empty. In earlierEntryWins the two
// readings stop at different places: Strict ends at entry 1, because 2026-02-30 is no real day,
// while the text reading passes it and ends at entry 2, where Name is a number. In longTextIsCut,
// 50 nines are quoted as 40 and an ellipsis, so a huge value cannot flood the message. In
// startBeforeEnd both dates are bad and only Start is named.
INSTANTIATE_TEST_SUITE_P(
    Calendar, StrictDates,
    ::testing::Values(
        DatesCase{"goodFile", "[" + entryA + "," + entryB + "]", "", ""},
        DatesCase{"leapDay", "[" + day("a", "2028-02-29", "2028-02-29") + "]", "", ""},
        // Backwards entries match no day; they are no error of the dates.
        DatesCase{"endBeforeStart", "[" + day("a", "2026-08-12", "2026-07-02") + "]", "", ""},
        DatesCase{"germanDateInTheFourthEntry",
                  "[" + entryA + "," + entryB + "," + entryA + "," +
                      day("Sommerferien", "03.08.2026", "2026-09-12") + "]",
                  entry + "4: „Start“ „03.08.2026“" + notADay, ""},
        DatesCase{"february30", "[" + day("a", "2026-02-01", "2026-02-30") + "]",
                  entry + "1: „End“ „2026-02-30“" + notADay, ""},
        DatesCase{"notALeapYear", "[" + day("a", "2027-02-29", "2027-03-01") + "]",
                  entry + "1: „Start“ „2027-02-29“" + notADay, ""},
        DatesCase{"noLeadingZeros", "[" + day("a", "2026-8-3", "2026-08-12") + "]",
                  entry + "1: „Start“ „2026-8-3“" + notADay, ""},
        DatesCase{"month13", "[" + day("a", "2026-13-01", "2026-13-02") + "]",
                  entry + "1: „Start“ „2026-13-01“" + notADay, ""},
        DatesCase{"withATime", "[" + day("a", "2026-08-03T08:00", "2026-08-12") + "]",
                  entry + "1: „Start“ „2026-08-03T08:00“" + notADay, ""},
        DatesCase{"trailingSpace", "[" + day("a", "2026-08-03", "2026-08-12 ") + "]",
                  entry + "1: „End“ „2026-08-12 “" + notADay, ""},
        DatesCase{"empty", "[" + day("a", "", "") + "]", entry + "1: „Start“ „“" + notADay, ""},
        DatesCase{"longTextIsCut", "[" + day("a", std::string(50, '9'), "2026-08-12") + "]",
                  entry + "1: „Start“ „" + std::string(40, '9') + "…“" + notADay, ""},
        DatesCase{"startBeforeEnd", "[" + day("a", "x", "y") + "]",
                  entry + "1: „Start“ „x“" + notADay, ""},
        DatesCase{"nameCheckedFirst", "[" + day(std::string(201, 'n').c_str(), "x", "y") + "]",
                  entry + "1: „Name“ ist länger als 200 Zeichen.",
                  entry + "1: „Name“ ist länger als 200 Zeichen."},
        DatesCase{"earlierEntryWins",
                  "[" + day("a", "2026-02-30", "2026-03-01") + R"(, {"Name": 1}])",
                  entry + "1: „Start“ „2026-02-30“" + notADay,
                  entry + "2: „Name“ ist keine Zeichenkette, sondern eine Zahl."},
        DatesCase{"laterEntryLoses",
                  R"([{"Name": "a", "Start": "2026-02-01"}, )" + day("b", "x", "y") + "]",
                  entry + "1: „End“ fehlt.", entry + "1: „End“ fehlt."},
        DatesCase{"syntaxOutranks", "[" + day("a", "x", "y") + ",]",
                  syntax + "Zeile 1, Spalte 42: unerwartetes „]“.",
                  syntax + "Zeile 1, Spalte 42: unerwartetes „]“."}),
    [](const auto& info) { return std::string(info.param.name); });

// Deep nesting stops at the limit.
void expectNestingStops(std::size_t size)
{
    // None of these brackets is ever closed, yet the expected message is the one about depth and
    // not the one about an unexpected end: the decoder has to give up at the limit instead of
    // reading on to the end.
    EXPECT_EQ(decodeCalendar(std::string(size, '[')).error,
              "Ferienkalender ist zu tief verschachtelt (mehr als 64 Ebenen).");
    // Fails at the second byte already, since an object must begin with a quoted member name or be
    // closed.
    EXPECT_FALSE(decodeCalendar(std::string(size, '{')).ok());
    // A single number with millions of digits, far beyond the range of a double, so it is refused
    // like 1e999 in the table.
    EXPECT_FALSE(decodeCalendar("[" + std::string(size, '1') + "]").ok());
}

// A long valid file decodes.
void expectManyEntriesDecode(std::size_t size)
{
    std::string many = "[";
    std::size_t count = 0;
    // Each entry after the first adds 69 characters, a comma and the 68 of entryA. For 10 MB,
    // which is 10485760 bytes, the loop ends after 151968 entries.
    while (many.size() < size) {
        // The count is tested before it is raised, so only the first entry goes without a comma.
        many += (count++ ? "," : "") + entryA;
    }
    many += "]";
    const CalendarDecode d = decodeCalendar(many);
    // Stops this helper on failure, so that a refused file reports the decoder's message and not
    // also a wrong count.
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.holidays.size(), count);
}

// Names are counted in characters: 200 two-byte letters still fit.
void expectNamesCountedInCharacters(std::size_t size)
{
    const auto named = [](const std::string& name) {
        return decodeCalendar(R"([{"Name": ")" + name + R"(", "Start": "a", "End": "b"}])");
    };
    // 200 letters but 400 bytes in UTF-8, so a limit that counted bytes would refuse this name.
    std::string longest;
    for (int i = 0; i < 200; ++i) longest += "ä";
    const CalendarDecode fits = named(longest);
    ASSERT_TRUE(fits.ok()) << fits.error;
    EXPECT_EQ(fits.holidays.at(0).name, longest);
    const std::string tooLong = "Ferienkalender, Eintrag 1: „Name“ ist länger als 200 Zeichen.";
    // One more character makes 201, the smallest length that is refused.
    EXPECT_EQ(named(longest + "x").error, tooLong);
    EXPECT_EQ(named(std::string(size, 'x')).error, tooLong);
}

// The suite name does not clash with the fixture above: the parameterized tests are registered as
// Files/Decode, while this one and the next belong to a plain Decode suite.
TEST(Decode, BigInputsEndInAResult)
{
    // 10 MB each: deep nesting stops at the limit, long valid files decode.
    const std::size_t size = 10u << 20;
    expectNestingStops(size);
    expectManyEntriesDecode(size);
    // An ASSERT inside a helper returns from that helper only, so the caller has to ask before it
    // goes on.
    if (HasFatalFailure()) return;
    expectNamesCountedInCharacters(size);
}

TEST(Decode, SkippedWhitespaceKeepsPositions)
{
    // Runs of whitespace are cut before parsing; the message still counts them.
    EXPECT_EQ(decodeCalendar("\n\n   \t [ \n  x").error,
              "Ferienkalender ist kein gültiges JSON: Zeile 4, Spalte 3: unbekanntes Wort oder "
              "Zeichen.");
    EXPECT_EQ(decodeCalendar(std::string(1u << 20, '\n') + "]").error,
              "Ferienkalender ist kein gültiges JSON: Zeile 1048577, Spalte 1: unerwartetes „]“.");
    // Inside strings nothing is cut.
    const CalendarDecode d = decodeCalendar(R"([{"Name": "a  \"  b", "Start": "x", "End": "y"}])");
    // The name holds double spaces on both sides of an escaped quote. Whatever cuts whitespace
    // must not take that quote for the end of the string, or the two spaces after it would be
    // lost.
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.holidays.at(0).name, "a  \"  b");
}

// Gives each test a fresh directory, so file names can repeat between tests and a missing file is
// certain to be missing.
class LoadFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "klingelwerk-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable
        // string and is copied to dir only afterwards. When this assertion fails, GoogleTest skips
        // the test body but still runs TearDown, then with an empty path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary that is destroyed at the end of this statement, so the
        // contents are flushed and the file is closed before a test reads it. Binary mode keeps
        // the bytes as given.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }

    std::filesystem::path dir;
};

// The directory exists and only the file does not. This is the one case in these tests that sets
// the missing flag, which keeps it apart from a file that is there but cannot be used.
TEST_F(LoadFile, Missing)
{
    const CalendarDecode d = loadCalendarFile(dir / "calendar.json");
    EXPECT_TRUE(d.missing);
    EXPECT_EQ(d.error, "Ferienkalender fehlt im App-Paket.");
    EXPECT_TRUE(d.holidays.empty());
}

TEST_F(LoadFile, UnreadableGivesSystemMessage)
{
    // A directory is refused before it is opened; this works as root too.
    const CalendarDecode d = loadCalendarFile(dir);
    EXPECT_FALSE(d.missing);
    EXPECT_EQ(d.error, "Ferienkalender ist keine normale Datei, sondern ein Verzeichnis.");
}

// Uses a regular file as if it were a directory. The system reports this differently from an
// absent file, and the loader must not merge the two: missing stays false and the message names
// the broken path.
TEST_F(LoadFile, NotADirectoryIsNotMissing)
{
    const auto file = write("plain", "[]");
    const CalendarDecode d = loadCalendarFile(file / "calendar.json");
    EXPECT_FALSE(d.missing);
    EXPECT_EQ(d.error,
              "Ferienkalender kann nicht gelesen werden: ein Teil des Pfads ist kein Verzeichnis.");
}

TEST_F(LoadFile, StrictDatesThroughTheFile)
{
    // Entry 1 is fine under both readings. Entry 2 has two bad dates, and Strict names Start
    // because it is checked first.
    const auto file = write("calendar.json", "[" + entryA + "," + day("b", "2026-8-3", "x") + "]");
    EXPECT_EQ(loadCalendarFile(file, CalendarDates::Strict).error,
              entry + "2: „Start“ „2026-8-3“" + notADay);
    // With no mode given, the loader reads dates as text, just as decodeCalendar does, and accepts
    // the same file.
    EXPECT_TRUE(loadCalendarFile(file).ok());
}

TEST_F(LoadFile, DecodesContents)
{
    const CalendarDecode ok = loadCalendarFile(write("ok.json", "[" + entryA + "]"));
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.holidays, std::vector<Holiday>{holidayA});
    const CalendarDecode bad = loadCalendarFile(write("bad.json", "[" + entryA));
    // The loader has to pass the decoder's message through unchanged, so the expected text is
    // taken from decoding the same bytes directly.
    EXPECT_EQ(bad.error, decodeCalendar("[" + entryA).error);
    EXPECT_FALSE(bad.missing);
}

// Entry i of a calendar ends after it starts, and starts after the one before ends.
void expectInOrder(const std::vector<Holiday>& list, std::size_t i)
{
    // Comparing strings is enough, because dates of the form YYYY-MM-DD sort as text in calendar
    // order. Equal values are allowed: a holiday of a single day starts and ends on the same date.
    EXPECT_LE(list[i].start, list[i].end) << i;
    if (i > 0) {
        // Strictly less, because the end date still belongs to the holiday; an equal date would
        // put one day into two entries. Checking neighbours covers the whole list, since each
        // entry also ends no earlier than it starts.
        EXPECT_LT(list[i - 1].end, list[i].start) << "date order, no overlap: " << i;
    }
}

TEST(ShippedCalendar, CoversTheWindow)
{
    const auto& list = shippedCalendar();
    // Fatal, so that front() and back() below are never called on an empty list. The count, the
    // number of summers and the last date describe the shipped data and have to be updated
    // together with it.
    ASSERT_EQ(list.size(), 37u);
    int summers = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        expectInOrder(list, i);
        summers += list[i].name == "Sommerferien";
    }
    EXPECT_EQ(summers, 5);  // 2026 … 2030
    // The first entry must already have begun by New Year 2026, so the calendar has no gap at the
    // start of that year.
    EXPECT_LE(list.front().start, "2026-01-01");
    EXPECT_EQ(list.back().end, "2030-08-21");
}

TEST(DataDir, BesideTheExecutable)
{
    // Resolved through Linux's /proc, so the result does not depend on the working directory or on
    // how the test was started. Taking the parent twice drops the program's name and then its
    // directory: /x/bin/test leads to /x/share/klingelwerk.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(dataDir(),
              (exe.parent_path().parent_path() / "share" / "klingelwerk").lexically_normal());
}

TEST(BerlinZone, KnownAndUnknown)
{
    // An empty string means that the zone was found; any other text is the message to show.
    EXPECT_EQ(berlinZoneProblem(), "");
    const std::string p = berlin::zoneProblem("Europe/Atlantis");
    // Only parts of the message are compared: it has to quote the zone's name and mention the
    // school days, while the rest of the wording stays free.
    EXPECT_NE(p.find("„Europe/Atlantis“"), std::string::npos) << p;
    EXPECT_NE(p.find("Schultage"), std::string::npos) << p;
    EXPECT_NE(berlin::zoneProblem("Etc/Unknown"), "");  // ICU's own name for its GMT stand-in
    EXPECT_NE(berlin::zoneProblem(""), "");
}

}  // namespace
