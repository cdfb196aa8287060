// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include <QByteArray>

// Why a synchronisation failed, in the order in which a run can fail. The
// window never shows these; `klingelwerk-info sync` reports them.
enum class SyncFailure {
    Proxy,      // the proxy is down, refused the credentials or the target, or is set wrongly
    Connect,    // no TCP connection (name resolution, refused, unreachable)
    Tls,        // certificate or TLS failure
    Handshake,  // the WebSocket upgrade was refused
    Send,       // the request could not be handed to the connection
    Receive,    // the connection failed or closed before a reply
    Timeout,    // the watchdog ended the run
    Binary,     // the reply was a binary message
    TooLarge,   // the reply was 4096 bytes or more
    NotObject,  // not JSON, or not a JSON object
    SMissing,   // no member "s" holding a number
    CInvalid,   // no member "c" exactly equal to 1
    SInvalid,   // "s" not finite or outside (2020-01-01, 2100-01-01) in ms
    Slow,       // the round trip took 3.0 s or more
};

// Stable lower-case code, e.g. "too-large"; used in machine-readable output.
std::string_view failureCode(SyncFailure failure);

// Replies of this many bytes or more are refused unread.
inline constexpr qsizetype maxReplyBytes = 4096;

struct ReplyCheck {
    std::optional<SyncFailure> failure;  // absent when the reply is good
    double serviceMs = 0;                // the service's time, ms since 1970 UTC; valid when good

    bool ok() const { return !failure; }
};

// The checks of one reply message, first failure wins: text, size, JSON
// object, "s" a number, "c" exactly 1, "s" in range. Never throws.
ReplyCheck checkReply(bool isText, const QByteArray& payload);
