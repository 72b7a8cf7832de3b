// SPDX-License-Identifier: Apache-2.0
#include "link/base/ParseNumber.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace servotrim {
namespace {

// Runs parseNumber over a table of texts and expected 32-bit values: an optional single sign, then
// digits up to the first other character, and zero when no digit was read. Each row becomes its
// own test, named by caseName from its text. A separate test covers a view that holds a NUL.
struct NumberCase {
    const char* text;
    std::int32_t value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseNumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberCases, Reads) { EXPECT_EQ(parseNumber(GetParam().text), GetParam().value) << GetParam().text; }

// Values past 32 bits keep their low 32 bits: 999999999999 is 0xE8D4A50FFF, which leaves
// 0xD4A50FFF, or -727379969.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberCases,
    ::testing::Values(NumberCase{"-25", -25}, NumberCase{"+7", 7}, NumberCase{"7", 7}, NumberCase{"x", 0},
                      NumberCase{"-", 0}, NumberCase{"", 0}, NumberCase{"12ab", 12}, NumberCase{"a12", 0},
                      NumberCase{"100\r", 100}, NumberCase{"-8\r", -8}, NumberCase{"1-2", 1}, NumberCase{"--5", 0},
                      NumberCase{"+-5", 0}, NumberCase{"2147483647", 2147483647},
                      NumberCase{"-2147483648", -2147483647 - 1},
                      // Thirteen digits: the first twelve count, and the value wraps.
                      NumberCase{"1234567890123", static_cast<std::int32_t>(123456789012LL & 0xffffffffLL)},
                      NumberCase{"999999999999", static_cast<std::int32_t>(999999999999LL & 0xffffffffLL)},
                      // The sign is one of the twelve.
                      NumberCase{"-999999999999", static_cast<std::int32_t>((-99999999999LL) & 0xffffffffLL)}),
    [](const auto& tc) { return servotrim::testing::caseName(tc.param.text); });

TEST(ParseNumber, StopsAtTheBufferEnd)
{
    const char text[] = {'4', '2', '\0', '9', '9'};
    // The view spans all five bytes, so the NUL has to end the number; skipping it would give
    // 4299.
    EXPECT_EQ(parseNumber(std::string_view(text, sizeof text)), 42);
}

} // namespace
} // namespace servotrim
