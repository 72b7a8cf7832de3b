// SPDX-License-Identifier: Apache-2.0
#include "link/AccessCodes.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

// Writes a code file into a temporary folder, loads it and compares both codes with those of the
// row, so that each row pins down one shape of file content, or its absence.
struct CodesCase {
    const char* name;
    const char* content; // nullptr: no file
    int unlock;
    int second;
};

void PrintTo(const CodesCase& c, std::ostream* os) { *os << c.name; }

class AccessCodesFile : public ::testing::TestWithParam<CodesCase> {};

TEST_P(AccessCodesFile, Loads)
{
    TempDir dir;
    if (GetParam().content != nullptr)
        dir.write(AccessCodes::kFileName, GetParam().content);
    const auto codes = AccessCodes::load(DataFolder(dir.path()));
    EXPECT_EQ(codes.writeUnlockCode, GetParam().unlock);
    EXPECT_EQ(codes.secondAccessCode, GetParam().second);
}

// The two lines stand or fall separately: "1111" alone gives 1111 and the default second code. A
// line must be a number to its end, so "12x" is refused, not read as 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessCodesFile,
    ::testing::Values(CodesCase{"NoFile", nullptr, 6049, 358}, CodesCase{"Both", "1234\n567\n", 1234, 567},
                      CodesCase{"CrLf", "1234\r\n567\r\n", 1234, 567}, CodesCase{"OnlyFirst", "1111\n", 1111, 358},
                      CodesCase{"Garbage", "abc\n12x\n", 6049, 358}, CodesCase{"Negative", "-5\n358\n", 6049, 358},
                      CodesCase{"Empty", "", 6049, 358}),
    rowName);

} // namespace
} // namespace servotrim::testing
