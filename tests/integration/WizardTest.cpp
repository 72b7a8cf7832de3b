// SPDX-License-Identifier: Apache-2.0
#include "app/AppContext.h"
#include "link/PosixSerialDevice.h"
#include "link/ReceiverLoop.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/wizard/ControlTypePage.h"
#include "pages/wizard/InputPulseTypePage.h"
#include "pages/wizard/OriginSearchPage.h"
#include "pages/wizard/ResolutionPage.h"
#include "sim/SimServer.h"
#include "tests/support/VirtualStation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

// The connection page's timer, faster than its 25 ms to keep the test short.
constexpr auto kTick = 10ms;

// The connection page on the real port, receiver thread and virtual motor,
// running the wizard with the delivered data files. Each wizard page runs as
// the application runs it: modally, at its own tick period, until it closes;
// the operator's clicks are a script called before every tick.
class WizardStation : public VirtualStation {
public:
    WizardStation(int controlType, int inputState)
        : VirtualStation(options(controlType, inputState), SERVOTRIM_DATA_DIR)
    {
        page.setWizardPageRunner([this](WizardStep step) { return runPage(step); });
    }

    static sim::SimOptions options(int controlType, int inputState)
    {
        auto o = motorOfType(controlType);
        o.faults.inputState = inputState;
        return o;
    }

    bool connect() { return VirtualStation::connect(page, kTick); }

    bool tickUntil(const std::function<bool()>& done, int maxTicks)
    {
        return VirtualStation::tickUntil(
            done, maxTicks, [this] { page.tick(); }, kTick);
    }

    std::int32_t param(int n)
    {
        return motor.withEngine([n](sim::MotorEngine& e) { return e.param(n); });
    }

    template <class Page>
    using Script = std::function<void(Page&)>;

    Script<ControlTypePage> typePage;
    Script<ResolutionPage> resolutionPage;
    Script<InputPulseTypePage> pulsePage;
    Script<OriginSearchPage> originPage;
    std::vector<WizardStep> pagesRun;

    ConnectionPage page{ctx, motorPort()};
    ControlTypePage controlTypePage{ctx};
    ResolutionPage resolution{ctx};
    InputPulseTypePage pulse{ctx};
    OriginSearchPage origin{ctx};

private:
    bool runPage(WizardStep step)
    {
        pagesRun.push_back(step);
        switch (step) {
        case WizardStep::ControlType: runModal(controlTypePage, 50ms, typePage); return true;
        case WizardStep::Resolution: runModal(resolution, 25ms, resolutionPage); return true;
        case WizardStep::InputPulseType: runModal(pulse, 25ms, pulsePage); return true;
        case WizardStep::OriginSearch: runModal(origin, 25ms, originPage); return true;
        default: return false;
        }
    }

    template <class Page>
    static void runModal(Page& p, std::chrono::milliseconds period, const Script<Page>& script)
    {
        p.onOpened();
        for (int i = 0; i < 400 && p.isOpen(); ++i) {
            if (script)
                script(p);
            if (!p.isOpen())
                break;
            p.tick();
            std::this_thread::sleep_for(period);
        }
        if (p.isOpen())
            p.onEscape(); // the page never finished: leave it as the operator would
    }
};

TEST(Wizard, TurnsADirectMotorIntoAnIoMotorOnceItsInputsAreFree)
{
    WizardStation station(sim::kDirect, 31);
    ASSERT_TRUE(station.connect());
    ASSERT_EQ(station.page.controls().typeText, "Direct Type");
    // A parameter the default file puts back.
    station.port.sendText("K32.1=99\r\n");
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(station.param(32), 99);

    int typeTicks = 0;
    bool heldWhileWired = false;
    station.typePage = [&](ControlTypePage& p) {
        if (++typeTicks == 1) {
            EXPECT_EQ(p.controls().checkedType, ControlTypePage::kDirect);
            p.onTypeClicked(ControlTypePage::kIo);
            p.onNext();
        }
        if (typeTicks == 25) {
            // Still wired to a machine: nothing may have changed yet.
            heldWhileWired = p.changeStep() == ControlTypePage::ChangeStep::CheckingWiring &&
                             p.controls().status == ControlTypePage::kDisassemble &&
                             station.motor.withEngine([](sim::MotorEngine& e) { return e.param(91); }) == sim::kDirect;
            station.motor.withEngine([](sim::MotorEngine& e) { e.faults().inputState = 30; });
        }
    };
    station.resolutionPage = [](ResolutionPage& p) {
        // The IO defaults hold 600 pulses per revolution; choose 2000.
        if (p.resolutionIndex() == 1) {
            p.onSelected(4);
            p.onNext();
        }
    };
    station.originPage = [](OriginSearchPage& p) {
        if (p.controls().torqueText == "50") {
            p.onSourceClicked(2); // Z-Phase
            p.onAutomaticClicked(1);
            p.onDirectionSelected(1);
            p.onNext();
        }
    };

    station.page.onStartInitialSetting();
    ASSERT_TRUE(station.tickUntil([&] { return station.state.coordination.wizard.step() == WizardStep::Off; }, 3000));
    EXPECT_TRUE(heldWhileWired);
    EXPECT_EQ(station.pagesRun,
              (std::vector<WizardStep>{WizardStep::ControlType, WizardStep::Resolution, WizardStep::OriginSearch}));
    EXPECT_EQ(station.state.connection.motorType, MotorType::Io);
    EXPECT_EQ(station.page.controls().typeText, "IO Type");
    EXPECT_TRUE(station.ui.messages.empty()) << station.ui.messages.front();

    // Every write reached the motor, was saved and survived its restarts.
    station.motor.withEngine([](sim::MotorEngine& e) {
        EXPECT_EQ(e.controlType(), sim::kIo);
        EXPECT_EQ(e.stored().params[91], 1);
        EXPECT_EQ(e.stored().params[32], 60);
        EXPECT_EQ(e.stored().params[1], 4);
        EXPECT_EQ(e.stored().params[22], 8);
        EXPECT_EQ(e.stored().params[25], 1);
        EXPECT_EQ(e.stored().params[28], 50);
    });
}

TEST(Wizard, TurnsAnIoMotorIntoAPulseMotorAndSetsItsInputPulseType)
{
    WizardStation station(sim::kIo, 30);
    ASSERT_TRUE(station.connect());
    station.typePage = [](ControlTypePage& p) {
        if (p.controls().nextEnabled && p.changeStep() == ControlTypePage::ChangeStep::Idle) {
            p.onTypeClicked(ControlTypePage::kPulse);
            p.onNext();
        }
    };
    // The resolution as it is; the pulse type read from the motor, then changed.
    station.resolutionPage = [](ResolutionPage& p) { p.onCancel(); };
    int pulseTicks = 0;
    station.pulsePage = [&](InputPulseTypePage& p) {
        if (++pulseTicks == 10) {
            EXPECT_EQ(p.controls().checked, 1); // K41 of the Pulse defaults
            p.onTypeClicked(2);
            p.onNext();
        }
    };

    station.page.onStartInitialSetting();
    ASSERT_TRUE(station.tickUntil([&] { return station.state.coordination.wizard.step() == WizardStep::Off; }, 3000));
    EXPECT_EQ(station.pagesRun,
              (std::vector<WizardStep>{WizardStep::ControlType, WizardStep::Resolution, WizardStep::InputPulseType}));
    EXPECT_EQ(station.page.controls().typeText, "Pulse Type");
    station.motor.withEngine([](sim::MotorEngine& e) {
        EXPECT_EQ(e.controlType(), sim::kPulse);
        EXPECT_EQ(e.stored().params[41], 2);
        EXPECT_EQ(e.stored().params[1], 4); // the Pulse defaults' resolution, kept
    });
}

} // namespace
} // namespace servotrim::testing
