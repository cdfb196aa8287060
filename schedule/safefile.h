// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The bytes of one small configuration file (calendar, school file), or a
// German message saying why there are none. Never blocks, never reads more
// than the limit, never throws.
struct FileBytes {
    std::string bytes;
    std::string error;     // empty on success; starts with the file's role
    bool missing = false;  // the file does not exist

    bool ok() const { return error.empty(); }
};

// No real configuration file comes near this; the shipped calendar is 3 KB.
inline constexpr std::size_t maxConfigFileBytes = std::size_t{1} << 20;

// Reads `file` after following symlinks. Refused: anything but a regular file
// (FIFOs, devices, directories: checked before opening, as opening some
// devices has effects, and again on the open descriptor), files over `limit`
// bytes (also when one grows while being read), and UTF-16/UTF-32 text (by its
// byte order mark). `role` starts each message, e.g. "Ferienkalender".
FileBytes readConfigFile(const std::filesystem::path& file, std::string_view role,
                         std::size_t limit = maxConfigFileBytes);

// Why a file cannot be read, in German, for the errno `err` ("keine
// Leseberechtigung" for EACCES); "Systemfehler N" for the rare rest.
std::string fileErrorText(int err);

// Code points of UTF-8 text (continuation bytes not counted).
std::size_t characterCount(std::string_view utf8);

// Names of holidays and periods longer than this are refused: a real one
// fits a line, and anything longer only costs layout time.
inline constexpr std::size_t maxNameCharacters = 200;
