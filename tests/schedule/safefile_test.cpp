// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of configuration files against what a careless admin or a
// hostile neighbour may put in its place.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "calendarfile.h"
#include "safefile.h"

namespace {

namespace fs = std::filesystem;

struct HostileCase {
    const char* name;
    // Makes the file under test in `dir` and returns its path; an empty path
    // skips the row, with the reason in `skip`.
    std::function<fs::path(const fs::path& dir, std::string& skip)> make;
    std::string error;  // what loadCalendarFile says
    // A smaller limit for the reader alone, where a real file over 1 MiB
    // cannot be had.
    std::size_t limit = maxConfigFileBytes;
};

// Keeps the test names free of raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

const std::string validEntry =
    R"({"Name": "Osterferien", "Start": "2026-03-23", "End": "2026-04-07"})";

class HostileFiles : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "klingelwerk-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir / "calendar.json", fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// A case with a limit of its own, read without decoding.
void expectReadRefused(const fs::path& file, const HostileCase& c)
{
    const FileBytes r = readConfigFile(file, "Ferienkalender", c.limit);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.bytes.empty());
}

TEST_P(HostileFiles, EndInAMessage)
{
    std::string skip;
    const fs::path file = GetParam().make(dir, skip);
    if (file.empty()) GTEST_SKIP() << skip;
    if (GetParam().limit != maxConfigFileBytes) {
        expectReadRefused(file, GetParam());
        return;
    }
    const CalendarDecode d = loadCalendarFile(file);
    EXPECT_EQ(d.error, GetParam().error);
    EXPECT_TRUE(d.holidays.empty());
    EXPECT_FALSE(d.missing);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, HostileFiles,
    ::testing::Values(
        HostileCase{"fifo",
                    [](const fs::path& dir, std::string&) {
                        // Nobody ever writes: a blocking open would wait for ever.
                        ::mkfifo((dir / "calendar.json").c_str(), 0600);
                        return dir / "calendar.json";
                    },
                    "Ferienkalender ist keine normale Datei, sondern eine benannte Pipe (FIFO)."},
        HostileCase{"directory",
                    [](const fs::path& dir, std::string&) {
                        fs::create_directory(dir / "calendar.json");
                        return dir / "calendar.json";
                    },
                    "Ferienkalender ist keine normale Datei, sondern ein Verzeichnis."},
        HostileCase{"symlinkToDevZero",
                    [](const fs::path& dir, std::string&) {
                        fs::create_symlink("/dev/zero", dir / "calendar.json");
                        return dir / "calendar.json";
                    },
                    "Ferienkalender ist keine normale Datei, sondern ein Gerät."},
        HostileCase{"overTheLimit",
                    [](const fs::path& dir, std::string&) {
                        // Valid JSON, one byte too many: whitespace after the list.
                        const std::string body = "[" + validEntry + "]";
                        writeFile(dir / "calendar.json",
                                  body + std::string(maxConfigFileBytes + 1 - body.size(), ' '));
                        return dir / "calendar.json";
                    },
                    "Ferienkalender ist größer als 1 MiB; so groß ist keine echte Datei dieser "
                    "Art."},
        HostileCase{"growing",
                    [](const fs::path&, std::string& skip) {
                        // Files of /proc say size 0 and then deliver more: like a
                        // file that grows between the size check and the read.
                        if (!fs::exists("/proc/self/maps")) {
                            skip = "no /proc";
                            return fs::path();
                        }
                        return fs::path("/proc/self/maps");
                    },
                    "Ferienkalender ist größer als 16 Bytes; so groß ist keine echte Datei dieser "
                    "Art.",
                    16},
        HostileCase{"utf16",
                    [](const fs::path& dir, std::string&) {
                        std::string bytes = "\xFF\xFE";
                        for (char c : "[" + validEntry + "]") bytes += std::string{c, '\0'};
                        writeFile(dir / "calendar.json", bytes);
                        return dir / "calendar.json";
                    },
                    "Ferienkalender ist als UTF-16 gespeichert (z. B. „Unicode“ im "
                    "Windows-Editor); bitte als UTF-8 speichern."},
        HostileCase{"utf32",
                    [](const fs::path& dir, std::string&) {
                        writeFile(dir / "calendar.json", std::string("\0\0\xFE\xFF\0\0\0[", 8));
                        return dir / "calendar.json";
                    },
                    "Ferienkalender ist als UTF-32 gespeichert (z. B. „Unicode“ im "
                    "Windows-Editor); bitte als UTF-8 speichern."},
        HostileCase{"longName",
                    [](const fs::path& dir, std::string&) {
                        writeFile(dir / "calendar.json",
                                  "[" + validEntry + R"(, {"Name": ")" + std::string(201, 'x') +
                                      R"(", "Start": "2026-07-02", "End": "2026-08-12"}])");
                        return dir / "calendar.json";
                    },
                    "Ferienkalender, Eintrag 2: „Name“ ist länger als 200 Zeichen."},
        HostileCase{"unreadable",
                    [](const fs::path& dir, std::string& skip) {
                        if (::geteuid() == 0) {
                            skip = "root reads files without read permission";
                            return fs::path();
                        }
                        writeFile(dir / "calendar.json", "[]");
                        fs::permissions(dir / "calendar.json", fs::perms::none);
                        return dir / "calendar.json";
                    },
                    "Ferienkalender kann nicht gelesen werden: keine Leseberechtigung."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadConfigFile, ExactlyAtTheLimitAndMissing)
{
    std::string pattern = (fs::temp_directory_path() / "klingelwerk-limit-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    writeFile(dir / "f", std::string(16, 'a'));
    const FileBytes r = readConfigFile(dir / "f", "Schuldatei", 16);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.bytes, std::string(16, 'a'));
    // A UTF-8 byte order mark is fine: the JSON reader skips it.
    writeFile(dir / "f", "\xEF\xBB\xBF[]");
    EXPECT_TRUE(readConfigFile(dir / "f", "Schuldatei").ok());
    const FileBytes gone = readConfigFile(dir / "none", "Schuldatei");
    EXPECT_TRUE(gone.missing);
    EXPECT_EQ(gone.error, "Schuldatei kann nicht gelesen werden: die Datei gibt es nicht.");
    fs::remove_all(dir);
}

// The reasons an admin meets, in German: the system's own texts are English
// on most school machines. Root reads any file, so the mapping is tested
// here rather than through a file without permissions.
struct ErrnoCase {
    const char* name;
    int err;
    std::string text;
};

void PrintTo(const ErrnoCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileErrors : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(FileErrors, InGerman)
{
    EXPECT_EQ(fileErrorText(GetParam().err), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Errno, FileErrors,
    ::testing::Values(
        ErrnoCase{"access", EACCES, "keine Leseberechtigung"},
        ErrnoCase{"permission", EPERM, "keine Leseberechtigung"},
        ErrnoCase{"missing", ENOENT, "die Datei gibt es nicht"},
        ErrnoCase{"notADirectory", ENOTDIR, "ein Teil des Pfads ist kein Verzeichnis"},
        ErrnoCase{"loop", ELOOP, "zu viele symbolische Verknüpfungen (vielleicht ein Kreis)"},
        ErrnoCase{"isADirectory", EISDIR, "das ist ein Verzeichnis"},
        ErrnoCase{"io", EIO, "Ein-/Ausgabefehler des Datenträgers"},
        ErrnoCase{"nameTooLong", ENAMETOOLONG, "der Pfad ist zu lang"},
        ErrnoCase{"processFiles", EMFILE, "zu viele offene Dateien"},
        ErrnoCase{"systemFiles", ENFILE, "zu viele offene Dateien"},
        ErrnoCase{"memory", ENOMEM, "nicht genug Arbeitsspeicher"},
        ErrnoCase{"stale", ESTALE, "die Netzwerkfreigabe ist nicht mehr erreichbar"},
        ErrnoCase{"rest", EXDEV, "Systemfehler " + std::to_string(EXDEV)},
        ErrnoCase{"unknownNumber", 9999, "Systemfehler 9999"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileErrors, NoSystemTextInTheMessage)
{
    // A real failure through the reader: a path through a plain file.
    std::string pattern = (fs::temp_directory_path() / "klingelwerk-errno-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    writeFile(dir / "f", "{}");
    const FileBytes r = readConfigFile(dir / "f" / "school.json", "Schuldatei „x“");
    EXPECT_EQ(r.error,
              "Schuldatei „x“ kann nicht gelesen werden: ein Teil des Pfads ist kein "
              "Verzeichnis.");
    EXPECT_EQ(r.error.find(std::strerror(ENOTDIR)), std::string::npos);
    EXPECT_FALSE(r.missing);
    fs::remove_all(dir);
}

}  // namespace
