// SPDX-License-Identifier: GPL-3.0-or-later
#include "replycheck.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace {

// Open range of plausible service times in ms since 1970 UTC:
// 2020-01-01T00:00:00Z and 2100-01-01T00:00:00Z, both excluded.
constexpr double earliestMs = 1577836800000.0;
constexpr double latestMs = 4102444800000.0;

// Accepts 1 as well as 1.0. The unsigned test comes first because is_number_integer() is also true
// for unsigned values, so each value is read in its own type.
bool isExactlyOne(const nlohmann::json& value)
{
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() == 1;
    if (value.is_number_integer()) return value.get<std::int64_t>() == 1;
    if (value.is_number_float()) return value.get<double>() == 1.0;
    return false;  // booleans, strings and the rest are not numbers
}

}  // namespace

std::string_view failureCode(SyncFailure failure)
{
    switch (failure) {
        case SyncFailure::Proxy:
            return "proxy";
        case SyncFailure::Connect:
            return "connect";
        case SyncFailure::Tls:
            return "tls";
        case SyncFailure::Handshake:
            return "handshake";
        case SyncFailure::Send:
            return "send";
        case SyncFailure::Receive:
            return "receive";
        case SyncFailure::Timeout:
            return "timeout";
        case SyncFailure::Binary:
            return "binary";
        case SyncFailure::TooLarge:
            return "too-large";
        case SyncFailure::NotObject:
            return "not-object";
        case SyncFailure::SMissing:
            return "s-missing";
        case SyncFailure::CInvalid:
            return "c-invalid";
        case SyncFailure::SInvalid:
            return "s-invalid";
        case SyncFailure::Slow:
            return "slow";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one lacks its code.
    return "unknown";
}

// The first check that fails names the reason, and the type and size checks come before the parse
// so that no oversized payload is parsed.
ReplyCheck checkReply(bool isText, const QByteArray& payload)
{
    if (!isText) return {SyncFailure::Binary};
    // A payload of exactly maxReplyBytes is already too large.
    if (payload.size() >= maxReplyBytes) return {SyncFailure::TooLarge};

    // Strict RFC 8259: no comments, no trailing commas, one value only.
    const nlohmann::json doc = nlohmann::json::parse(payload.cbegin(), payload.cend(), nullptr,
                                                     /*allow_exceptions=*/false);
    if (!doc.is_object())  // also a failed parse, which yields a discarded value
        return {SyncFailure::NotObject};

    const auto s = doc.find("s");
    // A string such as "1700000000000" counts as missing, and a reply wrong in both fields reports
    // `s`, not `c`.
    if (s == doc.end() || !s->is_number()) return {SyncFailure::SMissing};
    const auto c = doc.find("c");
    if (c == doc.end() || !isExactlyOne(*c)) return {SyncFailure::CInvalid};

    const double ms = s->get<double>();
    // Both bounds are exact as doubles. A time in seconds, such as 1700000000, falls below the
    // range and is refused. NaN would pass both comparisons, hence the finite test.
    if (!std::isfinite(ms) || ms <= earliestMs || ms >= latestMs) return {SyncFailure::SInvalid};
    return {std::nullopt, ms};
}
