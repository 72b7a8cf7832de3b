// SPDX-License-Identifier: Apache-2.0
#include "tests/sim/EngineFixture.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace servotrim::sim::testing {
namespace {

constexpr int kQueries = 2000;
const std::string kIdentity = "ID.1=TQ8V2.10b #10002345\r";

// The motor with echo off, asked for its identity kQueries times, one at a
// time; the whole of what came back.
std::string askIdentity(EngineFixture& m)
{
    std::string out;
    for (int i = 0; i < kQueries; ++i)
        out += m.talkRaw("?85.1\r\n", 100);
    return out;
}

std::size_t countOf(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

enum class Kind { Flip, Drop, Dup };
enum class Direction { ToMotor, FromMotor };

struct FaultCase {
    const char* name;
    Kind kind;
    Direction direction;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ByteFault : public ::testing::TestWithParam<FaultCase> {};

// At 1e-2 a byte, each kind does what it says, on its own direction only,
// and about as often as asked (within five standard deviations).
TEST_P(ByteFault, DamagesItsDirectionAtItsRate)
{
    const auto& c = GetParam();
    EngineFixture m;
    m.echoOff();
    ByteFaults faults;
    (c.kind == Kind::Flip ? faults.flipRate : c.kind == Kind::Drop ? faults.dropRate : faults.dupRate) = 0.01;
    (c.direction == Direction::ToMotor ? m.engine.faults().toMotor : m.engine.faults().fromMotor) = faults;
    const std::string out = askIdentity(m);

    if (c.direction == Direction::ToMotor) {
        // A damaged question goes unanswered or answers something else; what
        // does come back is never damaged.
        const double p = 1.0 - std::pow(0.99, 7); // "?85.1\r\n": seven bytes
        const double expected = kQueries * (1.0 - p);
        const double spread = 5.0 * std::sqrt(kQueries * p * (1.0 - p));
        const auto whole = static_cast<double>(countOf(out, kIdentity));
        EXPECT_LT(whole, kQueries);
        EXPECT_NEAR(whole, expected, spread);
        return;
    }
    const double bytes = static_cast<double>(kQueries * kIdentity.size());
    const double spread = 5.0 * std::sqrt(bytes * 0.01);
    switch (c.kind) {
    case Kind::Flip: {
        ASSERT_EQ(out.size(), kQueries * kIdentity.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            changed += out[i] != kIdentity[i % kIdentity.size()] ? 1 : 0;
        EXPECT_NEAR(static_cast<double>(changed), bytes * 0.01, spread);
        break;
    }
    case Kind::Drop: EXPECT_NEAR(bytes - static_cast<double>(out.size()), bytes * 0.01, spread); break;
    case Kind::Dup: EXPECT_NEAR(static_cast<double>(out.size()) - bytes, bytes * 0.01, spread); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ByteFault,
                         ::testing::Values(FaultCase{"FlipToMotor", Kind::Flip, Direction::ToMotor},
                                           FaultCase{"DropToMotor", Kind::Drop, Direction::ToMotor},
                                           FaultCase{"DupToMotor", Kind::Dup, Direction::ToMotor},
                                           FaultCase{"FlipFromMotor", Kind::Flip, Direction::FromMotor},
                                           FaultCase{"DropFromMotor", Kind::Drop, Direction::FromMotor},
                                           FaultCase{"DupFromMotor", Kind::Dup, Direction::FromMotor}),
                         servotrim::testing::rowName);

std::string noisyRun(std::uint32_t seed)
{
    EngineOptions options;
    options.seed = seed;
    EngineFixture m(options);
    m.echoOff();
    m.engine.faults().fromMotor = {0.005, 0.005, 0.005};
    m.engine.faults().toMotor = {0.005, 0.005, 0.005};
    return askIdentity(m);
}

// A failing run can be looked at again: the same seed, the same damage.
TEST(LineFaults, TheSameSeedRepeatsARunExactly)
{
    EXPECT_EQ(noisyRun(7), noisyRun(7));
    EXPECT_NE(noisyRun(7), noisyRun(8));
}

// Jitter moves answers later at random, never earlier, and never out of order.
TEST(LineFaults, JitterDelaysAnswersWithinItsBoundInOrder)
{
    EngineFixture m;
    m.echoOff();
    m.engine.faults().jitterMs = 40;
    int earliest = 1000;
    int latest = 0;
    for (int i = 0; i < 200; ++i) {
        // Two questions at once: their answers come in the order asked.
        m.engine.receive("?85.1\r\nK91.1\r\n");
        std::string out;
        int firstAt = -1;
        for (int t = 1; t <= 200; ++t) {
            m.engine.advance(1);
            out += m.engine.takeOutput();
            if (firstAt < 0 && !out.empty())
                firstAt = t;
        }
        ASSERT_EQ(out, kIdentity + "K91.1=2\r") << i;
        earliest = std::min(earliest, firstAt);
        latest = std::max(latest, firstAt);
    }
    EXPECT_LE(earliest, 5);
    EXPECT_GE(latest, 30);
    EXPECT_LE(latest, 2 + 40 + 2); // the reply delay, the jitter, the first byte on the line
}

} // namespace
} // namespace servotrim::sim::testing
