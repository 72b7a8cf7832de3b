// SPDX-License-Identifier: Apache-2.0
#include "app/MainWindowLogic.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/graph/GraphWindowLogic.h"
#include "pages/graph/PlotPanelLogic.h"
#include "pages/motion/MotionPage.h"
#include "pages/parameters/GainTuning.h"
#include "pages/parameters/ParameterTab.h"
#include "pages/terminal/CommandPage.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualStation.h"
#include "tests/support/WindowOverPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

// Every page on a virtual motor, ticked as the tool's heartbeat ticks them:
// all in one order on each beat, the main window's drain between beats.
// Each page says whether a tick could change anything; the tool sleeps when
// none can. These tests hold the pages to their word.
class Station : public VirtualStation {
public:
    Station() : VirtualStation(motorOfType(2), SERVOTRIM_DATA_DIR)
    {
        state.settings.language = 0;
        // The runtime owns the trace: it stops the receiver before letting go of it.
        std::string error;
        if (!runtime.traceTo((traceFile.path() / "trace.txt").string(), error))
            throw std::runtime_error(error);
    }

    void beat()
    {
        connection.tick();
        parameters.tick();
        parameters.list().tick();
        points.tick();
        command.tick();
        gain.tick();
        graph.tick();
        window.tick();
        window.tick();
        std::this_thread::sleep_for(25ms);
    }

    bool anyWantsTicks() const
    {
        return connection.wantsTicks() || parameters.wantsTicks() || parameters.list().wantsTicks() ||
               points.wantsTicks() || command.wantsTicks() || gain.wantsTicks() || graph.wantsTicks() ||
               window.wantsTicks();
    }

    // Beats until no page wants a tick; false when that never came.
    bool beatUntilRest(int maxBeats)
    {
        for (int i = 0; i < maxBeats; ++i) {
            if (!anyWantsTicks())
                return true;
            beat();
        }
        return !anyWantsTicks();
    }

    bool enter(Tab tab)
    {
        if (!connect(connection, 25ms))
            return false;
        return window.onTabChange(tab) == tab;
    }

    // Everything sent and received so far, as the trace holds it.
    std::uintmax_t traffic() const
    {
        std::error_code ec;
        return std::filesystem::file_size(traceFile.path() / "trace.txt", ec);
    }

    TempDir traceFile;
    ConnectionPage connection{ctx, motorPort()};
    MotionPage points{ctx};
    CommandPage command{ctx};
    ParameterTab parameters{ctx};
    GainTuning gain{ctx};
    PlotPanelLogic plot{state.settings, state.sampling, samples};
    GraphWindowLogic graph{ctx, plot};
    WindowOverPages window{ctx, points, parameters};
};

class AtRest : public ::testing::TestWithParam<Tab> {};

// Once every page is at rest, a second of beats sends and receives nothing
// and wakes no page: the tool may sleep through it without a difference.
TEST_P(AtRest, QuietTabsComeToRestAndStayQuiet)
{
    Station station;
    ASSERT_TRUE(station.enter(GetParam()));
    ASSERT_TRUE(station.beatUntilRest(400)) << "the pages never came to rest";
    const auto before = station.traffic();
    for (int i = 0; i < 40; ++i) {
        station.beat();
        ASSERT_FALSE(station.anyWantsTicks()) << "beat " << i;
    }
    EXPECT_EQ(station.traffic(), before);
}

std::string tabCaseName(const ::testing::TestParamInfo<Tab>& info)
{
    static constexpr const char* kTabNames[] = {"Information", "Parameter", "Motion", "Command"};
    return kTabNames[tabIndex(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Tabs, AtRest, ::testing::Values(Tab::Information, Tab::Parameter, Tab::Command), tabCaseName);

TEST(AtRestMotionData, TheStatusPollKeepsTheMotionPageTicking)
{
    Station station;
    ASSERT_TRUE(station.enter(Tab::Motion));
    for (int i = 0; i < 80; ++i) {
        station.beat();
        ASSERT_TRUE(station.points.wantsTicks()) << "beat " << i;
    }
}

// What may give a resting page work makes it say so, and one beat settles it.
TEST(AtRestWakes, ALineTabChangeAndLostPortEachWakeAPage)
{
    Station station;
    ASSERT_TRUE(station.enter(Tab::Command));
    ASSERT_TRUE(station.beatUntilRest(400));

    // A line the operator's page has not read yet (the motor's identity).
    station.port.sendText("?85.1\r\n");
    ASSERT_TRUE(VirtualStation::tickUntil([&] { return station.anyWantsTicks(); }, 200, [] {}, 5ms));
    EXPECT_TRUE(station.command.wantsTicks());
    ASSERT_TRUE(station.beatUntilRest(40));
    EXPECT_NE(station.command.controls().receivedLog.find("ID.1="), std::string::npos)
        << station.command.controls().receivedLog;

    // A tab change: the page left behind has its leaving to do.
    station.window.onTabChange(Tab::Parameter);
    EXPECT_TRUE(station.anyWantsTicks());
    ASSERT_TRUE(station.beatUntilRest(400));

    // A lost port, seen by the receiver thread while the pages sleep.
    station.motor.hangUp();
    ASSERT_TRUE(VirtualStation::tickUntil([&] { return station.connection.wantsTicks(); }, 600, [] {}, 5ms));
    station.beat();
    EXPECT_NE(station.connection.controls().status.find("COM Port lost"), std::string::npos);
    EXPECT_TRUE(station.beatUntilRest(40));
}

} // namespace
} // namespace servotrim::testing
