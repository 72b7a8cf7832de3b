// SPDX-License-Identifier: Apache-2.0
#include "cli/Station.h"
#include "link/Tql.h"
#include "tests/support/VirtualLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace servotrim::cli {
namespace {

using testing::VirtualLine;

// The command line's station on the virtual motor, in virtual time: the
// receiver takes in what the line carried after every wait.
class StationOnVirtualLine : public ::testing::Test {
protected:
    std::unique_ptr<Station> make(int timeoutMs)
    {
        StationOptions o;
        o.port = "virtual";
        o.dataDir = SERVOTRIM_DATA_DIR;
        o.device = &line;
        o.clock = &line;
        o.timeoutMs = timeoutMs;
        o.quiet = true;
        auto station = std::make_unique<Station>(o, err);
        line.afterSleep = [this, s = station.get()] {
            for (int pass = 0; pass < 50 && s->context().port.receivePass(); ++pass) {
                if (line.waiting() == 0 && pass > 1)
                    break;
            }
        };
        return station;
    }

    std::size_t sent(const std::string& text) const
    {
        return static_cast<std::size_t>(std::count(line.written.begin(), line.written.end(), text));
    }

    VirtualLine line;
    std::ostringstream err;
};

// A value that never comes is asked for a few times, and all the asking
// together stays within --timeout.
TEST_F(StationOnVirtualLine, AParameterThatNeverComesGivesUpWithinTheTimeout)
{
    for (const int timeout : {3000, 6000}) {
        auto station = make(timeout);
        ASSERT_EQ(station->prepare(), kOk);
        ASSERT_EQ(station->connect(), kOk) << err.str();
        line.engine.faults().silent = true;
        const auto asked = sent(tql::queryParamAddressed(3));
        const auto from = line.nowMs();
        std::vector<int> values;
        EXPECT_NE(station->getParameters({3}, values), kOk);
        const auto waited = line.nowMs() - from;
        EXPECT_LE(waited, timeout + 100) << timeout;
        EXPECT_GE(waited, timeout - 200) << timeout;
        EXPECT_GT(sent(tql::queryParamAddressed(3)) - asked, 1U) << "asked again";
        line.engine.faults().silent = false;
    }
}

} // namespace
} // namespace servotrim::cli
