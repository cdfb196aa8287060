// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "instants.h"
#include "replycheck.h"

namespace {

// A good reply padded with a dummy member to exactly `bytes` bytes.
QByteArray paddedReply(qsizetype bytes)
{
    const QByteArray head = R"({"s":1767225600000,"c":1,"p":")";
    const QByteArray tail = "\"}";
    return head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail;
}

struct Case {
    std::string name;
    bool text;
    QByteArray payload;
    std::optional<SyncFailure> failure;  // expected; absent: accepted
    double s = 0;                        // expected "s" when accepted
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class CheckReply : public testing::TestWithParam<Case> {};

void expectRefused(const ReplyCheck& got, SyncFailure failure)
{
    ASSERT_TRUE(got.failure) << "accepted";
    EXPECT_EQ(failureCode(*got.failure), failureCode(failure));
}

void expectAccepted(const ReplyCheck& got, double s)
{
    ASSERT_FALSE(got.failure) << failureCode(*got.failure);
    EXPECT_EQ(got.serviceMs, s);
}

TEST_P(CheckReply, FirstFailingCheckOrValue)
{
    const Case& c = GetParam();
    const ReplyCheck got = checkReply(c.text, c.payload);
    if (c.failure)
        expectRefused(got, *c.failure);
    else
        expectAccepted(got, c.s);
}

// Expected values follow the reply rules: text only, under 4096 bytes, a JSON
// object, "s" a number, "c" exactly 1, then 2020-01-01 < s < 2100-01-01 (ms).
const Case cases[] = {
    {"Good", true, R"({"s":1767225600000,"c":1})", {}, newYearMs},
    {"ExtraMembersIgnored",
     true,
     R"({"x":[1,{"y":null}],"s":1767225600000,"c":1,"z":"a"})",
     {},
     newYearMs},
    {"CAsFloat", true, R"({"s":1767225600000,"c":1.0})", {}, newYearMs},
    {"CAsExponent", true, R"({"s":1767225600000,"c":1e0})", {}, newYearMs},
    {"FractionalS", true, R"({"s":1767225600000.25,"c":1})", {}, newYearMs + 0.25},
    {"WhitespaceAround", true, " \n{ \"c\" : 1 , \"s\" : 1767225600000 }\t", {}, newYearMs},
    {"SJustAboveLowerBound", true, R"({"s":1577836800001,"c":1})", {}, 1577836800001.0},
    {"SJustBelowUpperBound", true, R"({"s":4102444799999,"c":1})", {}, 4102444799999.0},

    {"Binary", false, R"({"s":1767225600000,"c":1})", SyncFailure::Binary},
    {"BinaryEmpty", false, "", SyncFailure::Binary},
    {"Text4095Bytes", true, paddedReply(4095), {}, newYearMs},
    {"Text4096Bytes", true, paddedReply(4096), SyncFailure::TooLarge},
    {"TooLargeBeforeJson", true, QByteArray(5000, '['), SyncFailure::TooLarge},

    {"Empty", true, "", SyncFailure::NotObject},
    {"TopLevelArray", true, R"([{"s":1767225600000,"c":1}])", SyncFailure::NotObject},
    {"TopLevelNumber", true, "1767225600000", SyncFailure::NotObject},
    {"TopLevelString", true, R"("{\"s\":1}")", SyncFailure::NotObject},
    {"TrailingComma", true, R"({"s":1767225600000,"c":1,})", SyncFailure::NotObject},
    {"Comment", true, R"({"s":1767225600000,/*x*/"c":1})", SyncFailure::NotObject},
    {"TrailingGarbage", true, R"({"s":1767225600000,"c":1} x)", SyncFailure::NotObject},
    {"TwoObjects", true, R"({"s":1767225600000,"c":1}{})", SyncFailure::NotObject},
    {"SingleQuotes", true, "{'s':1767225600000,'c':1}", SyncFailure::NotObject},
    {"InvalidUtf8InString", true, "{\"s\":1767225600000,\"c\":1,\"x\":\"\xff\"}",
     SyncFailure::NotObject},
    {"NaNLiteral", true, R"({"s":NaN,"c":1})", SyncFailure::NotObject},

    {"SMissing", true, R"({"c":1})", SyncFailure::SMissing},
    {"SAsString", true, R"({"s":"1767225600000","c":1})", SyncFailure::SMissing},
    {"SNull", true, R"({"s":null,"c":1})", SyncFailure::SMissing},
    {"SBool", true, R"({"s":true,"c":1})", SyncFailure::SMissing},
    {"SMissingBeforeCInvalid", true, R"({"c":2})", SyncFailure::SMissing},

    {"CMissing", true, R"({"s":1767225600000})", SyncFailure::CInvalid},
    {"CIsTwo", true, R"({"s":1767225600000,"c":2})", SyncFailure::CInvalid},
    {"CIsTrue", true, R"({"s":1767225600000,"c":true})", SyncFailure::CInvalid},
    {"CAsString", true, R"({"s":1767225600000,"c":"1"})", SyncFailure::CInvalid},
    {"CNearlyOne", true, R"({"s":1767225600000,"c":1.0000001})", SyncFailure::CInvalid},
    {"CMinusOne", true, R"({"s":1767225600000,"c":-1})", SyncFailure::CInvalid},
    {"CInvalidBeforeSRange", true, R"({"s":0,"c":0})", SyncFailure::CInvalid},

    {"SAtLowerBound", true, R"({"s":1577836800000,"c":1})", SyncFailure::SInvalid},
    {"SAtUpperBound", true, R"({"s":4102444800000,"c":1})", SyncFailure::SInvalid},
    {"SNegative", true, R"({"s":-1767225600000,"c":1})", SyncFailure::SInvalid},
    {"SInSeconds", true, R"({"s":1767225600,"c":1})", SyncFailure::SInvalid},
    // A number no double can hold is refused by the parser itself.
    {"SOverflowsDouble", true, R"({"s":1e400,"c":1})", SyncFailure::NotObject},
    {"SHugeInteger", true, R"({"s":123456789012345678901234567890,"c":1})", SyncFailure::SInvalid},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckReply, testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

TEST(CheckReplyPadding, HelperHitsExactSizes)
{
    EXPECT_EQ(paddedReply(4095).size(), 4095);
    EXPECT_EQ(paddedReply(4096).size(), 4096);
}

}  // namespace
