// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the time service's reply check: any bytes as a text
// reply. Besides crashes it catches accepted replies that break the rules.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "replycheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray payload =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ReplyCheck text = checkReply(true, payload);
    if (text.ok() && (payload.size() >= maxReplyBytes ||
                      !(text.serviceMs > 1577836800000.0 && text.serviceMs < 4102444800000.0)))
        __builtin_trap();
    if (checkReply(false, payload).failure != SyncFailure::Binary) __builtin_trap();
    return 0;
}
