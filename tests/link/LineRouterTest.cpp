// SPDX-License-Identifier: Apache-2.0
#include "link/LineRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace servotrim {
namespace {

// Puts lines into a LineRing and reads them through a LineRouter, which shares them out between
// consumers and stores sample lines in a SampleHistory. A consumer claims a turn, becomes the
// owner and asks for lines up to the turn's limit; a later claim by another takes the ownership
// over. When nobody owns the lines, or the owner has stopped asking, drain stores the samples and
// keeps the other lines for whoever claims next. The tests follow lines along both paths and check
// order, counts and what is dropped when the keeping place is full.
constexpr const char* kSample = "01,1,2,3,4\r";

class LineRouterTest : public ::testing::Test {
protected:
    // Has to return void for ASSERT_TRUE; a failed store ends this helper, not the test calling
    // it.
    void receive(const std::vector<std::string>& lines)
    {
        for (const auto& l : lines)
            ASSERT_TRUE(ring.store(l.data(), static_cast<int>(l.size())));
    }

    // What who's turn of limit hands out.
    std::vector<std::string> turnOf(LineRouter::Consumer who, int limit)
    {
        std::vector<std::string> got;
        RingLine line;
        // The claim outlasts the turn object: who stays owner after this returns, until a
        // hand-back or another claim. The view is copied because line is reused for each call.
        for (auto turn = router.claim(who, limit); turn.next(line);)
            got.emplace_back(line.view());
        return got;
    }

    // Order matters: members are built as declared, so ring and samples exist before the router
    // that is built on them, and the router before the consumers it numbers.
    LineRing ring;
    SampleHistory samples;
    LineRouter router{ring, samples};
    const LineRouter::Consumer page = router.addConsumer();
    const LineRouter::Consumer window = router.addConsumer();
};

TEST_F(LineRouterTest, ConsumersAreNumberedApartFromNobody)
{
    EXPECT_NE(page, LineRouter::kNobody);
    EXPECT_NE(window, LineRouter::kNobody);
    EXPECT_NE(page, window);
    EXPECT_EQ(router.owner(), LineRouter::kNobody);
}

TEST_F(LineRouterTest, OwnershipIsClaimedTakenOverAndHandedBack)
{
    struct Step {
        const char* what;
        LineRouter::Consumer claims;    // kNobody: no claim
        LineRouter::Consumer handsBack; // kNobody: none
        LineRouter::Consumer owner;
    };
    // The steps share one router, so each row starts from the owner the row before left.
    const Step steps[] = {
        {"page claims", page, LineRouter::kNobody, page},
        {"a non-owner's hand-back changes nothing", LineRouter::kNobody, window, page},
        {"a later claim takes over", window, LineRouter::kNobody, window},
        {"the owner hands back", LineRouter::kNobody, window, LineRouter::kNobody},
        {"the old owner's hand-back after that changes nothing", LineRouter::kNobody, page, LineRouter::kNobody},
    };
    for (const auto& s : steps) {
        if (s.claims != LineRouter::kNobody)
            router.claim(s.claims, 1);
        if (s.handsBack != LineRouter::kNobody)
            router.handBack(s.handsBack);
        EXPECT_EQ(router.owner(), s.owner) << s.what;
    }
}

TEST_F(LineRouterTest, OnlyTheOwnerGetsLines)
{
    receive({"K91.1=2\r", "K66.1=9\r"});
    auto pageTurn = router.claim(page, 10);
    auto windowTurn = router.claim(window, 10); // takes over
    RingLine line;
    EXPECT_FALSE(pageTurn.next(line)); // a turn from before the take-over is worth nothing
    ASSERT_TRUE(windowTurn.next(line));
    EXPECT_EQ(line.view(), "K91.1=2\r");
    EXPECT_EQ(turnOf(page, 10), std::vector<std::string>{"K66.1=9\r"}); // page claims it back
}

TEST_F(LineRouterTest, TurnsStopAtTheirLimitAndLeaveTheRestWaiting)
{
    struct Case {
        int limit;
        std::size_t handed;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {10, 5}};
    for (const auto& c : cases) {
        LineRing fresh;
        SampleHistory history;
        LineRouter r{fresh, history};
        const auto who = r.addConsumer();
        for (const std::string l : {"a\r", "b\r", "c\r", "d\r", "e\r"})
            fresh.store(l.data(), static_cast<int>(l.size()));
        RingLine line;
        std::size_t handed = 0;
        for (auto turn = r.claim(who, c.limit); turn.next(line);)
            ++handed;
        EXPECT_EQ(handed, c.handed) << "limit " << c.limit;
        // The next turn goes on with the first line not handed out.
        if (c.handed < 5) {
            // With limit 3 the turn gave out a, b and c, so this one starts at 'a' + 3, which is
            // d.
            ASSERT_TRUE(r.claim(who, 1).next(line));
            EXPECT_EQ(line.view(), std::string(1, static_cast<char>('a' + c.handed)) + "\r");
        }
    }
}

TEST_F(LineRouterTest, EveryCallCountsAgainstTheLimitEvenOnAnEmptyRing)
{
    auto turn = router.claim(page, 2);
    RingLine line;
    // Finds nothing, yet spends the first of two calls; K1 takes the second, and K2 stays behind
    // although it is waiting.
    EXPECT_FALSE(turn.next(line));
    receive({"K1.1=1\r", "K2.1=2\r"});
    EXPECT_TRUE(turn.next(line));
    EXPECT_FALSE(turn.next(line)); // two calls made
    EXPECT_EQ(turn.left(), 0);
}

TEST_F(LineRouterTest, SamplesReachTheHistoryAndStillCountInTheOwnersTurn)
{
    receive({kSample, "K91.1=2\r", "01,5,6,7,8\r"});
    EXPECT_EQ(turnOf(page, 2), (std::vector<std::string>{kSample, "K91.1=2\r"}));
    EXPECT_EQ(samples.storedCount(), 1U);
    EXPECT_EQ(samples.at(0, 0), 1);
    EXPECT_EQ(turnOf(page, 5), std::vector<std::string>{"01,5,6,7,8\r"});
    EXPECT_EQ(samples.storedCount(), 2U);
    // Column 3 of the newest sample: place 0 held the first line's values above and now belongs to
    // the second line.
    EXPECT_EQ(samples.at(3, 0), 8);
}

TEST_F(LineRouterTest, DrainWhileNobodyOwnsStoresSamplesAndKeepsTheRestForTheNextOwner)
{
    receive({kSample, "K91.1=2\r", kSample, "junk\r", kSample});
    // Counts the samples stored, not the five lines moved.
    EXPECT_EQ(router.drain(), 3);
    EXPECT_EQ(samples.storedCount(), 3U);
    EXPECT_TRUE(ring.empty());
    receive({"K66.1=9\r"});
    // Kept lines first, in the order they came.
    EXPECT_EQ(turnOf(page, 10), (std::vector<std::string>{"K91.1=2\r", "junk\r", "K66.1=9\r"}));
}

TEST_F(LineRouterTest, DrainLeavesAnActiveOwnersLinesAlone)
{
    RingLine line;
    router.claim(page, 1).next(line); // asks, finds nothing
    receive({kSample, "K91.1=2\r"});
    for (int i = 0; i < LineRouter::kIdleDrains; ++i)
        EXPECT_EQ(router.drain(), 0) << i;
    // The sample was stored on being handed out here, not by the drains.
    EXPECT_EQ(turnOf(page, 10), (std::vector<std::string>{kSample, "K91.1=2\r"}));
    EXPECT_EQ(samples.storedCount(), 1U);
}

TEST_F(LineRouterTest, AnOwnerThatNeverHandsBackCannotStarveTheHistory)
{
    router.claim(page, 0); // claims and then never asks again
    receive({kSample, "K91.1=2\r", kSample});
    int stored = 0;
    // One round more than the kIdleDrains that the test above shows to have no effect.
    for (int i = 0; i <= LineRouter::kIdleDrains; ++i)
        stored += router.drain();
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(samples.storedCount(), 2U);
    // Its reply is still there when it does come back.
    EXPECT_EQ(turnOf(page, 10), std::vector<std::string>{"K91.1=2\r"});
    // Asking again makes it active: the next drain leaves its lines alone.
    receive({kSample});
    EXPECT_EQ(router.drain(), 0);
}

// Kept lines are a ring of their own: once it has wrapped, lines still come
// out whole and in the order they arrived.
TEST_F(LineRouterTest, KeptLinesStayInOrderWhenTheirRingWraps)
{
    auto lines = [](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i)
            out.push_back("K" + std::to_string(i) + ".1=" + std::to_string(i) + "\r");
        return out;
    };
    const int first = LineRouter::kKeptLines * 6 / 10;
    const int taken = LineRouter::kKeptLines / 2;
    receive(lines(0, first));
    router.drain();
    EXPECT_EQ(turnOf(page, taken), lines(0, taken));
    // Taking the lines made page an active owner, whose lines a drain would leave in the ring.
    router.handBack(page);
    // More than the room left before the ring's end: the keeping wraps.
    const int more = LineRouter::kKeptLines - (first - taken);
    receive(lines(first, first + more));
    router.drain();
    EXPECT_EQ(router.droppedLines(), 0U);
    EXPECT_EQ(turnOf(page, LineRouter::kKeptLines + 10), lines(taken, first + more));
}

TEST_F(LineRouterTest, AFlushForgetsTheKeptLines)
{
    receive({"K91.1=2\r"});
    router.drain();
    // Called on the ring, yet the line to be forgotten is already kept in the router.
    ring.clear(); // what flushing the input does
    receive({"K66.1=9\r"});
    EXPECT_EQ(turnOf(page, 10), std::vector<std::string>{"K66.1=9\r"});
}

TEST_F(LineRouterTest, AFullKeepingPlaceDropsNewLinesButNeverSamples)
{
    // Filled in two halves because the LineRing holds 99 unread lines, fewer than the 100 to be
    // kept. The numbers run K0 to K49, then K100 to K149, hence the last line expected below.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < LineRouter::kKeptLines / 2; ++i) {
            const std::string l = "K" + std::to_string(round * 100 + i) + "\r";
            ASSERT_TRUE(ring.store(l.data(), static_cast<int>(l.size())));
        }
        router.drain();
    }
    receive({"late\r", kSample});
    EXPECT_EQ(router.drain(), 1);
    EXPECT_EQ(router.droppedLines(), 1U);
    const auto got = turnOf(page, LineRouter::kKeptLines + 10);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(LineRouter::kKeptLines));
    EXPECT_EQ(got.front(), "K0\r");
    EXPECT_EQ(got.back(), "K149\r");
}

} // namespace
} // namespace servotrim
