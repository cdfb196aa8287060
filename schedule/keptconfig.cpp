// SPDX-License-Identifier: GPL-3.0-or-later
#include "keptconfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "calendarfile.h"
#include "safefile.h"
#include "schoolfile.h"

// The folder holds one manifest, kept.json, and the files it names. A data
// file's name carries a hash of its bytes, so a new copy never overwrites the
// one the manifest names: the manifest's rename alone switches from the old
// set to the new, and an interrupted write leaves the old set whole.

namespace {

const char* const manifestName = "kept.json";
const char* const role = "Gespeicherte Konfiguration";

std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// FNV-1a: tells a damaged or mixed-up copy from the one written, nothing more.
std::string hashOf(std::string_view bytes)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (const char ch : bytes) {
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string dataName(std::string_view kind, std::string_view bytes)
{
    return std::string(kind) + "-" + hashOf(bytes) + ".json";
}

// Only names this code writes: a manifest edited by hand must not send the
// reader elsewhere in the file system.
bool isDataName(const std::string& name, std::string_view kind)
{
    const std::string prefix = std::string(kind) + "-";
    if (name.size() != prefix.size() + 16 + 5 || !name.starts_with(prefix) ||
        !name.ends_with(".json"))
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + 16; ++i) {
        const char ch = name[i];
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    }
    return true;
}

bool isDayKey(const std::string& s)
{
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

std::string systemError(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

std::string failure(const std::filesystem::path& file, const char* what, int err)
{
    return std::string(role) + " „" + file.string() + "“ " + what + ": " + systemError(err) + ".";
}

// Creates the folder and any missing parents only the user may enter, as
// XDG asks of the state folder.
bool makeFolder(const std::filesystem::path& folder, std::string* error)
{
    std::filesystem::path at;
    for (const auto& part : folder) {
        at /= part;
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = failure(at, "lässt sich nicht anlegen", errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = failure(folder, "ist kein Ordner", ENOTDIR);
        return false;
    }
    return true;
}

// Temporary file in the same folder, written whole and synced, then renamed
// over the name: a reader sees the old bytes or the new, never a part.
bool writeAtomically(const std::filesystem::path& folder, const std::string& name,
                     std::string_view bytes, std::string* error)
{
    const std::filesystem::path target = folder / name;
    std::string temp = (folder / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = failure(target, "lässt sich nicht schreiben", errno);
        return false;
    }
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        *error = failure(target, "lässt sich nicht schreiben", err);
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        *error = failure(target, "lässt sich nicht schreiben", err);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        *error = failure(target, "lässt sich nicht ersetzen", err);
        return false;
    }
    // The rename itself survives a power cut only once the folder is synced.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The bytes of a file in the folder, when it is there and readable.
std::optional<std::string> readKept(const std::filesystem::path& file)
{
    FileBytes read = readConfigFile(file, role);
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

// A data file as written: there, and its bytes match the hash in its name.
std::optional<std::string> readData(const std::filesystem::path& folder, const std::string& name)
{
    std::optional<std::string> bytes = readKept(folder / name);
    if (!bytes || dataName(name.substr(0, name.find('-')), *bytes) != name) return std::nullopt;
    return bytes;
}

// Writes a data file unless it is there already with these bytes.
bool keepData(const std::filesystem::path& folder, const std::string& name, std::string_view bytes,
              std::string* error)
{
    if (readData(folder, name)) return true;
    return writeAtomically(folder, name, bytes, error);
}

// The data files and leftover temporary files the manifest no longer names.
void removeOthers(const std::filesystem::path& folder, const std::set<std::string>& keep)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const bool ours = isDataName(name, "school") || isDataName(name, "calendar") ||
                          (name.starts_with(".") && name.find(".json.") != std::string::npos);
        if (ours && !keep.contains(name)) std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace

std::filesystem::path keptConfigurationFolder()
{
    const std::filesystem::path state = environment("XDG_STATE_HOME");
    if (state.is_absolute()) return state / "klingelwerk";
    const std::filesystem::path home = environment("HOME");
    if (home.is_absolute()) return home / ".local" / "state" / "klingelwerk";
    return {};
}

bool keepConfiguration(const Configuration& config, std::string_view today, std::string* error)
{
    std::string ignored;
    std::string& message = error ? *error : ignored;
    const std::filesystem::path folder = keptConfigurationFolder();
    if (folder.empty()) {
        message = std::string(role) +
                  ": kein Ordner dafür (weder XDG_STATE_HOME noch HOME ist ein absoluter Pfad).";
        return false;
    }
    if (!makeFolder(folder, &message)) return false;

    const bool hasSchool = !config.schoolFile.empty();
    nlohmann::json manifest = {
        {"keptOn", std::string(today)},
        {"school", nullptr},
        {"calendar", dataName("calendar", config.calendarBytes)},
        {"calendarShipped", config.calendarShipped},
    };
    std::set<std::string> names = {manifest["calendar"].get<std::string>(), manifestName};
    if (hasSchool) {
        manifest["school"] = dataName("school", config.schoolBytes);
        names.insert(manifest["school"].get<std::string>());
    }
    // The files first, the manifest that names them last.
    if (hasSchool &&
        !keepData(folder, manifest["school"].get<std::string>(), config.schoolBytes, &message))
        return false;
    if (!keepData(folder, manifest["calendar"].get<std::string>(), config.calendarBytes, &message))
        return false;
    const std::string text = manifest.dump(2) + "\n";
    if (readKept(folder / manifestName) != text &&
        !writeAtomically(folder, manifestName, text, &message))
        return false;
    removeOthers(folder, names);
    return true;
}

std::optional<KeptConfiguration> readKeptConfiguration()
{
    const std::filesystem::path folder = keptConfigurationFolder();
    if (folder.empty()) return std::nullopt;
    const std::optional<std::string> text = readKept(folder / manifestName);
    if (!text) return std::nullopt;
    const nlohmann::json manifest = nlohmann::json::parse(*text, nullptr, false);
    if (!manifest.is_object()) return std::nullopt;
    const auto member = [&](const char* name) -> const nlohmann::json* {
        const auto it = manifest.find(name);
        return it == manifest.end() ? nullptr : &*it;
    };
    const nlohmann::json* keptOn = member("keptOn");
    const nlohmann::json* school = member("school");
    const nlohmann::json* calendar = member("calendar");
    const nlohmann::json* shipped = member("calendarShipped");
    if (!keptOn || !keptOn->is_string() || !isDayKey(keptOn->get<std::string>()))
        return std::nullopt;
    if (!school || !(school->is_null() || school->is_string())) return std::nullopt;
    if (!calendar || !calendar->is_string() || !shipped || !shipped->is_boolean())
        return std::nullopt;

    KeptConfiguration kept;
    kept.keptOn = keptOn->get<std::string>();
    kept.calendarShipped = shipped->get<bool>();
    if (school->is_string()) {
        const std::string name = school->get<std::string>();
        if (!isDataName(name, "school")) return std::nullopt;
        kept.school = readData(folder, name);
        if (!kept.school || !decodeSchool(*kept.school).ok()) return std::nullopt;
    }
    const std::string name = calendar->get<std::string>();
    if (!isDataName(name, "calendar")) return std::nullopt;
    std::optional<std::string> bytes = readData(folder, name);
    if (!bytes) return std::nullopt;
    const CalendarDates dates =
        kept.calendarShipped ? CalendarDates::AsText : CalendarDates::Strict;
    if (!decodeCalendar(*bytes, dates).ok()) return std::nullopt;
    kept.calendar = std::move(*bytes);
    return kept;
}

std::string fallbackLine(const ConfigFallback& fallback)
{
    const std::string& d = fallback.keptOn;
    const std::string date =
        isDayKey(d) ? d.substr(8, 2) + "." + d.substr(5, 2) + "." + d.substr(0, 4) : d;
    const std::string head = fallback.role == ConfigFallback::Role::School
                                 ? "Schuldatei fehlerhaft – es gilt die letzte gültige vom "
                                 : "Ferienkalender fehlerhaft – es gilt der letzte gültige vom ";
    return head + date + ". Bitte die IT-Betreuung informieren.";
}
