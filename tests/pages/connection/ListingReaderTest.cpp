// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ListingReader.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

using listing::ListingReader;

// Two parameters and one point: the smallest listing that shows every rule.
ListingReader small() { return ListingReader(0, 1); }

std::vector<std::string> values(const ListingReader& r)
{
    std::vector<std::string> out;
    for (const auto& line : r.lines())
        out.push_back(listing::key(line) + "=" + line.value);
    return out;
}

void take(ListingReader& r, const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        r.take(line);
}

// On a clean line two agreeing readings settle a line.
TEST(ListingReader, TwoAgreeingReadingsSettleALineOnACleanLine)
{
    auto r = small();
    take(r, {"PN0.1=0,100,50\r", "ZL0.1=100,100,100,30\r"});
    EXPECT_TRUE(r.allRead());
    EXPECT_FALSE(r.complete()) << "one reading is not enough";
    EXPECT_TRUE(r.pointsWanted());
    take(r, {"PN0.1=0,100,50\r", "ZL0.1=100,100,100,30\r"});
    EXPECT_TRUE(r.complete());
    EXPECT_FALSE(r.noisy());
    EXPECT_EQ(values(r), (std::vector<std::string>{"PN0=0,100,50", "ZL0=100,100,100,30"}));
}

// What is no reading at all: another form, a line glued to the next (no CR
// of its own), a point the type does not have.
TEST(ListingReader, TakesOnlyWholeLinesOfTheListingsForm)
{
    auto r = small();
    for (const char* line : {"PN0.1=0,100,50", "PN0.1=0,100\r", "PN1.1=0,100,50\r", "Ux.1=8\r", "?1000\r"})
        EXPECT_EQ(r.take(line), ListingReader::Taken::Ignored) << line;
    EXPECT_EQ(r.readCount(), 0);
    EXPECT_TRUE(r.unsettled().empty()) << "nothing read: a silent motor";
}

// Once the line showed damage, a dropped digit that came twice alike must
// not pass: four readings of one value, more than two thirds of them.
TEST(ListingReader, OnANoisyLineADamagedValueReadTwiceDoesNotPass)
{
    auto r = small();
    take(r, {"PN0.1=0,10,50\r", "ZL0.1=100,100,100,30\r", "PN0.1=0,10,50\r", "ZL0.1=100,100,100,30\r"});
    EXPECT_TRUE(r.complete()) << "nothing showed damage yet";
    take(r, {"ZL0.1=100,100,10,30\r"}); // readings that disagree: the line is noisy
    EXPECT_TRUE(r.noisy());
    EXPECT_FALSE(r.complete());
    EXPECT_EQ(r.unsettled(), (std::vector<std::string>{"PN0", "ZL0"}));
    take(r, {"PN0.1=0,100,50\r", "PN0.1=0,100,50\r", "PN0.1=0,100,50\r", "PN0.1=0,100,50\r"});
    EXPECT_EQ(r.unsettled(), (std::vector<std::string>{"PN0", "ZL0"})) << "four of six is not more than two thirds";
    take(r, {"PN0.1=0,100,50\r", "ZL0.1=100,100,100,30\r", "ZL0.1=100,100,100,30\r"});
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(values(r), (std::vector<std::string>{"PN0=0,100,50", "ZL0=100,100,100,30"}));
}

// A listing-like line of no form shows damage too.
TEST(ListingReader, AMangledListingLineMakesTheLineNoisy)
{
    auto r = small();
    take(r, {"PN0.1=0,100,50\r", "Z\xccL0.1=100,100,100,30\r", "ZL0.1=100,100,100,30\r"});
    EXPECT_FALSE(r.noisy()) << "junk that is not listing-like says nothing";
    take(r, {"PN0.1=0,100\r"});
    EXPECT_TRUE(r.noisy());
}

} // namespace
} // namespace servotrim::testing
