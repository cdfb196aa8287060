// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "configlookup.h"

// The last good configuration: each start whose school file and calendar
// load keeps a copy of both, so that a broken rollout later starts the clock
// on them instead of stopping it.

// $XDG_STATE_HOME/klingelwerk (default ~/.local/state/klingelwerk); empty when
// neither variable gives an absolute folder.
std::filesystem::path keptConfigurationFolder();

// Writes the bytes of `config` (which loaded) and `today` (yyyy-MM-dd) into
// the folder, each file atomically. False with a German message on failure;
// the clock runs on either way.
bool keepConfiguration(const Configuration& config, std::string_view today,
                       std::string* error = nullptr);

// What was kept, when it reads back and decodes.
struct KeptConfiguration {
    std::string keptOn;                 // yyyy-MM-dd
    std::optional<std::string> school;  // bytes; absent: the shipped plan was in force
    std::string calendar;               // bytes
    bool calendarShipped = true;        // read as the shipped file is (dates as text)
};
std::optional<KeptConfiguration> readKeptConfiguration();

// The line the class sees while a kept copy is in force:
// "Schuldatei fehlerhaft – es gilt die letzte gültige vom 12.09.2026. Bitte
// die IT-Betreuung informieren." (the calendar likewise).
std::string fallbackLine(const ConfigFallback& fallback);
