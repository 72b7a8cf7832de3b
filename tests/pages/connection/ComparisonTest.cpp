// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/Comparison.h"

#include <gtest/gtest.h>

#include <map>

namespace servotrim::testing {
namespace {

using comparison::Kind;
using Lines = std::vector<std::string>;

// A complete listing: K1..K99 (K91 the type), then `points` points.
Lines listingOf(int type, int points, const std::map<std::string, std::string>& changed = {})
{
    // Apart from K91, a parameter's value is ten times its number (K20 is 200, K33 is 330), so a
    // row that mixes up two parameters shows. Point p has position p * 100: point 8 stands at 800.
    Lines lines;
    for (int n = 1; n <= 99; ++n)
        lines.push_back("@K" + std::to_string(n) + ".1=" + std::to_string(n == 91 ? type : n * 10));
    for (int p = 0; p < points; ++p) {
        lines.push_back("PN" + std::to_string(p) + ".1=1," + std::to_string(p * 100) + ",50");
        lines.push_back("ZL" + std::to_string(p) + ".1=100,100,80,30");
    }
    // `changed` is keyed by the bare name, without '@' or ".1", and its text replaces everything
    // after the '='. For "PN12" all three fields must therefore be given again. A key that matches
    // no line changes nothing.
    for (auto& line : lines) {
        // substr takes a length, so the skipped '@' has to come off the dot's position: in
        // "@K20.1=200" the dot is at 4, and 4 - 1 = 3 characters from index 1 give "K20".
        const auto key = line.substr(line[0] == '@' ? 1 : 0, line.find('.') - (line[0] == '@' ? 1 : 0));
        if (const auto it = changed.find(key); it != changed.end())
            line = line.substr(0, line.find('=') + 1) + it->second;
    }
    return lines;
}

// A listing that cannot be read fails the test without stopping it: the caller goes on with an
// empty side. gtest evaluates the streamed message only on failure, so the problem is dereferenced
// only when there is one.
comparison::Side side(const Lines& lines)
{
    auto read = comparison::readListing(lines);
    EXPECT_FALSE(read.problem) << listing::describe(*read.problem);
    return read.side.value_or(comparison::Side{});
}

std::string titleOf(int n) { return n == 20 ? "K20 Position gain" : ""; }

// `item` is a parameter such as "K20" or a point field such as "12.speed". `a` or `b` is nullopt
// when that side has no such value.
struct Expected {
    std::string item;
    std::optional<std::string> a;
    std::optional<std::string> b;
    Kind kind;
};

struct Case {
    const char* name;
    Lines a;
    Lines b;
    bool bDefaults;
    std::vector<Expected> rows;
    std::string count;
    // How many of A's values B does not name where they give no row. A point counts as seven
    // values, three from its PN line and four from its ZL line.
    int notInB;
};

class ComparisonTable : public ::testing::TestWithParam<Case> {};

TEST_P(ComparisonTable, RowsAndCount)
{
    const Case& c = GetParam();
    comparison::Side b;
    if (c.bDefaults) {
        auto read = comparison::readDefaults(c.b);
        ASSERT_TRUE(read.side) << listing::describe(*read.problem);
        b = *read.side;
    } else {
        b = side(c.b);
    }
    const auto result = comparison::compare(side(c.a), b, titleOf);
    // Fatal, since the loop indexes both vectors up to c.rows.size().
    ASSERT_EQ(result.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE(c.rows[i].item);
        EXPECT_EQ(result.rows[i].item, c.rows[i].item);
        EXPECT_EQ(result.rows[i].a, c.rows[i].a);
        EXPECT_EQ(result.rows[i].b, c.rows[i].b);
        EXPECT_EQ(result.rows[i].kind, c.rows[i].kind);
    }
    EXPECT_EQ(comparison::countLine(result), c.count);
    EXPECT_EQ(result.notInB, c.notInB);
}

// In ControlTypeFirst K91 and K3 count as two parameters, the seven fields of point 8 as one
// point. PartialFile's B names two parameters and four fields of a point, so 99 + 14 - 6 = 107
// values are not in it. In Defaults K20 is set to 100 to equal the default, which leaves rows for
// K1 and K33 alone, and 99 + 224 - 4 = 319 values unnamed.
INSTANTIATE_TEST_SUITE_P(
    Listings, ComparisonTable,
    ::testing::Values(
        Case{"Same", listingOf(2, 32), listingOf(2, 32), false, {}, "No differences", 0},
        // Values are numbers: a leading zero changes nothing.
        Case{"LeadingZero", listingOf(2, 32), listingOf(2, 32, {{"K20", "0200"}}), false, {}, "No differences", 0},
        Case{"OneParameter",
             listingOf(2, 32, {{"K20", "55"}}),
             listingOf(2, 32),
             false,
             {{"K20", "55", "200", Kind::Differs}},
             "1 parameter differs",
             0},
        Case{"OnePointField",
             listingOf(2, 32, {{"PN12", "1,1200,75"}}),
             listingOf(2, 32),
             false,
             {{"12.speed", "75", "50", Kind::Differs}},
             "1 point differs",
             0},
        // The type first whatever its number; the points a Pulse motor lacks
        // are only in the Direct listing.
        Case{"ControlTypeFirst",
             listingOf(2, 9, {{"K3", "7"}}),
             listingOf(0, 8),
             false,
             {{"K91", "2", "0", Kind::ControlType},
              {"K3", "7", "30", Kind::Differs},
              {"8.mode", "1", std::nullopt, Kind::OnlyInA},
              {"8.position", "800", std::nullopt, Kind::OnlyInA},
              {"8.speed", "50", std::nullopt, Kind::OnlyInA},
              {"8.accel", "100", std::nullopt, Kind::OnlyInA},
              {"8.decel", "100", std::nullopt, Kind::OnlyInA},
              {"8.maxTorque", "80", std::nullopt, Kind::OnlyInA},
              {"8.pushTorque", "30", std::nullopt, Kind::OnlyInA}},
             "The control type differs; 2 parameters and 1 point differ",
             0},
        Case{"OnlyInB",
             listingOf(2, 0),
             listingOf(2, 1, {{"ZL0", "100,100,80,31"}}),
             false,
             {{"0.mode", std::nullopt, "1", Kind::OnlyInB},
              {"0.position", std::nullopt, "0", Kind::OnlyInB},
              {"0.speed", std::nullopt, "50", Kind::OnlyInB},
              {"0.accel", std::nullopt, "100", Kind::OnlyInB},
              {"0.decel", std::nullopt, "100", Kind::OnlyInB},
              {"0.maxTorque", std::nullopt, "80", Kind::OnlyInB},
              {"0.pushTorque", std::nullopt, "31", Kind::OnlyInB}},
             "1 point differs",
             0},
        // A file of some lines names only those: the rest is no row.
        Case{"PartialFile",
             listingOf(2, 2, {{"K66", "9"}}),
             {"@K66.1=1", "@K5.1=50", "ZL1.1=100,100,80,30"},
             false,
             {{"K66", "9", "1", Kind::Differs}},
             "1 parameter differs",
             99 + 2 * 7 - 3 - 3},
        // A default file names some parameters in its own form; the points
        // and the parameters it does not name are not in the defaults.
        Case{"Defaults",
             listingOf(2, 32, {{"K1", "4"}, {"K20", "100"}}),
             {"K1.1=1", "K20.1=100", "", "K33.1=333\r", "@K40.1=400"},
             true,
             {{"K1", "4", "1", Kind::Differs}, {"K33", "330", "333", Kind::Differs}},
             "2 parameters differ",
             99 + 32 * 7 - 4}),
    [](const ::testing::TestParamInfo<Case>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Comparison, MalformedLinesAreNamedAndGiveNoSide)
{
    struct Bad {
        Lines lines;
        bool defaults;
        // Counted from 1; 0 when the input as a whole holds no value to read.
        int line;
    };
    // An empty line is a problem in a listing but is skipped in defaults, so defaults of blank
    // lines only give 0. Defaults also refuse point lines, even well-formed ones.
    for (const auto& bad : {Bad{{"@K1.1=1", "@K2.1=x"}, false, 2}, Bad{{"@K1.1=1", ""}, false, 2},
                            Bad{{"@K100.1=1"}, false, 1}, Bad{{"PN3.1=1,2"}, false, 1}, Bad{{}, false, 0},
                            Bad{{"K1.1=1", "K2=5"}, true, 2}, Bad{{"PN1.1=1,2,3"}, true, 1}, Bad{{"", " "}, true, 0}}) {
        const auto read = bad.defaults ? comparison::readDefaults(bad.lines) : comparison::readListing(bad.lines);
        EXPECT_FALSE(read.side);
        ASSERT_TRUE(read.problem);
        EXPECT_EQ(read.problem->line, bad.line);
    }
}

TEST(Comparison, TitlesNameParametersInTheOperatorsWords)
{
    const auto result =
        comparison::compare(side(listingOf(2, 32, {{"K20", "55"}, {"K21", "1"}})), side(listingOf(2, 32)), titleOf);
    ASSERT_EQ(result.rows.size(), 2U);
    EXPECT_EQ(result.rows[0].title, "K20 Position gain");
    EXPECT_EQ(result.rows[1].title, "");
    const comparison::Labels labels{"motor", "defaults"};
    // The title replaces the item name and so carries the number itself. Without the flag, or with
    // an empty title as for K21, the item name is used.
    EXPECT_EQ(comparison::describe(result.rows[0], labels, true), "K20 Position gain: motor 55, defaults 200");
    EXPECT_EQ(comparison::describe(result.rows[0], labels, false), "K20: motor 55, defaults 200");
    EXPECT_EQ(comparison::describe(result.rows[1], labels, true), "K21: motor 1, defaults 210");
}

// What is saved is A's own lines of what differs, and a restore takes it alone.
TEST(Comparison, SavedTextHoldsTheDifferingLinesOfA)
{
    auto a = listingOf(2, 32, {{"K66", "9"}, {"PN4", "1,400,77"}});
    a.push_back("@K66.1=1"); // a later line wins
    const auto motor = side(a);
    const auto result = comparison::compare(motor, side(listingOf(2, 32, {{"K66", "9"}})));
    const std::string text = comparison::savedText(motor, result);
    // K66 is 9 on both sides until the line added to A makes it 1. That last line is the one
    // saved, hence its place after PN4. PN4 differs only in speed, 77 against 50, but is saved as
    // a whole line; its equal ZL line is left out.
    EXPECT_EQ(text, "PN4.1=1,400,77\r\n@K66.1=1\r\n");
    EXPECT_FALSE(listing::checkRestoreFile(listing::fileLines(text), 2));
}

} // namespace
} // namespace servotrim::testing
