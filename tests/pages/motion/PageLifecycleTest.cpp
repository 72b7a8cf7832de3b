// SPDX-License-Identifier: Apache-2.0
#include "pages/graph/GraphWindowLogic.h"
#include "pages/graph/PlotPanelLogic.h"
#include "pages/parameters/GainTuning.h"
#include "pages/parameters/ParameterTab.h"
#include "pages/terminal/CommandPage.h"
#include "tests/pages/motion/RunsFixture.h"
#include "tests/support/WindowOverPages.h"

#include <filesystem>
#include <ostream>

namespace servotrim::testing {
namespace {

// What the operator started before the hand went away.
enum class Activity {
    HeldJog,
    SingleRun,
    PlayBetweenRows,
    PlayAllBetweenPages,
    PlayAllDuringItsRead,
    HomingFromMotion,
    HomingFromCommand,
    PageRead,
    GraphSampling,
    ParameterList,
};

// What took the hand away.
enum class Event { TabChange, Dialog, FocusLost, GainWindow, PortLost, Exit };

struct LifecycleCase {
    Activity activity;
    Event event;
    int stops;   // "].1" lines the event and the beat after it sent
    bool goesOn; // the activity is still under way after that beat
};

const char* const kActivityNames[] = {
    "HeldJog",          "SingleRun",         "PlayBetweenRows", "PlayAllBetweenPages", "PlayAllDuringItsRead",
    "HomingFromMotion", "HomingFromCommand", "PageRead",        "GraphSampling",       "ParameterList"};
const char* const kEventNames[] = {"TabChange", "Dialog", "FocusLost", "GainWindow", "PortLost", "Exit"};

std::string rowOf(const LifecycleCase& c)
{
    return std::string(kActivityNames[static_cast<int>(c.activity)]) + "_" + kEventNames[static_cast<int>(c.event)];
}

void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << rowOf(c); }

// Every page and window the program tells, in the program's order, on the
// fake motor of the run tests; each beat ticks them all as the heartbeat does.
class Lifecycle : public Runs, public ::testing::WithParamInterface<LifecycleCase> {
protected:
    void SetUp() override
    {
        // Every page's texts, as the program finds them.
        std::filesystem::copy(SERVOTRIM_DATA_DIR, dir.path(), std::filesystem::copy_options::recursive);
        Runs::SetUp();
        ui.setBeforeDialog([this] { window.onDialogShowing(); });
        beats(ParameterList::kDocumentLoadTicks);
        ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
        transcript.clear();
    }

    void beat()
    {
        window.noticePortLoss();
        drain();
        parameters.tick();
        parameters.list().tick();
        page.tick();
        command.tick();
        gain.tick();
        graph.tick();
        ui.step();
    }
    void beats(int n)
    {
        for (int i = 0; i < n; ++i)
            beat();
    }

    // Starts the activity; the tab the operator then leaves for another.
    Tab start(Activity activity)
    {
        switch (activity) {
        case Activity::HeldJog:
            answerStatus = false;
            page.onJogButton(true, true);
            beat();
            EXPECT_TRUE(page.jogRunning());
            return Tab::Command;
        case Activity::SingleRun:
            status = 0; // the point moves
            page.onRunButton(1);
            beats(2);
            return Tab::Command;
        case Activity::PlayBetweenRows:
            enableOnly({2, 5, 7});
            status = 0;
            page.onPlay();
            beats(2);
            EXPECT_NE(coordination.runRow, 0);
            return Tab::Command;
        case Activity::PlayAllBetweenPages:
        case Activity::PlayAllDuringItsRead:
            enabled = {1, 10};
            page.onPlayAllPages();
            EXPECT_GT(runUntil("^1.1\r\n", 100), 0);
            EXPECT_GT(runUntil("].1\r\n", 10), 0); // page 0 done
            if (activity == Activity::PlayAllDuringItsRead) {
                run(3);
                EXPECT_NE(page.readingPage(), 0);
            }
            return Tab::Command;
        case Activity::HomingFromMotion:
            status = 0;
            page.onHome();
            beat();
            return Tab::Command;
        case Activity::HomingFromCommand:
            status = 0;
            coordination.activePage = CommandPage::kPage;
            command.onHome();
            beat();
            return Tab::Information;
        case Activity::PageRead:
            page.onPageButton(1);
            beat();
            return Tab::Command;
        case Activity::GraphSampling:
            graph.openGraphWindow();
            beat();
            return Tab::Command;
        case Activity::ParameterList:
            coordination.activePage = Tab::Parameter;
            parameters.openParameterList();
            beat();
            return Tab::Information;
        }
        return Tab::Information;
    }

    bool underWay(Activity activity) const
    {
        switch (activity) {
        case Activity::HeldJog: return page.jogRunning();
        case Activity::SingleRun: return coordination.runRow != 0;
        case Activity::PlayBetweenRows:
        case Activity::PlayAllBetweenPages:
        case Activity::PlayAllDuringItsRead: return page.sequenceActive() || page.allRunActive();
        case Activity::HomingFromMotion:
        case Activity::HomingFromCommand: return homing.active();
        case Activity::PageRead: return page.readingPage() != 0;
        case Activity::GraphSampling: return sampling.on();
        case Activity::ParameterList: return coordination.parameterView == ParameterView::List;
        }
        return false;
    }

    void takeHandAway(Event event, Tab target)
    {
        switch (event) {
        case Event::TabChange: window.onTabChange(target); break;
        // Shown after the tick has returned: the hand goes off then.
        case Event::Dialog:
            ui.showMessage("another page's box");
            ui.step();
            break;
        case Event::FocusLost: window.onFocusLost(); break;
        // Opened as the program opens it, by either page's button.
        case Event::GainWindow:
            window.onToolWindowOpening();
            gain.openGainWindow();
            break;
        case Event::PortLost:
            device.hangUp();
            drain();
            break;
        case Event::Exit: window.onExitRequested(); break;
        }
    }

    ParameterTab parameters{ctx};
    CommandPage command{ctx};
    PlotPanelLogic plot{settings, sampling, samples};
    GraphWindowLogic graph{ctx, plot};
    GainTuning gain{ctx};
    // The program's order: the motion page's stop goes out before anything else.
    WindowOverPages window{ctx, page, parameters, graph};
};

TEST_P(Lifecycle, EachPageStopsWhatItStartedAsItsEventsSay)
{
    const auto& c = GetParam();
    const Tab target = start(c.activity);
    ASSERT_TRUE(underWay(c.activity));
    transcript.clear();

    takeHandAway(c.event, target);
    beat();
    const Lines writes = transcript.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "].1\r\n"), c.stops);
    EXPECT_EQ(underWay(c.activity), c.goesOn);
    if (c.stops > 0 && c.event != Event::PortLost) {
        EXPECT_EQ(writes.front(), "].1\r\n") << "the stop goes out before anything else";
    }
}

constexpr Event kTab = Event::TabChange;
constexpr Event kDialog = Event::Dialog;
constexpr Event kFocus = Event::FocusLost;
constexpr Event kGain = Event::GainWindow;
constexpr Event kLost = Event::PortLost;
constexpr Event kExit = Event::Exit;

INSTANTIATE_TEST_SUITE_P(
    Table, Lifecycle,
    ::testing::Values(
        // A held jog stops whenever the hand leaves the buttons; a lost port can carry no stop.
        LifecycleCase{Activity::HeldJog, kTab, 1, false}, LifecycleCase{Activity::HeldJog, kDialog, 1, false},
        LifecycleCase{Activity::HeldJog, kFocus, 1, false}, LifecycleCase{Activity::HeldJog, kGain, 1, false},
        LifecycleCase{Activity::HeldJog, kLost, 0, false}, LifecycleCase{Activity::HeldJog, kExit, 1, false},
        // A single point run ends by itself: only a tab change stops it early.
        LifecycleCase{Activity::SingleRun, kTab, 1, false}, LifecycleCase{Activity::SingleRun, kDialog, 0, true},
        LifecycleCase{Activity::SingleRun, kFocus, 0, true}, LifecycleCase{Activity::SingleRun, kGain, 0, true},
        LifecycleCase{Activity::SingleRun, kLost, 0, false}, LifecycleCase{Activity::SingleRun, kExit, 0, true},
        // PLAY stops for a tab change, a box it did not ask for and the exit.
        LifecycleCase{Activity::PlayBetweenRows, kTab, 1, false},
        LifecycleCase{Activity::PlayBetweenRows, kDialog, 1, false},
        LifecycleCase{Activity::PlayBetweenRows, kFocus, 0, true},
        LifecycleCase{Activity::PlayBetweenRows, kGain, 0, true},
        LifecycleCase{Activity::PlayBetweenRows, kLost, 0, false},
        LifecycleCase{Activity::PlayBetweenRows, kExit, 1, false},
        // Between pages nothing moves: PLAY over all pages just ends.
        LifecycleCase{Activity::PlayAllBetweenPages, kTab, 0, false},
        LifecycleCase{Activity::PlayAllBetweenPages, kDialog, 0, false},
        LifecycleCase{Activity::PlayAllBetweenPages, kFocus, 0, true},
        LifecycleCase{Activity::PlayAllBetweenPages, kGain, 0, true},
        LifecycleCase{Activity::PlayAllBetweenPages, kLost, 0, false},
        LifecycleCase{Activity::PlayAllBetweenPages, kExit, 0, false},
        LifecycleCase{Activity::PlayAllDuringItsRead, kTab, 0, false},
        LifecycleCase{Activity::PlayAllDuringItsRead, kDialog, 0, false},
        LifecycleCase{Activity::PlayAllDuringItsRead, kFocus, 0, true},
        LifecycleCase{Activity::PlayAllDuringItsRead, kGain, 0, true},
        LifecycleCase{Activity::PlayAllDuringItsRead, kLost, 0, false},
        LifecycleCase{Activity::PlayAllDuringItsRead, kExit, 0, false},
        // The origin return is the tool's, followed by whichever tab is shown;
        // only a lost port, which can no longer follow it, ends it.
        LifecycleCase{Activity::HomingFromMotion, kTab, 0, true},
        LifecycleCase{Activity::HomingFromMotion, kDialog, 0, true},
        LifecycleCase{Activity::HomingFromMotion, kFocus, 0, true},
        LifecycleCase{Activity::HomingFromMotion, kGain, 0, true},
        LifecycleCase{Activity::HomingFromMotion, kLost, 0, false},
        LifecycleCase{Activity::HomingFromMotion, kExit, 0, true},
        LifecycleCase{Activity::HomingFromCommand, kTab, 0, true},
        LifecycleCase{Activity::HomingFromCommand, kDialog, 0, true},
        LifecycleCase{Activity::HomingFromCommand, kFocus, 0, true},
        LifecycleCase{Activity::HomingFromCommand, kGain, 0, true},
        LifecycleCase{Activity::HomingFromCommand, kLost, 0, false},
        LifecycleCase{Activity::HomingFromCommand, kExit, 0, true},
        // A page read moves nothing: it waits for the tab's return.
        LifecycleCase{Activity::PageRead, kTab, 0, true}, LifecycleCase{Activity::PageRead, kDialog, 0, true},
        LifecycleCase{Activity::PageRead, kFocus, 0, true}, LifecycleCase{Activity::PageRead, kGain, 0, true},
        LifecycleCase{Activity::PageRead, kLost, 0, true}, LifecycleCase{Activity::PageRead, kExit, 0, true},
        // Sampling stops for a tab change; the exit's own line stops the stream.
        LifecycleCase{Activity::GraphSampling, kTab, 0, false},
        LifecycleCase{Activity::GraphSampling, kDialog, 0, true},
        LifecycleCase{Activity::GraphSampling, kFocus, 0, true}, LifecycleCase{Activity::GraphSampling, kGain, 0, true},
        LifecycleCase{Activity::GraphSampling, kLost, 0, true}, LifecycleCase{Activity::GraphSampling, kExit, 0, true},
        // The full parameter list closes when another tab is chosen.
        LifecycleCase{Activity::ParameterList, kTab, 0, false},
        LifecycleCase{Activity::ParameterList, kDialog, 0, true},
        LifecycleCase{Activity::ParameterList, kFocus, 0, true}, LifecycleCase{Activity::ParameterList, kGain, 0, true},
        LifecycleCase{Activity::ParameterList, kLost, 0, true}, LifecycleCase{Activity::ParameterList, kExit, 0, true}),
    [](const ::testing::TestParamInfo<LifecycleCase>& row) { return rowOf(row.param); });

} // namespace
} // namespace servotrim::testing
