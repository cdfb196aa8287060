// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include "clockmodel.h"

// `klingelwerk-info sync [--url URL] [--ca-file PEM] [--json]`: one
// synchronisation with the time service, as the window would make it, and a
// report of its outcome. argv[0] is "sync". Exit code 0 when the official time
// was obtained, 1 when not, 2 for a bad argument. `configuredProxy` is the
// school's own proxy setting, if any (see chooseProxy()).
int runSync(int argc, char** argv, const std::optional<QString>& configuredProxy = std::nullopt);

// What `sync` and `doctor` are called with: --url URL and --ca-file PEM (also
// as --name=value), --json, --help. Creates the application object in `app`
// when there is none yet, before certificates are loaded: Qt's TLS backend
// wants it.
struct ServiceCall {
    ClockModel::Options options;
    bool json = false;
    std::optional<int> exitNow;  // 0 after --help, 2 after a wrong call: end with it
};
ServiceCall readServiceCall(int argc, char** argv, std::string_view command, const char* help,
                            std::optional<QCoreApplication>& app);

// One synchronisation to its end, on the real clocks; needs a QCoreApplication.
struct SyncReport {
    SyncOutcome outcome;
    std::string source;  // the label the window would show afterwards
    std::string url;
};
SyncReport synchronizeOnce(ClockModel::Options options);

// Milliseconds to 0.1 ms, and written with a German decimal comma.
double roundedMs(Seconds span);
std::string formatMs(double ms);

// How the device clock runs against the official time, from the offset in
// milliseconds: "geht 12,5 ms vor", "geht 3,0 ms nach" or "geht genau".
std::string driftText(double offsetMs);

// The outcome's values for --json: a span in milliseconds to 0.1 ms, the
// failure's code, the proxy used; null where there is none.
nlohmann::json msJson(const std::optional<Seconds>& span);
nlohmann::json reasonJson(const SyncOutcome& outcome);
nlohmann::json proxyJson(const SyncOutcome& outcome);

// German sentence for a failure, ending with a full stop.
std::string_view failureText(SyncFailure failure);

// For a TLS failure whose cause is the device clock outside the
// certificate's validity: "Die Gerätezeit weicht stark ab (…); Zertifikat
// erst ab … gültig" (or "nur bis … gültig"); otherwise nothing.
std::optional<std::string> certificateDetail(const SyncOutcome& outcome,
                                             const QDateTime& deviceTime);
