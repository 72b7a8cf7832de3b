// SPDX-License-Identifier: Apache-2.0
#include "link/LineRing.h"

#include <gtest/gtest.h>

#include <string>

namespace servotrim {
namespace {

// Stores lines in the ring and takes them out again on one thread, checking order, capacity and
// what is refused. Indices go round 100 slots while at most 99 lines wait, so the tests pass the
// wrap and fill the ring to its last line. A line that does not fit is refused or dropped, and
// those already waiting stay as they were.
void storeText(LineRing& ring, const std::string& text) { ring.store(text.data(), static_cast<int>(text.size())); }

TEST(LineRing, TakesLinesInOrderAcrossTheWrap)
{
    LineRing ring;
    RingLine line;
    // Walk the indices past slot 99 several times.
    for (int i = 0; i < 350; ++i) {
        const std::string text = "K" + std::to_string(i) + "\r";
        storeText(ring, text);
        ASSERT_TRUE(ring.take(line)) << i;
        EXPECT_EQ(line.view(), text);
        // The text ends in a null beyond its counted length, so it can also be read as a C string.
        EXPECT_EQ(line.text[static_cast<std::size_t>(line.length)], '\0');
    }
    EXPECT_TRUE(ring.empty());
    EXPECT_FALSE(ring.take(line));
}

TEST(LineRing, FullRingKeepsUnreadLinesAndCountsTheDroppedOnes)
{
    LineRing ring;
    for (int i = 0; i < 100; ++i)
        storeText(ring, "L" + std::to_string(i) + "\r");
    // A full ring holds 99 lines; the hundredth is dropped, not the 99 before it.
    EXPECT_EQ(ring.droppedLines(), 1u);
    RingLine line;
    for (int i = 0; i < 99; ++i) {
        ASSERT_TRUE(ring.take(line));
        EXPECT_EQ(line.view(), "L" + std::to_string(i) + "\r");
    }
    EXPECT_FALSE(ring.take(line));

    // Once drained, it takes lines again.
    storeText(ring, "again\r");
    ASSERT_TRUE(ring.take(line));
    EXPECT_EQ(line.view(), "again\r");
}

TEST(LineRing, RefusesEmptyAndOverLongLines)
{
    LineRing ring;
    const std::string longest(LineRing::kMaxLineLength, 'x');
    const std::string tooLong(LineRing::kMaxLineLength + 1, 'x');
    EXPECT_FALSE(ring.store("", 0));
    EXPECT_FALSE(ring.store(tooLong.data(), static_cast<int>(tooLong.size())));
    EXPECT_TRUE(ring.store(longest.data(), static_cast<int>(longest.size())));
    RingLine line;
    ASSERT_TRUE(ring.take(line));
    EXPECT_EQ(line.length, LineRing::kMaxLineLength);
    // Nothing is left after the longest line, so neither refused line took a slot.
    EXPECT_FALSE(ring.take(line));
}

TEST(LineRing, ClearEmptiesIt)
{
    LineRing ring;
    storeText(ring, "a\r");
    storeText(ring, "b\r");
    ring.clear();
    EXPECT_TRUE(ring.empty());
}

} // namespace
} // namespace servotrim
