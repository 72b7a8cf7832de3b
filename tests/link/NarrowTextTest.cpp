// SPDX-License-Identifier: Apache-2.0
#include "link/base/NarrowText.h"

#include <gtest/gtest.h>

namespace servotrim {
namespace {

// Checks the conversion of UTF-32 text to single-byte text, into a caller's buffer or a
// std::string, and the UTF-8 decoder that supplies such text. The conversion reports on standard
// output, so the tests that call it capture that stream first and collect it afterwards.
TEST(NarrowText, ConvertsAndReportsBytesWithNul)
{
    char buffer[16];
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(toNarrowText(U"K20.1=5", buffer, sizeof buffer), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "wcstombs_s return value:8\n");
    EXPECT_STREQ(buffer, "K20.1=5");
}

TEST(NarrowText, CharactersWithoutASingleByteFormBecomeQuestionMarks)
{
    ::testing::internal::CaptureStdout();
    // U+00E9 fits in one byte and stays 0xE9; U+5206 does not.
    EXPECT_EQ(toNarrowText(utf8ToU32("K1=\xE5\x88\x86\xC3\xA9")), std::string("K1=?\xE9"));
    ::testing::internal::GetCapturedStdout();
}

TEST(NarrowText, TruncatesToTheBufferAndAlwaysTerminates)
{
    // Filled with 'x' so that the terminator can only come from the call.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(toNarrowText(U"ABCDEFG", buffer, sizeof buffer), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "wcstombs_s return value:4\n");
    EXPECT_STREQ(buffer, "ABC");
}

TEST(NarrowText, NoBufferIsAnError)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(toNarrowText(U"A", nullptr, 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "wcstombs_s error!! ret=22\n");
}

TEST(NarrowText, Utf8DecoderSurvivesBrokenInput)
{
    // The literal is split because \xFFb would be read as one longer hex escape.
    EXPECT_EQ(utf8ToU32("a\xFF"
                        "b"),
              U"a\uFFFDb");
    // A cut-off three-byte sequence gives one replacement, not one per byte.
    EXPECT_EQ(utf8ToU32("\xE5\x88"), U"\uFFFD");
    EXPECT_EQ(utf8ToU32("\xC3"
                        "A"),
              U"\uFFFDA");
    EXPECT_EQ(utf8ToU32(""), U"");
}

} // namespace
} // namespace servotrim
