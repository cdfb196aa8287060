// SPDX-License-Identifier: GPL-3.0-or-later
#include "importicscommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "icsimport.h"
#include "quoted.h"
#include "safefile.h"
#include "textescape.h"

namespace {

constexpr std::string_view kRole = "iCalendar-Datei";

int usage(const std::string& complaint)
{
    std::fprintf(stderr, "%s – %s\n", kImportIcsUsage, complaint.c_str());
    return 2;
}

// False when standard output takes no more (full disk, closed pipe).
bool writeOut(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "klingelwerk-info: Ausgabe nicht möglich: %s\n",
                         std::strerror(n < 0 ? errno : ENOSPC));
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The message of a file that cannot be imported, the file named right after
// its role.
void complain(const std::filesystem::path& file, const std::string& why)
{
    const std::string named = std::string(kRole) + " " + inQuotes(file.string());
    const std::string end = why.ends_with('.') ? "" : ".";
    std::string text;
    if (why.starts_with(kRole))
        text = named + why.substr(kRole.size());
    else if (why.starts_with("ist "))  // "… ist keine iCalendar-Datei (…)"
        text = inQuotes(file.string()) + " " + why + end;
    else
        text = named + ": " + why + end;
    std::fprintf(stderr, "klingelwerk-info: %s\n", escapeControls(text).c_str());
}

// What import-ics is called with: FILE [--from DATE] [--to DATE]
// [--free-days] [--strict], "--" ending the options.
struct ImportCall {
    std::optional<std::filesystem::path> file;
    IcsRange range;
    bool freeDays = false;
    bool strict = false;
    std::optional<int> exitNow;  // after --help or a wrong call: end with this status
};

// --from DATE or --to DATE (also --from=DATE) at argv[i], its day taken (and
// i moved past it); the exit status of a wrong use, else nothing.
std::optional<int> readDayOption(int argc, char** argv, int& i, IcsRange& range)
{
    const std::string_view arg = argv[i];
    const bool isFrom = arg.starts_with("--from");
    const std::string_view option = isFrom ? "--from" : "--to";
    std::optional<std::string>& into = isFrom ? range.from : range.to;
    std::string value;
    if (arg.size() > option.size() && arg[option.size()] == '=') {
        value = std::string(arg.substr(option.size() + 1));
    } else if (arg.size() > option.size()) {
        return usage("unbekannte Option " + escapeControls(inQuotes(arg)));
    } else if (i + 1 < argc) {
        value = argv[++i];
    } else {
        return usage("nach " + std::string(option) + " fehlt das Datum");
    }
    if (into) return usage(std::string(option) + " nur einmal");
    if (!isDayKey(value))
        return usage(std::string(option) + " " + escapeControls(inQuotes(value)) +
                     " ist kein Datum der Form JJJJ-MM-TT");
    into = std::move(value);
    return std::nullopt;
}

// The file named on the command line; the exit status of a second one or
// an empty name, else nothing.
std::optional<int> readFileName(std::string_view arg, ImportCall& call)
{
    if (call.file) return usage("nur eine Datei");
    if (arg.empty()) return usage("der Dateiname ist leer");
    call.file = std::string(arg);
    return std::nullopt;
}

ImportCall readImportCall(int argc, char** argv)
{
    ImportCall call;
    bool optionsDone = false;
    for (int i = 1; i < argc && !call.exitNow; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || !arg.starts_with("-")) {
            call.exitNow = readFileName(arg, call);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--free-days") {
            call.freeDays = true;
        } else if (arg == "--strict") {
            call.strict = true;
        } else if (arg.starts_with("--from") || arg.starts_with("--to")) {
            call.exitNow = readDayOption(argc, argv, i, call.range);
        } else if (arg == "-h" || arg == "--help") {
            std::printf("%s\n(mehr mit klingelwerk-info --help und in man klingelwerk-info)\n",
                        kImportIcsUsage);
            call.exitNow = 0;
        } else {
            call.exitNow = usage("unbekannte Option " + escapeControls(inQuotes(arg)));
        }
    }
    if (call.exitNow) return call;
    if (!call.file) {
        call.exitNow = usage("die Datei fehlt");
    } else if (call.range.from && call.range.to && *call.range.to < *call.range.from) {
        call.exitNow = usage("--to " + *call.range.to + " liegt vor --from " + *call.range.from);
    }
    return call;
}

}  // namespace

int runImportIcs(int argc, char** argv)
{
    const ImportCall call = readImportCall(argc, argv);
    if (call.exitNow) return *call.exitNow;
    const FileBytes bytes = readConfigFile(*call.file, kRole);
    if (!bytes.ok()) {
        complain(*call.file, bytes.missing ? "Die Datei gibt es nicht." : bytes.error);
        return 1;
    }
    const IcsImport imported = importIcs(bytes.bytes, call.range);
    if (!imported.ok()) {
        complain(*call.file, imported.error);
        return 1;
    }
    for (const std::string& w : imported.warnings)
        std::fprintf(stderr, "Warnung: %s\n", escapeControls(w).c_str());
    std::fflush(stderr);
    if (!writeOut(call.freeDays ? freeDaysJson(imported.entries) : calendarJson(imported.entries)))
        return 1;
    return call.strict && !imported.warnings.empty() ? 2 : 0;
}
