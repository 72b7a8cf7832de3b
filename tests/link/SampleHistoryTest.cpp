// SPDX-License-Identifier: Apache-2.0
#include "link/SampleHistory.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace servotrim {
namespace {

using Values = std::array<std::int32_t, 4>;

// Feeds text lines to parseSampleLine and reads the history back with at(field, age), where age 0
// is the newest sample. The table checks which lines are stored and with what values; the other
// tests cover filling past the depth, clearing and indices out of range. A refused line must leave
// the history as it was.
Values newest(const SampleHistory& h) { return {h.at(0, 0), h.at(1, 0), h.at(2, 0), h.at(3, 0)}; }

struct SampleCase {
    const char* name;
    std::string line;
    bool stored;
    // Compared only when stored is true; refused rows leave it empty.
    Values values;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SampleLines : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleLines, Parse)
{
    SampleHistory h;
    const auto& c = GetParam();
    EXPECT_EQ(parseSampleLine(h, c.line), c.stored);
    const std::int32_t e = SampleHistory::kEmpty;
    // The history is new for each row, so after a refused line all four fields must still read
    // kEmpty.
    const Values expected = c.stored ? c.values : Values{e, e, e, e};
    EXPECT_EQ(newest(h), expected);
}

// The fifty-character limit counts the "01," prefix. In CutAtFifty the prefix and 45 ones take 48
// characters, so only ",2" still fits and the line lacks two fields. With 40 zeros the 7 of 789 is
// the 50th character and is stored alone; with 41 the comma is the 50th, and the fourth field is
// missing.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleLines,
    ::testing::Values(
        SampleCase{"FourFields", "01,120,-35,7,2400\r", true, {120, -35, 7, 2400}},
        SampleCase{"ThreeFieldsChangeNothing", "01,1,2,3\r", false, {}},
        SampleCase{"OtherStream", "02,1,2,3,4\r", false, {}}, SampleCase{"NoLeadingZero", "1,1,2,3,4\r", false, {}},
        SampleCase{"EmptyFieldsArePresent", "01,,,,\r", true, {0, 0, 0, 0}},
        SampleCase{"LastFieldOnlyItsCr", "01,1,2,3,\r", true, {1, 2, 3, 0}},
        SampleCase{"PlusSign", "01,+5,-0,3,4\r", true, {5, 0, 3, 4}},
        SampleCase{"NotANumberReadsZero", "01,a,2,3,4\r", true, {0, 2, 3, 4}},
        SampleCase{
            "HugeValuesHeldAtTheLimit", "01,99999999999,-99999999999,0,1\r", true, {2147483647, -2147483647 - 1, 0, 1}},
        SampleCase{"FieldsPastTheCrDoNotCount", "01,1,2\r3,4\r", false, {}},
        // Only the first 50 characters are examined.
        SampleCase{"CutAtFifty", "01," + std::string(45, '1') + ",2,3,4\r", false, {}},
        SampleCase{"FourthFieldCutAtFifty", "01,1,2,3," + std::string(60, '4') + "\r", true, {1, 2, 3, 2147483647}},
        // The 50th character is the last one read: a field, a comma or the CR.
        SampleCase{
            "FourthFieldIsTheFiftiethCharacter", "01,1,2," + std::string(40, '0') + "3,789\r", true, {1, 2, 3, 7}},
        SampleCase{"FourthFieldAfterTheFiftiethCharacter", "01,1,2," + std::string(41, '0') + "3,4\r", false, {}},
        SampleCase{"CrIsTheFiftiethCharacter", "01,1,2,3," + std::string(39, '0') + "4\r", true, {1, 2, 3, 4}}),
    servotrim::testing::rowName);

TEST(SampleHistory, NewestFirstAndOldestDroppedAfter1100)
{
    SampleHistory h;
    // Fills the history exactly, with 0 as the oldest value; nothing is dropped yet.
    for (int i = 0; i < SampleHistory::kDepth; ++i)
        parseSampleLine(h, "01," + std::to_string(i) + ",0,0,0\r");
    EXPECT_EQ(h.at(0, 0), SampleHistory::kDepth - 1);
    EXPECT_EQ(h.at(0, SampleHistory::kDepth - 1), 0); // the first one stored
    parseSampleLine(h, "01,5000,0,0,0\r");
    EXPECT_EQ(h.at(0, 0), 5000);
    EXPECT_EQ(h.at(0, 1), SampleHistory::kDepth - 1);
    // One more line moved each sample back by one, so the oldest is now 1.
    EXPECT_EQ(h.at(0, SampleHistory::kDepth - 1), 1); // the first one was dropped
}

TEST(SampleHistory, ClearAndOutOfRange)
{
    SampleHistory h;
    parseSampleLine(h, "01,1,2,3,4\r");
    parseSampleLine(h, "01,5,6,7,8\r");
    // Age 1 is the first of the two lines, and its fourth value is 4.
    EXPECT_EQ(h.at(3, 1), 4);
    h.clear();
    EXPECT_EQ(h.at(0, 0), SampleHistory::kEmpty);
    EXPECT_EQ(h.at(4, 0), SampleHistory::kEmpty);
    EXPECT_EQ(h.at(0, SampleHistory::kDepth), SampleHistory::kEmpty);
    EXPECT_EQ(h.at(-1, 0), SampleHistory::kEmpty);
}

} // namespace
} // namespace servotrim
