// SPDX-License-Identifier: Apache-2.0
#include "app/AppContext.h"
#include "app/MainWindowLogic.h"
#include "link/PosixSerialDevice.h"
#include "link/ReceiverLoop.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/parameters/ParameterTab.h"
#include "sim/SimServer.h"
#include "tests/support/VirtualStation.h"
#include "tests/support/WindowOverPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

// The connection page, the main window's tab logic and the Parameter tab on
// the real port, receiver thread and virtual motor. Ticks come every 10 ms,
// faster than the windows' timers; the motor answers at 38400 bits per second.
class Station : public VirtualStation {
public:
    Station(int controlType, bool strictAccess) : VirtualStation(options(controlType, strictAccess), SERVOTRIM_DATA_DIR)
    {
    }

    static sim::SimOptions options(int controlType, bool strictAccess)
    {
        auto o = motorOfType(controlType);
        o.engine.strictAccess = strictAccess;
        return o;
    }

    bool connect()
    {
        if (connection.onPageOpened() != ConnectionPage::OpenResult::Ok)
            return false;
        return until([&] { return connection.detectState() == ConnectionPage::DetectState::Connected; }, 600);
    }

    // Ticks every page of the program until done() or the limit.
    bool until(const std::function<bool()>& done, int maxTicks)
    {
        for (int i = 0; i < maxTicks; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }

    bool openParameterTab()
    {
        if (mainWindow.onTabChange(Tab::Parameter) != Tab::Parameter)
            return false;
        return until([&] { return list().controls().shown && !list().rebuildPending() && list().docsLoaded(); }, 200);
    }

    // Away to the Command tab and back: the list closes, the motor is unlocked again.
    bool reenterParameterTab()
    {
        if (mainWindow.onTabChange(Tab::Command) != Tab::Command || list().controls().shown)
            return false;
        return openParameterTab();
    }

    // The operator clicks parameter n in the tree until its value shows, then
    // moves on to the value field. The value text, empty when none came.
    std::string read(int n)
    {
        list().setHighlight(list().parameterItem(n));
        tick(); // the highlight empties the field: only a new answer counts
        const bool shown =
            until([&] { return list().currentParameter() == n && !list().controls().value.empty(); }, 300);
        list().setHighlight(-1);
        return shown ? list().controls().value : std::string();
    }

    // Types the value, applies it and waits for the read-back to settle and
    // for a restart it caused to end.
    bool apply(const std::string& value)
    {
        list().onValueEdited(value);
        list().onApply();
        return list().verifyPending() && until([&] { return !list().verifyPending(); }, 300) &&
               until([&] { return !restarting(); }, 300);
    }

    void tick()
    {
        connection.tick();
        parameters.tick();
        parameters.list().tick();
        std::this_thread::sleep_for(10ms);
    }

    std::int32_t motorParam(int n)
    {
        return motor.withEngine([n](sim::MotorEngine& e) { return e.param(n); });
    }
    std::int32_t storedParam(int n)
    {
        return motor.withEngine([n](sim::MotorEngine& e) { return e.stored().params[static_cast<std::size_t>(n)]; });
    }
    bool restarting()
    {
        return motor.withEngine([](sim::MotorEngine& e) { return e.restarting(); });
    }
    bool echoOn()
    {
        return motor.withEngine([](sim::MotorEngine& e) { return e.echoOn(); });
    }

    ParameterList& list() { return parameters.list(); }

    ConnectionPage connection{ctx, motorPort()};
    ParameterTab parameters{ctx};
    WindowOverPages mainWindow{ctx, parameters};
};

TEST(ParameterChange, WrittenValuesAreInTheMotorAfterItsRestartAndRefusedOnesAreReported)
{
    // A motor that refuses writes while locked, as it is after each restart.
    Station station(sim::kDirect, true);
    ASSERT_TRUE(station.connect());
    ASSERT_FALSE(station.echoOn()); // the connection turned the echo off
    ASSERT_TRUE(station.openParameterTab());
    ASSERT_TRUE(station.ui.messages.empty()) << station.ui.messages.front();

    ASSERT_EQ(station.read(5), "300");
    ASSERT_TRUE(station.apply("450"));
    EXPECT_TRUE(station.ui.messages.empty());
    EXPECT_EQ(station.read(5), "450"); // asked until the restarted motor answers
    EXPECT_EQ(station.motorParam(5), 450);
    EXPECT_EQ(station.storedParam(5), 450);

    // K66 through its check boxes: our echo-off bit is not shown, and the
    // operator's value turns the motor's echo on.
    ASSERT_TRUE(station.reenterParameterTab());
    ASSERT_EQ(station.read(66), "1");
    station.list().onFlagToggled(3, true);
    ASSERT_EQ(station.list().controls().value, "5");
    ASSERT_TRUE(station.apply("5"));
    EXPECT_TRUE(station.ui.messages.empty());
    EXPECT_EQ(station.read(66), "5");
    EXPECT_TRUE(station.echoOn());
    EXPECT_EQ(station.state.connection.k66AtConnect, 5);
    EXPECT_FALSE(station.state.connection.k66EchoBitWasSet);
    EXPECT_TRUE(station.state.connection.k66Read);

    // Locked since the restart, the motor refuses the write but echoes it:
    // the echo must not pass for the read-back.
    ASSERT_EQ(station.read(14), "0");
    ASSERT_TRUE(station.apply("25"));
    EXPECT_EQ(station.ui.messages,
              std::vector<std::string>{"Warning :: No data change!\r\n\r\nSet Data = 25  <---> Read Data = 0 \r\n"});
    EXPECT_EQ(station.motorParam(14), 0);

    // Unlocked again by a new entry into the tab, it takes the value.
    station.ui.messages.clear();
    ASSERT_TRUE(station.reenterParameterTab());
    ASSERT_EQ(station.read(14), "0");
    ASSERT_TRUE(station.apply("25"));
    EXPECT_TRUE(station.ui.messages.empty());
    EXPECT_EQ(station.read(14), "25");
    EXPECT_EQ(station.storedParam(14), 25);

    // The exit leaves K66 as the operator set it.
    station.mainWindow.onExitRequested();
    for (int i = 0; i < 20; ++i)
        station.mainWindow.tick();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(station.storedParam(66), 5);
}

} // namespace
} // namespace servotrim::testing
