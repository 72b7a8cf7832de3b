// SPDX-License-Identifier: Apache-2.0
#include "link/Tql.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace servotrim::tql {
namespace {

TEST(TqlCommands, TextsAreExact)
{
    // Whole texts are compared, so commas, the .1 suffix and each CR LF count. A comma joins
    // commands within one line, while stopSamplingAndSave(6049) must give two lines. writePoint
    // sends its values in the order V, P, S, A, D, M, Q, so the -2000 in second place becomes
    // P3.1=-2000.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {writeAccess(6049), "W.1=6049\r\n"},
        {writeAccess(358), "W.1=358\r\n"},
        {setK66(9), "K66.1=9\r\n"},
        {stopSamplingAndSave(6049), "W.1=6049,K90.1=0\r\n$.1\r\n"},
        {restoreK66AndSave(4), "K66.1=4\r\n$.1\r\n"},
        {queryParam(20), "K20\r\n"},
        {writeParam(20, -100), "K20.1=-100\r\n"},
        {writeGains(1, 2, 3, 4), "K32.1=1,K33.1=2,K34.1=3,K35.1=4\r\n"},
        {writeTuningMethod(2), "K31.1=2\r\n"},
        {writePoint(3, {10, -2000, 3, 4, 5, 1, 7}), "V3.1=10,P3.1=-2000,S3.1=3,A3.1=4,D3.1=5,M3.1=1,Q3.1=7\r\n"},
        {queryPoint(12), "V12,P12,S12,A12,D12,M12,Q12\r\n"},
        {writePointPosition(5, 1234), "P5.1=1234\r\n"},
        {startPoint(31), "^31.1\r\n"},
        {writeTestSpeed(50), "K6.1=50\r\n"},
        {samplingSetupK85(6049, 2), "W.1=6049,K85.1=2\r\n"},
        {samplingSetupK86K87(4, 6), "K86.1=4,K87.1=6\r\n"},
        {samplingSetupK88K89(8, 25), "K88.1=8,K89.1=25\r\n"},
        {startSamplingUnlocked(6049), "W.1=6049,K90.1=1\r\n"},
        {writeSamplingSetting(5), "K89.1=5\r\n"},
        {writeInputPulseType(1), "K41.1=1\r\n"},
        {writeResolution(3), "K1=3\r\n"},
        {writeOriginCode(2), "K22=2\r\n"},
        {writeOriginDirection(1), "K25=1\r\n"},
        {writeOriginTorque(30), "K28=30\r\n"},
        {freeMotorUnlocked(6049), "W.1=6049,).1\r\n"},
        {writeControlType(6049, 2), "W.1=6049\r\nK91.1=2\r\n"},
        {withLineEnd("@K1.1=3"), "@K1.1=3\r\n"},
    };
    // EXPECT instead of ASSERT lets the remaining rows run after a mismatch.
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
}

TEST(TqlCommands, FixedTextsAreExact)
{
    // Some texts exist with and without the .1 suffix, such as |4.1 and |4 or ?1000.1 and ?1000,
    // and they are not interchangeable here. Point 0 is started by ^.1 with no number, whereas
    // startPoint(31) writes ^31.1.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {kAskIdentity, "?85.1\r\n"},
        {kAskK66K91, "K66.1\r\nK91.1\r\n"},
        {kLock, "W.1=0\r\n"},
        {kSave, "$.1\r\n"},
        {kAskParameterListing, "?90.1\r\n"},
        {kAskPointListing, "?1000.1\r\n"},
        {kReset, "|4.1\r\n"},
        {kAskGains, "K31.1,K32.1,K33.1,K34.1,K35.1\r\n"},
        {kQueryPoint0, "V0,P0,S0,A0,D0,M0,Q0\r\n"},
        {kAskPointListingForFile, "?1000\r\n"},
        {kStartPoint0, "^.1\r\n"},
        {kStop, "].1\r\n"},
        {kHome, "|.1\r\n"},
        {kZero, "|2.1\r\n"},
        {kServoOn, "(1.1,(.1\r\n"},
        {kServoOff, ").1\r\n"},
        {kAskTestSpeed, "K6.1\r\n"},
        {kAskSpeedUnits, "K1.1,K2.1\r\n"},
        {kAskStatusAll, "?99.1,?96.1,?97.1,?98.1\r\n"},
        {kAskStatus, "?99.1\r\n"},
        {kStartSampling, "K90.1=1\r\n"},
        {kAskInputPulseType, "K41.1\r\n"},
        {kAskResolution, "K1.1\r\n"},
        {kAskOrigin, "K22.1,K25.1,K28.1\r\n"},
        {kResetNoAddress, "|4\r\n"},
        {kAskInputState, "?70.1\r\n"},
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
}

TEST(TqlReplies, ParamReplyByEqualsPosition)
{
    // The place of the equals sign gives the number's width: position 4 in K6.1=50 means one
    // digit, position 5 in K66.1=12 means two. K123.1=4 has it at position 6 and is refused.
    EXPECT_EQ(readParamReply("K6.1=50\r")->number, 6);
    EXPECT_EQ(readParamReply("K6.1=50\r")->value, 50);
    EXPECT_EQ(readParamReply("K66.1=12\r")->number, 66);
    EXPECT_EQ(readParamReply("K66.1=12\r")->value, 12);
    EXPECT_EQ(readParamReply("K20.1=-300\r")->value, -300);
    EXPECT_FALSE(readParamReply("@K1.1=3\r"));
    EXPECT_FALSE(readParamReply("K\r"));
    EXPECT_FALSE(readParamReply("KX.1=4\r"));
    EXPECT_FALSE(readParamReply("K123.1=4\r"));
}

TEST(TqlReplies, StatusWordHasOneToFiveDigits)
{
    // The limit is on the count of digits: five are read, six are refused, and so is an empty
    // value. The closing CR is required, so a line cut short after 12 gives no status.
    EXPECT_EQ(readStatusWord("Ux.1=8\r"), 8);
    EXPECT_EQ(readStatusWord("Ux.1=65535\r"), 65535);
    EXPECT_FALSE(readStatusWord("Ux.1=123456\r"));
    EXPECT_FALSE(readStatusWord("Ux.1=\r"));
    EXPECT_FALSE(readStatusWord("Ux.1=12"));
    EXPECT_FALSE(readStatusWord("Px.1=12\r"));
}

TEST(TqlReplies, MonitorRepliesKeepTheirText)
{
    // The value stays text, sign included. The x where a point number would stand marks a monitor
    // reply, so P1.1=8 is refused, and Ux.1=8 is left to readStatusWord.
    EXPECT_EQ(readMonitorReply("Px.1=-1200\r")->text, "-1200");
    EXPECT_EQ(readMonitorReply("Sx.1=30\r")->kind, MonitorKind::Speed);
    EXPECT_EQ(readMonitorReply("Ix.1=7\r")->kind, MonitorKind::Torque);
    EXPECT_FALSE(readMonitorReply("Ux.1=8\r"));
    EXPECT_FALSE(readMonitorReply("P1.1=8\r"));
}

// serialFound is separate from serial because a serial number can be found and still be empty, as
// in ID.1=T# followed by CR.
struct IdentityCase {
    const char* line;
    bool serialFound;
    const char* serial;
    const char* firmware;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.line; }

class TqlIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(TqlIdentity, Reads)
{
    const auto& c = GetParam();
    const auto id = readIdentity(c.line);
    // Every row must be recognised as an identity, even the bare ID; missing parts show up as
    // empty strings, not as a missing result.
    ASSERT_TRUE(id);
    EXPECT_EQ(id->serialFound, c.serialFound);
    EXPECT_EQ(id->serial, c.serial);
    EXPECT_EQ(id->firmware, c.firmware);
}

// The firmware text starts at the V and ends before the blank or the CR, so TQ8+V3.01 #77 gives
// V3.01. The test names are made from the lines, so two rows must not give the same name.
INSTANTIATE_TEST_SUITE_P(Table, TqlIdentity,
                         ::testing::Values(IdentityCase{"ID.1=TQ8V2.10b #10002345\r", true, "10002345", "V2.10b"},
                                           IdentityCase{"ID.1=TQ8+V3.01 #77\r", true, "77", "V3.01"},
                                           IdentityCase{"ID.1=TQ8V2.10b\r", false, "", "V2.10b"},
                                           IdentityCase{"ID\r", false, "", ""},
                                           IdentityCase{"ID.1=T#\r", true, "", ""}),
                         [](const auto& tc) { return servotrim::testing::caseName(tc.param.line); });

TEST(TqlReplies, IdentitySerialNeedsHashBeforePosition60AndACr)
{
    // The head is 15 characters long, so 44 fillers put the hash at position 59 and 45 put it at
    // 60.
    const std::string head = "ID.1=TQ8V2.10b ";
    EXPECT_TRUE(readIdentity(head + std::string(44, 'x') + "#12\r")->serialFound);  // '#' at 59
    EXPECT_FALSE(readIdentity(head + std::string(45, 'x') + "#12\r")->serialFound); // '#' at 60
    // The serial number must end before position 64.
    EXPECT_EQ(readIdentity("ID.1=TQ8 #" + std::string(53, '9') + "\r")->serial, std::string(53, '9'));
    // The text up to and including the hash takes 10 characters. With 53 digits the CR falls on
    // position 63 and the number is read; with 54 it falls on 64 and no serial number is found.
    EXPECT_FALSE(readIdentity("ID.1=TQ8 #" + std::string(54, '9') + "\r")->serialFound);
}

TEST(TqlReplies, IdentityNeedsId)
{
    // Both lines begin with I, so the second letter has to be checked too; IN.1=30 belongs to
    // readInputState.
    EXPECT_FALSE(readIdentity("IN.1=30\r"));
    EXPECT_FALSE(readIdentity("I\r"));
}

TEST(TqlReplies, InputStateTwoDigits)
{
    EXPECT_EQ(readInputState("IN.1=30\r"), 30);
    // The leading zero counts as one of the two required digits and is read as decimal, so 07 is
    // 7, while a lone 3 is refused.
    EXPECT_EQ(readInputState("IN.1=07\r"), 7);
    EXPECT_FALSE(readInputState("IN.1=3\r"));
    EXPECT_FALSE(readInputState("ID.1=30\r"));
}

TEST(TqlReplies, WizardIndicesAreOneDigitAfterTheirEquals)
{
    EXPECT_EQ(readResolutionReply("K1.1=4\r"), 4);
    // A missing CR is accepted after the digit, unlike in readStatusWord; a second digit is not.
    EXPECT_EQ(readResolutionReply("K1.1=9"), 9);
    EXPECT_FALSE(readResolutionReply("K1.1=12\r")); // beyond the list, not entry 1
    EXPECT_FALSE(readResolutionReply("K1.1=\r"));
    EXPECT_FALSE(readResolutionReply("K12.1=4\r"));
    EXPECT_FALSE(readResolutionReply("K1.1\r")); // the echo of the query
    EXPECT_EQ(readInputPulseTypeReply("K41.1=2\r"), 2);
    EXPECT_FALSE(readInputPulseTypeReply("K41.1=x\r"));
    EXPECT_FALSE(readInputPulseTypeReply("K4.1=1\r"));
}

// Two results are kept apart here: number tells whether the line is an origin reply at all, and
// value is empty when it is one but its value cannot be read.
struct OriginReplyCase {
    const char* line;
    int number; // 0: not an origin reply
    std::optional<std::int32_t> value;
};

void PrintTo(const OriginReplyCase& c, std::ostream* os) { *os << c.line; }

class TqlOriginReply : public ::testing::TestWithParam<OriginReplyCase> {};

TEST_P(TqlOriginReply, Reads)
{
    const auto& c = GetParam();
    const auto reply = readOriginReply(c.line);
    // ASSERT stops the test on a mismatch, so the reply is only looked into when its presence is
    // the expected one.
    ASSERT_EQ(reply.has_value(), c.number != 0);
    if (reply) {
        EXPECT_EQ(reply->number, c.number);
        EXPECT_EQ(reply->value, c.value);
    }
}

// K22 takes a single digit, so 12 leaves the value empty, while K28 takes 50 and -5. The echo of
// the query starts with K22.1 too, but a comma follows instead of an equals sign, so it is no
// reply.
INSTANTIATE_TEST_SUITE_P(Table, TqlOriginReply,
                         ::testing::Values(OriginReplyCase{"K22.1=7\r", 22, 7}, OriginReplyCase{"K25.1=1\r", 25, 1},
                                           OriginReplyCase{"K28.1=50\r", 28, 50}, OriginReplyCase{"K28.1=-5\r", 28, -5},
                                           OriginReplyCase{"K22.1=12\r", 22, std::nullopt},
                                           OriginReplyCase{"K28.1=\r", 28, std::nullopt},
                                           OriginReplyCase{"K22.1,K25.1,K28.1\r", 0, std::nullopt},
                                           OriginReplyCase{"K20.1=3\r", 0, std::nullopt},
                                           OriginReplyCase{"K2\r", 0, std::nullopt}),
                         [](const auto& tc) { return servotrim::testing::caseName(tc.param.line); });

TEST(TqlReplies, PointRepliesWithOneToThreeDigitPointNumbers)
{
    // The field letter, the point number and the value are checked separately. One to three digits
    // are accepted for the point, so P123.1=7 is read and V1234.1=7 is not. The x of a monitor
    // line and the N of a listing line are no digits and are refused as well.
    auto r = readPointReply("V1.1=100\r");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->field, 'V');
    EXPECT_EQ(r->point, 1);
    EXPECT_EQ(r->value, 100);
    r = readPointReply("Q31.1=-5\r");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->point, 31);
    EXPECT_EQ(r->value, -5);
    r = readPointReply("P123.1=7\r");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->point, 123);
    EXPECT_FALSE(readPointReply("Px.1=7\r"));
    EXPECT_FALSE(readPointReply("PN0.1=1\r"));
    EXPECT_FALSE(readPointReply("K1.1=7\r"));
    EXPECT_FALSE(readPointReply("V1234.1=7\r"));
}

TEST(TqlReplies, ListingsAndSamples)
{
    // The leading @ alone separates a listing line from the plain reply K1.1=3, which the other
    // readers take.
    EXPECT_TRUE(isParamListingLine("@K1.1=3\r"));
    EXPECT_FALSE(isParamListingLine("K1.1=3\r"));
    EXPECT_TRUE(isPointListingLine("PN0 ...\r"));
    EXPECT_TRUE(isPointListingLine("ZL31 ...\r"));
    EXPECT_FALSE(isPointListingLine("P\r"));
    // A sample line must begin with 01, zero included; 1 or 02 in that place is refused.
    EXPECT_TRUE(isSampleLine("01,1,2,3,4\r"));
    EXPECT_FALSE(isSampleLine("02,1,2,3,4\r"));
    EXPECT_FALSE(isSampleLine("1,1,2,3,4\r"));
}

// ---------------------------------------------------------------------------
// Reply readers of the parameter pages and of the motor detection.

using namespace std::string_view_literals;

// The line is a view and not a C string, because some rows hold a zero byte in the middle. text is
// what follows the equals sign, and value is empty when no 32-bit number can be read from it.
struct ParameterListCase {
    std::string_view line;
    int number; // -1: not a reply of the list's forms
    std::string_view text;
    std::optional<std::int32_t> value;
};

TEST(TqlParameterListReply, Table)
{
    // In 12345678901 5 the blank is the twelfth character and ends the text, and the number left
    // is too large for 32 bits. In abcdefghijkl mn it is the thirteenth and stays. The sv suffix
    // keeps the zero byte inside the line, where it ends the text. K1.1==7 also has an equals sign
    // at position 5, but 1. is not a two-digit number, so the one-digit form applies and =7 is the
    // text.
    const ParameterListCase cases[] = {
        {"K20.1=-300\r", 20, "-300", -300},
        {"K6.1=50\r", 6, "50", 50},
        {"K53.1=101\r", 53, "101", 101},
        {"K7.1=3", 7, "3", 3}, // no CR
        {"K20.1=+7\r", 20, "+7", 7},
        {"K20.1=2147483647\r", 20, "2147483647", 2147483647},
        {"K20.1=-2147483648\r", 20, "-2147483648", INT32_MIN},
        // Shown as received, but no number to compare a read-back with.
        {"K20.1=2147483648\r", 20, "2147483648", std::nullopt},
        {"K20.1=\r", 20, "", std::nullopt},
        {"K5.1=", 5, "", std::nullopt},
        {"K20.1=x\r", 20, "x", std::nullopt},
        {"K20.1=12x\r", 20, "12x", 12},
        // A blank within the first twelve characters ends the text; a later one does not.
        {"K66.1=12 ok\r", 66, "12", 12},
        {"K20.1=12345678901 5\r", 20, "12345678901", std::nullopt},
        {"K20.1=abcdefghijkl mn\r", 20, "abcdefghijkl mn", std::nullopt},
        {"K20.1=5\0junk"sv, 20, "5", 5},
        {"K20.1=5 \0junk"sv, 20, "5", 5},
        // The two-digit form is tried first.
        {"K12.==3\r", 12, "3", 3},
        {"K1.1==7\r", 1, "=7", std::nullopt},
        {"", -1, "", std::nullopt},
        {"K", -1, "", std::nullopt},
        {"K\r", -1, "", std::nullopt},
        {"K5.1", -1, "", std::nullopt},
        {"K20.1\r", -1, "", std::nullopt}, // the echo of the query
        {"K123.1=4\r", -1, "", std::nullopt},
        {"KX.1=4\r", -1, "", std::nullopt},
        {"K2X.1=4\r", -1, "", std::nullopt},
        {"@K20.1=1\r", -1, "", std::nullopt},
        {"k20.1=1\r", -1, "", std::nullopt},
        {"P20.1=1\r", -1, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // All rows run in one test, so the trace names the failing line; PrintToString makes its
        // CR and zero bytes visible.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        const auto reply = readParameterListReply(c.line);
        // A wrong presence ends the whole test here, while the field checks below let the later
        // rows run.
        ASSERT_EQ(reply.has_value(), c.number >= 0);
        if (!reply)
            continue;
        EXPECT_EQ(reply->number, c.number);
        EXPECT_EQ(reply->text, c.text);
        EXPECT_EQ(reply->value, c.value);
    }
}

// 123456789012, the first twelve characters of an over-long number, wrapped to 32 bits.
constexpr std::int32_t kWrappedTwelveDigits = -1097262572;

// The slot is the parameter number less 31, so K31 gives 0 and K35 gives 4; K30 and K36 are just
// outside.
struct GainCase {
    std::string_view line;
    int slot; // -1: no gain value
    std::int32_t value;
};

TEST(TqlGainReply, Table)
{
    // Reading stops at the first character that is no digit, so 12x gives 12, but a sign alone or
    // a leading x gives no reply. Of 1234567890123 only twelve characters count: 123456789012 less
    // 28 times 2^32 is 3197704724, and less 2^32 once more it is the negative constant. K41 ends
    // in 1 like K31 and must still be refused.
    const GainCase cases[] = {
        {"K31.1=1\r", 0, 1},
        {"K32.1=150\r", 1, 150},
        {"K33.1=12x\r", 2, 12},
        {"K34.1=+5\r", 3, 5},
        {"K35.1=-20\r", 4, -20},
        {"K33.1=1234567890123\r", 2, kWrappedTwelveDigits},
        {"", -1, 0},
        {"K31.1=", -1, 0},
        {"K31.1=\r", -1, 0},
        {"K31.1=-\r", -1, 0},
        {"K31.1=x5\r", -1, 0},
        {"K30.1=1\r", -1, 0},
        {"K36.1=1\r", -1, 0},
        {"K41.1=1\r", -1, 0},
        {"K3.1=5\r", -1, 0},
        {"K31.1,K32.1\r", -1, 0}, // the echo of the query
        {"k31.1=1\r", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        const auto reply = readGainReply(c.line);
        ASSERT_EQ(reply.has_value(), c.slot >= 0);
        if (!reply)
            continue;
        EXPECT_EQ(reply->slot, c.slot);
        EXPECT_EQ(reply->value, c.value);
    }
}

// An empty type means the line is no control type reply; 4 is a real answer that covers every
// character other than 0 to 3.
struct ControlTypeCase {
    std::string_view line;
    std::optional<int> type;
};

TEST(TqlControlTypeReply, Table)
{
    // Only the one character at position 6 decides, so 12 gives 1. In K91.1= followed by CR, the
    // CR itself stands there and gives 4; without the CR there is no position 6 and the line is
    // refused.
    const ControlTypeCase cases[] = {
        {"K91.1=0\r", 0},
        {"K91.1=2\r", 2},
        {"K91.1=3\r", 3},
        // Anything but 0 to 3 at position 6 is a TQ8Plus.
        {"K91.1=4\r", 4},
        {"K91.1=9\r", 4},
        {"K91.1=\r", 4},
        {"K91.1=x\r", 4},
        {"K91.1=12\r", 1},
        {"", std::nullopt},
        {"K91.1=", std::nullopt},
        {"K91.1\r", std::nullopt},
        {"K9.1=1\r", std::nullopt},
        {"K92.1=1\r", std::nullopt},
        {"K66.1=1\r", std::nullopt},
        {"k91.1=1\r", std::nullopt},
        {"@K91.1=1\r", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        EXPECT_EQ(readControlTypeReply(c.line), c.type);
    }
}

struct K66Case {
    std::string_view line;
    std::optional<std::int32_t> value;
};

TEST(TqlK66Reply, Table)
{
    // The value must start with a digit, so -8 is refused here although readGainReply takes -20.
    // The over-long number still comes out negative, because it wraps after its first twelve
    // digits are read.
    const K66Case cases[] = {
        {"K66.1=0\r", 0},
        {"K66.1=12\r", 12},
        {"K66.1=4105\r", 4105}, // the whole value, not two digits
        {"K66.1=9x\r", 9},
        {"K66.1=1234567890123\r", kWrappedTwelveDigits},
        {"", std::nullopt},
        {"K66.1=", std::nullopt},
        {"K66.1=\r", std::nullopt},
        {"K66.1=-8\r", std::nullopt},
        {"K66.1=x\r", std::nullopt},
        {"K66.1\r", std::nullopt},
        {"K6.1=12\r", std::nullopt},
        {"K61.1=1\r", std::nullopt},
        {"K91.1=1\r", std::nullopt},
        {"@K66.1=1\r", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        EXPECT_EQ(readK66Reply(c.line), c.value);
    }
}
// Reply readers of the motion page.

struct PointAnswerCase {
    const char* line;
    PointAnswer::Kind kind;
    char field = 0;
    int point = 0;
    std::int32_t value = 0;
};

void PrintTo(const PointAnswerCase& c, std::ostream* os) { *os << c.line; }

class TqlPointAnswer : public ::testing::TestWithParam<PointAnswerCase> {};

TEST_P(TqlPointAnswer, Reads)
{
    const auto& c = GetParam();
    const auto answer = readPointAnswer(c.line);
    ASSERT_EQ(answer.kind, c.kind);
    // The other kinds carry no point to compare, so the check of the kind is the whole test for
    // them.
    if (c.kind != PointAnswer::Kind::Point)
        return;
    EXPECT_EQ(answer.reply.field, c.field);
    EXPECT_EQ(answer.reply.point, c.point);
    EXPECT_EQ(answer.reply.value, c.value);
}

using Kind = PointAnswer::Kind;
// An empty value still counts as a point, as S9.1= followed by CR gives 0. P and S are both point
// letters and monitor letters, so Px and Sx are passed over, while Mx is Unreadable because M is
// only a point letter. V1234.1=7 has one digit too many and is Unreadable for the same reason that
// readPointReply refuses it.
INSTANTIATE_TEST_SUITE_P(
    Table, TqlPointAnswer,
    ::testing::Values(PointAnswerCase{"V0.1=2\r", Kind::Point, 'V', 0, 2},
                      PointAnswerCase{"Q31.1=-5\r", Kind::Point, 'Q', 31, -5},
                      PointAnswerCase{"P123.1=7\r", Kind::Point, 'P', 123, 7},
                      PointAnswerCase{"S9.1=\r", Kind::Point, 'S', 9, 0},
                      // The live monitor's lines pass a read by.
                      PointAnswerCase{"Px.1=-1200\r", Kind::NotAPoint}, PointAnswerCase{"Sx.1=30\r", Kind::NotAPoint},
                      PointAnswerCase{"Sa\r", Kind::NotAPoint}, PointAnswerCase{"Ux.1=8\r", Kind::NotAPoint},
                      PointAnswerCase{"K6.1=50\r", Kind::NotAPoint}, PointAnswerCase{"Ix.1=7\r", Kind::NotAPoint},
                      PointAnswerCase{"", Kind::NotAPoint},
                      // A point letter with no readable reply behind it ends the read.
                      PointAnswerCase{"PN0 1 2\r", Kind::Unreadable}, PointAnswerCase{"V1234.1=7\r", Kind::Unreadable},
                      PointAnswerCase{"Mx.1=3\r", Kind::Unreadable}, PointAnswerCase{"A\r", Kind::Unreadable},
                      PointAnswerCase{"D", Kind::Unreadable}),
    [](const auto& tc) { return servotrim::testing::caseName(tc.param.line); });

// An empty number means the reader must refuse the line; value is then not looked at.
struct OneDigitParamCase {
    const char* line;
    std::optional<int> number;
    std::int32_t value = 0;
};

void PrintTo(const OneDigitParamCase& c, std::ostream* os) { *os << c.line; }

class TqlOneDigitParam : public ::testing::TestWithParam<OneDigitParamCase> {};

TEST_P(TqlOneDigitParam, Reads)
{
    const auto& c = GetParam();
    const auto reply = readOneDigitParamReply(c.line);
    ASSERT_EQ(reply.has_value(), c.number.has_value());
    if (!reply)
        return;
    EXPECT_EQ(reply->number, *c.number);
    EXPECT_EQ(reply->value, c.value);
}

// After the equals sign at position 4 at least one character is needed: K1.1= with a CR gives the
// value 0, but K2.1= with nothing behind it is refused. readParameterListReply differs here, since
// it accepts K5.1= with an empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, TqlOneDigitParam,
    ::testing::Values(OneDigitParamCase{"K6.1=50\r", 6, 50}, OneDigitParamCase{"K1.1=9\r", 1, 9},
                      OneDigitParamCase{"K2.1=-3\r", 2, -3},
                      // Two-digit numbers are other pages' replies.
                      OneDigitParamCase{"K66.1=12\r", std::nullopt}, OneDigitParamCase{"K1.1=\r", 1, 0},
                      OneDigitParamCase{"@K1.1=3\r", std::nullopt}, OneDigitParamCase{"KX.1=4\r", std::nullopt},
                      OneDigitParamCase{"K2.1=", std::nullopt}, OneDigitParamCase{"K1\r", std::nullopt},
                      OneDigitParamCase{"", std::nullopt}),
    [](const auto& tc) { return servotrim::testing::caseName(tc.param.line); });

} // namespace
} // namespace servotrim::tql
