// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ListingFile.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

// Accepted rows reach both ends of the ranges, K1 to K99 and PN0 to ZL31, and the rows just
// outside, K0, K100 and PN32, are refused. The closing CR is optional here, whereas ListingReader
// ignores a line without it.
TEST(ListingFile, ReadsOnlyTheListingsForms)
{
    struct Case {
        const char* text;
        const char* key; // nullptr: not a listing line
    };
    const Case cases[] = {
        {"@K1.1=300\r", "K1"},
        {"@K99.1=-5", "K99"},
        {"PN0.1=1,200,50\r", "PN0"},
        {"ZL31.1=1,2,3,4", "ZL31"},
        {"@K0.1=1", nullptr},
        {"@K100.1=1", nullptr},
        {"@K05.1=1", nullptr},
        {"@K5.1=", nullptr},
        {"@K5.1=1 ", nullptr},
        {"@K5.2=1", nullptr},
        {"K5.1=1", nullptr},
        {"PN32.1=1,2,3", nullptr},
        {"PN3.1=1,,3", nullptr},
        {"ZL3.1=1,2,", nullptr},
        {"@K5.1=12345678901", nullptr},
        {"", nullptr},
        {"\r", nullptr},
        {"PN3.1=1,2,3,4,5,6,7,8,9", nullptr},
        // The dump's own field counts: three for PN, four for ZL.
        {"PN3.1=1,2", nullptr},
        {"PN3.1=1,2,3,4", nullptr},
        {"ZL3.1=1,2,3", nullptr},
        {"ZL3.1=1,2,3,4,5", nullptr},
        {"ZL3.1=1,2,3,x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto line = listing::read(c.text);
        // A null key marks a refused text, so this assert has to come first: it keeps the code
        // below from dereferencing an empty result. A mismatch ends the whole test, and the later
        // rows are then not tried.
        ASSERT_EQ(line.has_value(), c.key != nullptr);
        if (line) {
            EXPECT_EQ(listing::key(*line), c.key);
        }
    }
}

// K7 is equal on both sides and is left out. ZL5 stands only in the file, so its motor side reads
// none.
TEST(ListingFile, DifferencesNameWhatARestoreWouldChange)
{
    const auto motor = listing::readAll({"@K6.1=55", "@K7.1=1", "PN0.1=1,2,3"});
    const auto file = listing::readAll({"@K6.1=10", "@K7.1=1", "PN0.1=1,2,4", "ZL5.1=1,2,3,4"});
    EXPECT_EQ(listing::differences(motor, file),
              (std::vector<std::string>{"K6: motor 55, file 10", "PN0: motor 1,2,3, file 1,2,4",
                                        "ZL5: motor none, file 1,2,3,4"}));
    EXPECT_TRUE(listing::differences(motor, motor).empty());
    // Compared as numbers: leading zeros and a minus zero change nothing.
    EXPECT_TRUE(listing::differences(listing::readAll({"@K6.1=41", "PN0.1=1,-0,3"}),
                                     listing::readAll({"@K6.1=041", "PN0.1=01,0,003"}))
                    .empty());
}

// A point file goes to the motor only when each line is a point line of the
// motor's own dump, for a point the type has, no more lines than a dump.
TEST(ListingFile, PointFileCheckNamesTheFirstBadLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int motorType;
        int badLine; // -1: accepted; 0: the file as a whole
    };
    std::vector<std::string> fullIo;
    // Eight points with a PN and a ZL line each give sixteen lines, which type 1 accepts as a
    // whole dump.
    for (int p = 0; p < 8; ++p) {
        fullIo.push_back("PN" + std::to_string(p) + ".1=0,100,50");
        fullIo.push_back("ZL" + std::to_string(p) + ".1=100,100,100,30");
    }
    auto tooMany = fullIo;
    tooMany.push_back("PN0.1=0,1,2");
    auto withBlank = fullIo;
    // Blank lines do not count towards the limit: these eighteen entries still pass, with an empty
    // one in the middle and one of two spaces at the end.
    withBlank.insert(withBlank.begin() + 3, "");
    withBlank.emplace_back("  ");
    // Bad lines are counted from 1. Type 1 takes PN7 but not PN8, while type 2 takes ZL31.
    const Case cases[] = {
        {"WholeDump", fullIo, 1, -1},
        {"BlankLinesAside", withBlank, 1, -1},
        {"StartsAPoint", {"PN1.1=0,100,50", "^1.1"}, 2, 2},
        {"ParameterLine", {"@K3.1=5"}, 2, 1},
        {"RestoreOfABackup", {"@K1.1=1", "PN0.1=0,1,2"}, 2, 1},
        {"PointBeyondTheType", {"PN8.1=0,1,2"}, 1, 1},
        {"PointOfADirectMotor", {"ZL31.1=1,2,3,4"}, 2, -1},
        {"Binary", {"\x01\x02PN1.1=0,1,2"}, 2, 1},
        {"CrInside", {"PN1.1=0,1\r,2"}, 2, 1},
        {"TooMany", tooMany, 1, 0},
        {"Empty", {}, 2, 0},
        {"OnlyBlank", {"", " "}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = listing::checkPointFile(c.lines, c.motorType);
        ASSERT_EQ(problem.has_value(), c.badLine >= 0);
        if (problem) {
            EXPECT_EQ(problem->line, c.badLine);
        }
    }
    // Dropping the blanks must give back the sixteen lines in their old order.
    EXPECT_EQ(listing::pointLines(withBlank), fullIo);
}

TEST(ListingFile, FileLinesEndAtLfOrCrLfAndTheLastMayLackOne)
{
    EXPECT_EQ(listing::fileLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    // A line end at the very end adds no empty line after it.
    EXPECT_EQ(listing::fileLines("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(listing::fileLines(""), std::vector<std::string>{});
    // A CR that is not followed by LF ends nothing and stays in the text.
    EXPECT_EQ(listing::fileLines("a\r\rb\n"), std::vector<std::string>{"a\r\rb"});
}

} // namespace
} // namespace servotrim::testing
