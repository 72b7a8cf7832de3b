// SPDX-License-Identifier: Apache-2.0
#include "app/MainWindowLogic.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/motion/MotionPage.h"
#include "pages/parameters/ParameterTab.h"
#include "pages/terminal/CommandPage.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualStation.h"
#include "tests/support/WindowOverPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

// The main write or run action of the motion, command and parameter pages
// against a virtual motor with one
// fault each. In every cell: the page keeps ticking and its action ends,
// nothing counts as done that did not reach the motor, the operator's edits
// survive where the motor did not take them, and no motion is left running
// unless the tool said the motor may still be moving.
enum class Action { SaveToMotor, Play, Jog, LoadFile, SaveFile, CommandLine, ParameterApply };
enum class Fault { Silent, Noise, Late, HangUpBefore, HangUpMiddle };

struct Cell {
    Action action;
    Fault fault;
};

std::string actionName(Action a)
{
    switch (a) {
    case Action::SaveToMotor: return "MotionSaveToMotor";
    case Action::Play: return "MotionPlay";
    case Action::Jog: return "MotionJog";
    case Action::LoadFile: return "MotionLoadFile";
    case Action::SaveFile: return "MotionSaveFile";
    case Action::CommandLine: return "CommandTypedLine";
    case Action::ParameterApply: return "ParameterApply";
    }
    return {};
}

std::string faultName(Fault f)
{
    switch (f) {
    case Fault::Silent: return "Silent";
    case Fault::Noise: return "Noise";
    case Fault::Late: return "Late150ms";
    case Fault::HangUpBefore: return "HangUpBefore";
    case Fault::HangUpMiddle: return "HangUpMiddle";
    }
    return {};
}

class Station : public VirtualStation {
public:
    Station() : VirtualStation(motorOfType(2), SERVOTRIM_DATA_DIR) { state.settings.language = 0; }

    bool enter(Tab tab) { return connect(connection, 25ms) && window.onTabChange(tab) == tab; }

    // The pages tick as their timers would; the connection page notices a lost port.
    void tick()
    {
        connection.tick();
        if (state.coordination.activePage == MotionPage::kPage)
            points.tick();
        if (state.coordination.activePage == CommandPage::kPage)
            command.tick();
        if (state.coordination.activePage == Tab::Parameter)
            parameters.tick();
        parameters.list().tick(); // its timer runs whatever the tab
        ui.step();                // the event loop shows what a tick asked for
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            tick();
            std::this_thread::sleep_for(25ms);
        }
    }

    bool tickUntil(const std::function<bool()>& done, int maxTicks)
    {
        return VirtualStation::tickUntil(
            done, maxTicks, [this] { tick(); }, 25ms);
    }

    void inject(Fault f)
    {
        motor.withEngine([f](sim::MotorEngine& e) {
            auto& faults = e.faults();
            faults.silent = f == Fault::Silent;
            faults.noiseBytes = f == Fault::Noise ? 24 : 0;
            faults.delayMs = f == Fault::Late ? 150 : 0;
        });
    }

    void hangUp()
    {
        motor.hangUp();
        tickUntil([this] { return !port.isOpen(); }, 200);
    }

    bool motorMoving()
    {
        return motor.withEngine([](sim::MotorEngine& e) { return e.motion().busy(); });
    }

    sim::PointData stored(int n)
    {
        return motor.withEngine([n](sim::MotorEngine& e) { return e.stored().points[static_cast<std::size_t>(n)]; });
    }

    std::string messages() const
    {
        std::string all;
        for (const auto& m : ui.messages)
            all += "[" + m + "]";
        return all;
    }

    bool said(std::string_view text) const
    {
        for (const auto& m : ui.messages) {
            if (m.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    ConnectionPage connection{ctx, motorPort()};
    MotionPage points{ctx};
    CommandPage command{ctx};
    ParameterTab parameters{ctx};
    WindowOverPages window{ctx, points, parameters};
};

class FaultMatrix : public ::testing::TestWithParam<Cell> {
protected:
    TempDir dir;
};

TEST_P(FaultMatrix, StaysResponsiveAndClaimsNothingThatDidNotHappen)
{
    const auto [action, fault] = GetParam();
    Station s;
    const Tab tab = action == Action::CommandLine      ? CommandPage::kPage
                    : action == Action::ParameterApply ? Tab::Parameter
                                                       : MotionPage::kPage;
    ASSERT_TRUE(s.enter(tab));
    auto& list = s.parameters.list();
    if (tab == Tab::Parameter) {
        ASSERT_TRUE(
            s.tickUntil([&] { return list.controls().shown && !list.rebuildPending() && list.docsLoaded(); }, 200));
        list.setHighlight(list.parameterItem(5));
        s.tick();
        ASSERT_TRUE(s.tickUntil([&] { return list.currentParameter() == 5 && !list.controls().value.empty(); }, 200));
        list.setHighlight(-1);
        s.ticks(10); // answers to the repeated query still on their way
        ASSERT_EQ(list.controls().value, "300");
    }
    if (tab == MotionPage::kPage) {
        s.points.tick();
        ASSERT_TRUE(s.tickUntil([&] { return s.points.readingPage() == 0; }, 400));
        ASSERT_TRUE(s.ui.messages.empty()) << s.ui.messages.front();
    }
    s.inject(fault);
    if (fault == Fault::HangUpBefore)
        s.hangUp();
    // The hang-up in the middle comes from the motor's side while the page works.
    std::thread middle;
    if (fault == Fault::HangUpMiddle)
        middle = std::thread([&s] {
            std::this_thread::sleep_for(120ms);
            s.motor.hangUp();
        });
    const bool lost = fault == Fault::HangUpBefore || fault == Fault::HangUpMiddle;

    switch (action) {
    case Action::SaveToMotor: {
        s.points.onValueEdited(3, MotionPage::Position, "4321");
        s.points.onValueEdited(3, MotionPage::Speed, "77");
        s.points.onSaveToMotor(); // about 0.6 s of writes and waits
        if (middle.joinable())
            middle.join();
        s.ticks(10);
        if (s.points.hasChanges() == 0) {
            // Counted as saved: the motor must hold it (a silent motor ignores
            // what it is sent; the line carried it all the same).
            if (fault != Fault::Silent) {
                EXPECT_EQ(s.stored(3).position, 4321);
            }
        } else {
            EXPECT_TRUE(s.said("COM Port lost")) << s.messages();
            EXPECT_EQ(s.points.row(3).values[0], "4321");
        }
        if (fault == Fault::HangUpBefore) {
            EXPECT_NE(s.points.hasChanges(), 0);
        }
        break;
    }
    case Action::Play: {
        s.points.onValueEdited(1, MotionPage::Position, "20000");
        s.points.onValueEdited(1, MotionPage::Speed, "3000");
        s.points.onModeChanged(1, 0);
        s.points.onRunButton(1);
        if (middle.joinable())
            middle.join();
        // A run ends by its standstill; the operator's STOP ends one that does not.
        s.tickUntil([&] { return s.state.coordination.runRow == 0; }, 200);
        if (s.state.coordination.runRow != 0)
            s.points.stopRun();
        EXPECT_EQ(s.state.coordination.runRow, 0);
        if (!lost) {
            EXPECT_TRUE(s.tickUntil([&] { return !s.motorMoving(); }, 80));
        }
        break;
    }
    case Action::Jog: {
        s.points.onValueEdited(0, MotionPage::Speed, "500");
        s.points.onJogButton(true, true);
        s.ticks(12);
        if (middle.joinable())
            middle.join();
        s.points.onJogButton(true, false);
        s.ticks(5);
        EXPECT_FALSE(s.points.jogRunning());
        if (s.motorMoving()) {
            EXPECT_TRUE(s.said("may still be moving")) << "a jog left running without a word" << s.messages();
        }
        break;
    }
    case Action::LoadFile: {
        s.points.onValueEdited(2, MotionPage::Speed, "55");
        const auto file = dir.write("points.txt", "PN5.1=0,5555,50\r\nZL5.1=100,100,100,30\r\n");
        s.ui.openAnswers.push_back(file.string());
        if (fault == Fault::HangUpMiddle) {
            middle.join(); // the line is gone before the file goes out
            s.tickUntil([&] { return !s.port.isOpen(); }, 200);
        }
        s.points.onOpenFromFile();
        s.ui.answerNext();
        s.ticks(5);
        if (lost) {
            EXPECT_TRUE(s.said("COM Port lost: nothing was sent")) << s.messages();
            EXPECT_EQ(s.points.row(2).values[1], "55");
            EXPECT_TRUE(s.points.marked(2, MotionPage::Speed));
        }
        // Whatever happened, the page's read ends.
        EXPECT_TRUE(s.tickUntil([&] { return s.points.readingPage() == 0; }, 200));
        break;
    }
    case Action::SaveFile: {
        const std::string path = (dir.path() / "dump.txt").string();
        s.ui.saveAnswers.push_back(path);
        s.points.onSaveToFile();
        s.ui.answerNext();
        if (middle.joinable())
            middle.join();
        EXPECT_TRUE(s.tickUntil([&] { return !s.points.dumpActive(); }, 300));
        if (std::ifstream(path)) {
            // Written: then it is the whole listing.
            std::ifstream in(path);
            int lines = 0;
            for (std::string line; std::getline(in, line);)
                ++lines;
            EXPECT_EQ(lines, 64);
            EXPECT_EQ(s.points.controls().message, "Run Stop");
        } else {
            EXPECT_NE(s.points.controls().message, "Run Stop");
        }
        if (lost) {
            EXPECT_EQ(s.points.controls().message, "COM Port lost: the point file was not written");
        }
        break;
    }
    case Action::ParameterApply: {
        if (middle.joinable()) {
            middle.join();
            s.tickUntil([&] { return !s.port.isOpen(); }, 200);
        }
        list.onValueEdited("450");
        list.onApply();
        // Settled within its 40 ticks, by the read-back or with a warning.
        EXPECT_TRUE(s.tickUntil([&] { return !list.verifyPending(); }, 60));
        s.ticks(5);
        const std::int32_t held = s.motor.withEngine([](sim::MotorEngine& e) { return e.param(5); });
        if (lost) {
            EXPECT_TRUE(s.said("COM Port lost: nothing was sent")) << s.messages();
            EXPECT_EQ(list.controls().value, "450");
        } else if (s.ui.messages.empty()) {
            EXPECT_EQ(held, 450); // no warning: the motor holds it
        } else {
            EXPECT_TRUE(s.said("Warning :: No data change!")) << s.messages();
        }
        break;
    }
    case Action::CommandLine: {
        if (middle.joinable()) {
            middle.join();
            s.tickUntil([&] { return !s.port.isOpen(); }, 200);
        }
        s.command.onCommandLineEdited("K20");
        s.command.onCommandLineEnter();
        s.ticks(5);
        const auto& log = s.command.controls().sentLog;
        if (lost) {
            EXPECT_NE(log.find("[not sent: port closed]"), std::string::npos);
            EXPECT_EQ(s.command.controls().commandLineText, "K20");
        } else {
            EXPECT_EQ(log, "K20\r\n");
        }
        break;
    }
    }
    if (middle.joinable())
        middle.join();
    // Still responsive: the pages tick on without throwing or hanging.
    s.ticks(3);
}

std::vector<Cell> allCells()
{
    std::vector<Cell> cells;
    for (const Action a : {Action::SaveToMotor, Action::Play, Action::Jog, Action::LoadFile, Action::SaveFile,
                           Action::CommandLine, Action::ParameterApply}) {
        for (const Fault f : {Fault::Silent, Fault::Noise, Fault::Late, Fault::HangUpBefore, Fault::HangUpMiddle})
            cells.push_back({a, f});
    }
    return cells;
}

INSTANTIATE_TEST_SUITE_P(Pages, FaultMatrix, ::testing::ValuesIn(allCells()),
                         [](const ::testing::TestParamInfo<Cell>& tc) {
                             return actionName(tc.param.action) + "_" + faultName(tc.param.fault);
                         });

} // namespace
} // namespace servotrim::testing
