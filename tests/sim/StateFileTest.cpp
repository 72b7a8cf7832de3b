// SPDX-License-Identifier: Apache-2.0
#include "sim/StateFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace servotrim::sim::testing {
namespace {

// Checks that a motor's stored data survives the way to text and back, and that damaged text is
// refused with a reason. The same sample data, with the 32-bit extremes in it, serves both: the
// round trip saves and loads it as a file, while the refusal cases format it as text and spoil
// that before parsing. Missing input, be it an empty text or an absent file, must fail too.
StoredData sample()
{
    StoredData d;
    d.params = defaultParameters(kIo);
    d.params[20] = -123;
    d.params[91] = kIo;
    // The last field is n itself, so points that changed places would break the comparison: point
    // 7 starts with 2 and ends with 7. The minimum is written as a subtraction because 2147483648
    // does not fit an int.
    for (std::size_t n = 0; n < d.points.size(); ++n)
        d.points[n] = {static_cast<std::int32_t>(n % 5), -2147483647 - 1, 2147483647, 7, 8, 9, static_cast<int>(n)};
    return d;
}

TEST(StateFile, SurvivesARoundTripThroughTheFile)
{
    servotrim::testing::TempDir dir;
    const std::string path = (dir.path() / "motor.state").string();
    ASSERT_TRUE(saveStateFile(path, sample()));
    const auto loaded = loadStateFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, sample());
    // Written through a temporary file that is gone afterwards.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

// A good file with one line taken out (drop) and one added (append).
struct BadCase {
    const char* name;
    const char* drop;
    const char* append;
};

class BadState : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadState, IsRefusedWithAReason)
{
    std::string text = formatState(sample());
    if (*GetParam().drop) {
        // The newline in front ties the match to the start of a line.
        const auto at = text.find(std::string("\n") + GetParam().drop);
        ASSERT_NE(at, std::string::npos);
        // Erases from that newline up to, but not including, the next one, so the neighbours stay
        // on lines of their own.
        text.erase(at, text.find('\n', at + 1) - at);
    }
    text += GetParam().append;
    std::string error;
    EXPECT_FALSE(parseState(text, &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    StateFile, BadState,
    ::testing::Values(BadCase{"MissingParameter", "K57=", ""}, BadCase{"MissingPoint", "PT31=", ""},
                      BadCase{"ShortPoint", "", "PT3=1,2,3\n"}, BadCase{"LongPoint", "", "PT3=1,2,3,4,5,6,7,8\n"},
                      BadCase{"EmptyPointField", "", "PT3=1,,3,4,5,6,7\n"}, BadCase{"NotANumber", "", "K5=five\n"},
                      BadCase{"UnknownKey", "", "Z1=0\n"}, BadCase{"ParameterOutOfRange", "", "K100=1\n"},
                      BadCase{"NoEqualsSign", "", "K5\n"}),
    servotrim::testing::rowName);

TEST(StateFile, EmptyTextIsRefused) { EXPECT_FALSE(parseState("")); }

TEST(StateFile, MissingFileIsReported)
{
    std::string error;
    EXPECT_FALSE(loadStateFile("/nonexistent/motor.state", &error));
    EXPECT_NE(error.find("/nonexistent/motor.state"), std::string::npos);
}

} // namespace
} // namespace servotrim::sim::testing
