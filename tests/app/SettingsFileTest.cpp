// SPDX-License-Identifier: Apache-2.0
#include "app/SettingsFile.h"
#include "tests/app/SettingsFileFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace servotrim::testing {
namespace {

using Values = std::array<std::int32_t, 15>;

// The file's 15 fields in line order.
std::array<std::int32_t*, 15> lineFields(SettingsValues& s)
{
    // The order is the file format: element i is line i + 1, and both the reading and the writing
    // tests rely on it. The pointers lead into s, so they must not outlive it.
    return {&s.firstCarriedValue,
            &s.secondCarriedValue,
            &s.comPortNumber,
            &s.baudIndex,
            &s.graphTimeScale,
            &s.graphPositionScale,
            &s.graphSpeedScale,
            &s.graphTorqueScale,
            &s.graphVoltageScale,
            &s.graphSamplingSetting,
            &s.graphChannel0Quantity,
            &s.graphChannel1Quantity,
            &s.graphChannel2Quantity,
            &s.graphChannel3Quantity,
            &s.language};
}

// Takes its own copy because lineFields needs a settings object it can point into for writing. The
// numbers are copied out before that copy goes away.
Values fields(SettingsValues s)
{
    Values values{};
    const auto refs = lineFields(s);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = *refs[i];
    return values;
}

const Values kDefaults = fields(SettingsValues{});

// The numbers that the text lines of kFull stand for; change the two together.
const Values kFullValues = {11, 12, 3, 4, 500, 3000, 30, 2, 3, 40, 1, 3, 5, 7, 0};

std::vector<std::string> fullWith(std::size_t line, std::string text)
{
    auto lines = kFull;
    lines[line - 1] = std::move(text);
    return lines;
}

// Changes a copy, with lines counted from 1 as in fullWith, so a case lists only the fields that
// differ from its base.
Values valuesWith(Values values, const std::vector<std::pair<std::size_t, std::int32_t>>& changes)
{
    for (const auto& [line, value] : changes)
        values[line - 1] = value;
    return values;
}

struct ReadCase {
    const char* name;
    std::string content;
    Values expected;
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsRead : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

// The fixture's settings start at their defaults, so a field whose line is missing or unusable
// shows up as its default in the comparison.
TEST_P(SettingsRead, StoresEachLineAndReportsMissingOnes)
{
    dir.write(kSettingsFileName, GetParam().content);
    readSettings(settings, folder, ui);
    EXPECT_EQ(fields(settings), GetParam().expected);
    EXPECT_EQ(ui.messages, GetParam().messages);
}

// With a 7 behind it this gives a line of 121 characters. Read whole it would be 7, but its case
// expects the default 400 and the later lines still on their own fields. The parentheses matter:
// braces would make a string of two characters.
const std::string kLongBlank(120, '0');

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    ::testing::Values(
        ReadCase{"AllFifteenLines", join(kFull), kFullValues, {}},
        ReadCase{"FourteenLinesKeepLanguage",
                 join({kFull.begin(), kFull.end() - 1}),
                 valuesWith(kFullValues, {{15, 1}}),
                 {"File read  Error"}},
        ReadCase{"ThreeLinesMissLineFour",
                 join({kFull.begin(), kFull.begin() + 3}),
                 valuesWith(kDefaults, {{1, 11}, {2, 12}, {3, 3}}),
                 {"File read  Error"}},
        ReadCase{"TwoLinesMissLineThree",
                 join({"11", "12"}),
                 valuesWith(kDefaults, {{1, 11}, {2, 12}}),
                 {"File read Error"}},
        ReadCase{"EmptyFile", "", kDefaults, {"File read Error"}},
        ReadCase{"SamplingBelowFiveRaised", join(fullWith(10, "3")), valuesWith(kFullValues, {{10, 5}}), {}},
        ReadCase{"SamplingNegativeRaised", join(fullWith(10, "-20")), valuesWith(kFullValues, {{10, 5}}), {}},
        ReadCase{"SamplingFiveKept", join(fullWith(10, "5")), valuesWith(kFullValues, {{10, 5}}), {}},
        ReadCase{"NotDecimalKeepsDefault",
                 join({"11", "x", "3", "4", "abc", "12x", "", "99999999999", "0x10", "", "1", "3", "5", "7", "J"}),
                 valuesWith(kFullValues, {{2, 0}, {5, 400}, {6, 2000}, {7, 20}, {8, 1}, {9, 1}, {10, 25}, {15, 1}}),
                 {}},
        ReadCase{"SignsAndBlanks", join(fullWith(5, " +77 \t")), valuesWith(kFullValues, {{5, 77}}), {}},
        ReadCase{
            "NegativeValuesCarried", join(fullWith(1, "-2147483648")), valuesWith(kFullValues, {{1, INT32_MIN}}), {}},
        ReadCase{"CrLfLines", join(kFull, "\r\n"), kFullValues, {}},
        ReadCase{"LastLineWithoutLineEnd", join(kFull).substr(0, join(kFull).size() - 1), kFullValues, {}},
        ReadCase{"SecondLineStopsAtCarriageReturn", join(fullWith(2, "12\r34")), kFullValues, {}},
        ReadCase{"SecondLineReadsEightyCharacters",
                 join(fullWith(2, "42" + std::string(78, ' ') + "9")),
                 valuesWith(kFullValues, {{2, 42}}),
                 {}},
        ReadCase{"OverLongLineDoesNotShiftTheRest",
                 join(fullWith(5, kLongBlank + "7")),
                 valuesWith(kFullValues, {{5, 400}}),
                 {}}),
    rowName);

// Nothing creates the "set" folder here. Reading reports that the file cannot be opened, a
// different message from a file that is too short, and writing must fail rather than create the
// folder.
TEST_F(SettingsFileTest, MissingFolderKeepsDefaultsAndCannotBeWritten)
{
    readSettings(settings, folder, ui);
    EXPECT_EQ(fields(settings), kDefaults);
    EXPECT_FALSE(writeSettings(settings, folder, ui));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"SetFile Read Error", "File Write Open Error"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "set"));
}

struct LimitCase {
    const char* name;
    std::array<std::int32_t, 4> in; // time, position, speed, torque
    std::array<std::int32_t, 4> out;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// Separate from SettingsRead because the scales are limited by a call of their own after the read,
// not by readSettings.
class GraphLimits : public SettingsFileTest, public ::testing::WithParamInterface<LimitCase> {};

// Time is held to 1 to 600 and the other three scales to 1 to 2000000: 700 becomes 600, 2000001
// becomes 2000000 and -5 becomes 1.
TEST_P(GraphLimits, ClampsTheReadScales)
{
    auto lines = kFull;
    for (std::size_t i = 0; i < 4; ++i)
        lines[4 + i] = std::to_string(GetParam().in[i]);
    lines[8] = "0"; // the fourth channel's scale has no limit
    dir.write(kSettingsFileName, join(lines));
    readSettings(settings, folder, ui);
    limitGraphSettings(settings);
    EXPECT_EQ((std::array{settings.graphTimeScale, settings.graphPositionScale, settings.graphSpeedScale,
                          settings.graphTorqueScale}),
              GetParam().out);
    EXPECT_EQ(settings.graphVoltageScale, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphLimits,
    ::testing::Values(LimitCase{"ZeroBecomesOne", {0, 0, 0, 0}, {1, 1, 1, 1}},
                      LimitCase{"NegativeBecomesOne", {-5, -1, -2000, -3}, {1, 1, 1, 1}},
                      LimitCase{"AboveMaximum", {700, 2000001, 3000000, 2147483647}, {600, 2000000, 2000000, 2000000}},
                      LimitCase{"AtBounds", {600, 2000000, 1, 2000000}, {600, 2000000, 1, 2000000}},
                      LimitCase{"InRange", {400, 2000, 20, 1}, {400, 2000, 20, 1}}),
    rowName);

TEST_F(SettingsFileTest, WritesFifteenLinesThatReadBack)
{
    // The old file is longer than the new one, 20 lines of nine digits against 15 mostly short
    // ones, so any old text left behind the new would show.
    dir.write(kSettingsFileName, join(std::vector<std::string>(20, "123456789")));
    const Values values = {-7, INT32_MAX, 3, 4, 600, 2000000, 30, 2, 3, 5, 1, 3, 5, 12, 0};
    SettingsValues written;
    const auto refs = lineFields(written);
    for (std::size_t i = 0; i < values.size(); ++i)
        *refs[i] = values[i];
    ASSERT_TRUE(writeSettings(written, folder, ui));
    EXPECT_EQ(dir.read(kSettingsFileName), "-7\n2147483647\n3\n4\n600\n2000000\n30\n2\n3\n5\n1\n3\n5\n12\n0\n");
    EXPECT_EQ(setFolderEntries(), std::vector<std::string>{"SetFile.set"});

    // Reads into the fixture's settings, not into written, so matching values can only have come
    // through the file.
    readSettings(settings, folder, ui);
    EXPECT_EQ(fields(settings), values);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SettingsFileTest, FileThatIsAFolderIsReportedAndKept)
{
    // Creates the "set" folder too, so opening fails because of what stands at the file's path and
    // not because a folder is missing.
    std::filesystem::create_directories(dir.path() / kSettingsFileName);
    readSettings(settings, folder, ui);
    EXPECT_FALSE(writeSettings(settings, folder, ui));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"SetFile Read Error", "File Write Open Error"}));
    // A writer that puts a finished temporary file in place must not remove the folder to make
    // room, nor leave that file beside it.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / kSettingsFileName));
    EXPECT_EQ(setFolderEntries(), std::vector<std::string>{"SetFile.set"});
}

TEST_F(SettingsFileTest, SetFolderThatIsAFileIsReportedAndKept)
{
    // A plain file where the folder belongs makes every path below it impossible to open. The
    // folder cannot be listed here, so the check is that the file's text is unchanged.
    dir.write("set", "not a folder");
    EXPECT_FALSE(writeSettings(settings, folder, ui));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"File Write Open Error"});
    EXPECT_EQ(dir.read("set"), "not a folder");
}

} // namespace
} // namespace servotrim::testing
