// SPDX-License-Identifier: Apache-2.0
#include "pages/graph/GraphWindowLogic.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

#include <filesystem>

namespace servotrim::testing {
namespace {

using Events = std::vector<std::string>;

// Ends every opening tested here: the first one sends it after the full start, a later one sends
// it alone.
const std::string kOpen = "W.1=6049,K90.1=1\r\n";
// The stop and the line after it go out as one write, so the tests compare them as a single event.
const std::string kStopAndSave = "W.1=6049,K90.1=0\r\n$.1\r\n";

// What a start with flush sends for the given kinds and K89.
Events startWithFlush(int k85, int k86, int k87, int k88, int k89)
{
    // The order matters: the flush comes first, then the four kinds and K89, and only after the
    // wait does K90.1=1 start the stream. With kinds 2, 4, 6, 8 the third event is
    // K86.1=4,K87.1=6.
    return {"flush",
            "W.1=6049,K85.1=" + std::to_string(k85) + "\r\n",
            "K86.1=" + std::to_string(k86) + ",K87.1=" + std::to_string(k87) + "\r\n",
            "K88.1=" + std::to_string(k88) + ",K89.1=" + std::to_string(k89) + "\r\n",
            "wait 50",
            "K90.1=1\r\n"};
}

// The graph window on an open port, its captions on disk, not yet opened.
class Graph : public PageFixture {
protected:
    void SetUp() override
    {
        settings.language = 0;
        // The captions have to be on disk before a test opens the window, one per line in the
        // order the window shows them.
        dir.write("set/GraphToolDoc.txt", "Plot\nData\nScale\nTime\nScale:\nMotor\nStatus:\nError:\n");
        openPort();
        graph.setOpenHook([this] { ++opened; });
        graph.setMotionStop([this] { ++motionStops; });
        // Drops whatever opening the port has recorded, so that a test sees only what the graph
        // does.
        transcript.clear();
    }

    // Everything (writes, waits, flushes) that act did.
    template <typename Act>
    Events eventsOf(Act act)
    {
        // Only entries after this mark are returned, so a test need not clear the transcript
        // first.
        const auto mark = transcript.size();
        act();
        return transcript.since(mark);
    }

    Events tickEvents()
    {
        return eventsOf([&] { graph.tick(); });
    }

    // Opened and running, the transcript empty.
    void openRunning()
    {
        graph.openGraphWindow();
        // One tick is taken here so that first-tick work, such as the first status display, is
        // over before a test compares events or revisions.
        graph.tick();
        transcript.clear();
    }

    // Hands out a reference, so a field bound from it shows what the logic writes there later.
    const GraphWindowLogic::Controls& c() const { return graph.controls(); }

    // Has to stay above graph, which is built with it: members are constructed in the order of
    // declaration and destroyed in reverse.
    PlotPanelLogic tool{settings, sampling, samples};
    GraphWindowLogic graph{ctx, tool};
    int opened = 0;
    int motionStops = 0;
};

// ---------------------------------------------------------------------------
// Opening and closing

TEST_F(Graph, FirstOpeningSetsUpStartsThenOpens)
{
    // Kinds from the settings file give way to the four defaults.
    settings.graphChannel0Quantity = 5;
    settings.graphChannel3Quantity = 12;
    // Channels 0 and 3 were set to 5 and 12, yet the start has to carry 2 and 8 for them.
    Events expected = startWithFlush(2, 4, 6, 8, 25);
    expected.push_back(kOpen);
    EXPECT_EQ(eventsOf([&] { graph.openGraphWindow(); }), expected);

    EXPECT_TRUE(sampling.on());
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(c().shown);
    EXPECT_TRUE(c().plotOn);
    EXPECT_EQ(c().captions,
              (std::vector<std::string>{"Plot", "Data", "Scale", "Time", "Scale:", "Motor", "Status:", "Error:"}));
    EXPECT_TRUE(ui.messages.empty());
    // The index shown counts from 0 and the kind sent counts from 1: channel 3 sends kind 8 and
    // shows index 2 * 3 + 1 = 7.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(c().channels[static_cast<std::size_t>(ch)].kindIndex, 2 * ch + 1);
    EXPECT_EQ(c().timeScale.text, "400");
    EXPECT_EQ(c().channels[0].scale.text, "2000");
    EXPECT_EQ(c().channels[1].scale.text, "20");
    // The labels run from the largest value at index 0 to its negative at index 10, with blanks
    // filling the shorter ones to the width of -25.
    EXPECT_EQ(c().valueLabels[0], " 25");
    EXPECT_EQ(c().valueLabels[10], "-25");

    // The first tick after the start must not switch the plot off again.
    graph.tick();
    EXPECT_TRUE(c().plotOn);
}

// The second opening sends neither the kinds nor a flush. The K90.1=1 inside the opening write is
// all that turns sampling on again.
TEST_F(Graph, CloseStopsInOneWriteAndTheNextOpeningOnlyOpensOnAnEmptyPlot)
{
    openRunning();
    // Without a sample in the plot, finding it empty after the close would prove nothing.
    ASSERT_TRUE(parseSampleLine(samples, "01,1,2,3,4\r"));
    EXPECT_EQ(eventsOf([&] { graph.onClose(); }), Events{kStopAndSave});
    EXPECT_FALSE(sampling.on());
    EXPECT_FALSE(c().shown);
    EXPECT_TRUE(tool.picture().curves.empty());

    // Samples that arrive while it is hidden are not shown either.
    ASSERT_TRUE(parseSampleLine(samples, "01,1,2,3,4\r"));
    EXPECT_EQ(eventsOf([&] { graph.openGraphWindow(); }), Events{kOpen});
    EXPECT_TRUE(c().shown);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(tool.picture().curves.empty());
    EXPECT_TRUE(sampling.on());
}

// The step lies at exactly 1200: that width gives x 340, one less gives x 20, and y is 30 for
// both.
TEST_F(Graph, OpeningPlacesTheWindowByScreenWidth)
{
    EXPECT_EQ(GraphWindowLogic::windowPosition(1200), (GraphWindowLogic::Position{340, 30}));
    EXPECT_EQ(GraphWindowLogic::windowPosition(1199), (GraphWindowLogic::Position{20, 30}));
}

struct PlaceCase {
    const char* name;
    int screenWidth;
    // Given as left, top, width and height, where left and top are not zero on a second screen.
    GraphWindowLogic::Area usable;
    int width;
    int height;
    GraphWindowLogic::Position place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class GraphPlace : public ::testing::TestWithParam<PlaceCase> {};

// The position by screen width comes first and is then moved as far as needed. On a usable area of
// 1280 by 720, a window of 1000 by 700 at 340, 30 would end at 1340, 730, so it moves to 280, 20.
TEST_P(GraphPlace, KeepsTheWholeWindowOnTheScreen)
{
    const auto& p = GetParam();
    EXPECT_EQ(GraphWindowLogic::windowPositionOn(p.screenWidth, p.usable, p.width, p.height), p.place);
}

// A window larger than the area goes to its top left corner, 0, 0. On the second screen, x 340
// lies left of the area and is raised to its left edge, 1920.
INSTANTIATE_TEST_SUITE_P(
    Screens, GraphPlace,
    ::testing::Values(PlaceCase{"WideScreenKeepsTheRule", 1920, {0, 0, 1920, 1080}, 1000, 700, {340, 30}},
                      PlaceCase{"ScreenOf1200MovesLeft", 1200, {0, 0, 1200, 900}, 1000, 700, {200, 30}},
                      PlaceCase{"NarrowScreenKeepsTheRule", 1100, {0, 0, 1100, 900}, 1000, 700, {20, 30}},
                      PlaceCase{"LowScreenMovesUp", 1280, {0, 0, 1280, 720}, 1000, 700, {280, 20}},
                      PlaceCase{"TooSmallStaysAtTheTopLeft", 800, {0, 0, 800, 600}, 1000, 700, {0, 0}},
                      PlaceCase{"SecondScreenAtAnOffset", 1280, {1920, 0, 1280, 1024}, 1000, 700, {1920, 30}}),
    rowName);

TEST_F(Graph, MissingCaptionFileKeepsTheBuiltInLabels)
{
    // SetUp wrote this file, so it has to go before the opening that reads it.
    std::filesystem::remove(dir.path() / "set/GraphToolDoc.txt");
    graph.openGraphWindow();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"GraphToolFile Open Error"});
    EXPECT_EQ(c().captions[GraphWindowLogic::TimeHeading], "Time (X-Axis g)");
    EXPECT_EQ(transcript.writes().back(), kOpen); // the stream starts all the same
}

TEST_F(Graph, ScaleBelowOneFromTheSettingsIsRaisedWhenTheWindowIsMade)
{
    settings.graphVoltageScale = 0;
    graph.openGraphWindow();
    // The raised value goes back into the settings as well, not just into the field on display.
    EXPECT_EQ(settings.graphVoltageScale, 1);
    EXPECT_EQ(c().channels[3].scale.text, "1");
}

// ---------------------------------------------------------------------------
// Channel changes and the restart

TEST_F(Graph, LoadFactorOnCh2WhileSamplingStopsThenRestartsWithIt)
{
    openRunning();
    // Index 6 is stored as kind 7 at once, but nothing is sent yet: the restart is left to the
    // ticks.
    graph.onKindChosen(2, 6);
    EXPECT_EQ(settings.graphChannel2Quantity, 7);
    EXPECT_EQ(c().channels[2].kindIndex, 6);
    EXPECT_TRUE(transcript.events().empty());

    // The restart takes four ticks: the first only waits, the second stops, the third waits and
    // the fourth starts with the new kind 7 for channel 2.
    EXPECT_EQ(tickEvents(), Events{});
    EXPECT_EQ(tickEvents(), Events{kStopAndSave}); // 50 ms later
    EXPECT_FALSE(c().plotOn);
    EXPECT_FALSE(sampling.on());
    EXPECT_EQ(tickEvents(), Events{});
    EXPECT_EQ(tickEvents(), startWithFlush(2, 4, 7, 8, 25)); // 50 ms after that
    EXPECT_TRUE(c().plotOn);
    EXPECT_TRUE(sampling.on());
    // Back at Idle, so further ticks do not restart the stream again.
    EXPECT_EQ(graph.restartState(), GraphWindowLogic::RestartState::Idle);
}

struct ButtonCase {
    std::string name;
    int channel;
    // The colour the button returns to once its channel is visible again; while hidden it is grey
    // for each channel.
    Rgb shown;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

// Graph already brings in GoogleTest's Test class, so only the parameter interface is added.
// TestWithParam would bring in Test a second time.
class GraphButtons : public Graph, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(GraphButtons, HidingWhileStoppedChangesOnlyTheDrawing)
{
    const auto& p = GetParam();
    openRunning();
    // With the stream off, hiding has nothing to restart. While it runs, the same press stops and
    // starts it, as the test HidingWhileSamplingRestartsTheStream shows.
    graph.onPlotSwitch();
    ASSERT_FALSE(sampling.on());
    transcript.clear();

    graph.onChannelButton(p.channel);
    EXPECT_TRUE(graph.channelHidden(p.channel));
    EXPECT_TRUE(tool.channelHidden(p.channel));
    EXPECT_EQ(c().channels[static_cast<std::size_t>(p.channel)].buttonColour, (Rgb{110, 110, 110}));
    // A restart needs four ticks, so after six a restart begun by this press would have left its
    // writes in the transcript.
    ticks(graph, 6);
    graph.onChannelButton(p.channel);
    ticks(graph, 6);
    EXPECT_FALSE(graph.channelHidden(p.channel));
    EXPECT_EQ(c().channels[static_cast<std::size_t>(p.channel)].buttonColour, p.shown);
    EXPECT_TRUE(transcript.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, GraphButtons,
                         ::testing::Values(ButtonCase{"Ch0BackToRed", 0, {255, 0, 0}},
                                           ButtonCase{"Ch1BackToBlue", 1, {0, 0, 255}},
                                           ButtonCase{"Ch2BackToOrange", 2, {255, 128, 0}},
                                           ButtonCase{"Ch3BackToALighterGreen", 3, {0, 225, 0}}),
                         rowName);

TEST_F(Graph, HidingWhileSamplingRestartsTheStream)
{
    openRunning();
    graph.onChannelButton(1);
    // Just enough for a whole restart: the stop falls on the second tick and the start on the
    // fourth.
    ticks(graph, 4);
    EXPECT_EQ(transcript.writes().front(), kStopAndSave);
    EXPECT_EQ(transcript.writes().back(), "K90.1=1\r\n");
}

TEST_F(Graph, StopRequestNeverStartsTheStream)
{
    openRunning();
    graph.onKindChosen(0, 0);
    // Uses up the waiting tick of the restart, so its stop is due on the very next one, together
    // with the request below.
    graph.tick();
    // The main window asks for a stop while the stream still runs; the
    // restart stops it first in the same tick.
    sampling.askToStop();
    ASSERT_TRUE(sampling.stopAsked());
    EXPECT_EQ(tickEvents(), Events{kStopAndSave});
    // One stop serves both the restart and the request, which is then cleared and not answered
    // with a second write.
    EXPECT_FALSE(sampling.stopAsked());
    // Long enough for the start that the restart still had pending. The request has to cancel it,
    // so no further write may come.
    ticks(graph, 6);
    EXPECT_EQ(transcript.writes(), Events{kStopAndSave});
    EXPECT_FALSE(sampling.on());
    EXPECT_EQ(graph.restartState(), GraphWindowLogic::RestartState::Idle);
}

TEST_F(Graph, StopRequestWhileSamplingSwitchesThePlotOff)
{
    openRunning();
    sampling.askToStop();
    // A requested stop takes effect on the next tick, without the waiting tick that a restart has.
    EXPECT_EQ(tickEvents(), Events{kStopAndSave});
    EXPECT_FALSE(c().plotOn);
    // A new opening shows the switch on again.
    graph.openGraphWindow();
    // The tick shows that the old request is used up and does not switch the newly opened plot
    // off.
    graph.tick();
    EXPECT_TRUE(c().plotOn);
}

TEST_F(Graph, CloseDropsARestartThatWouldStartBehindTheHiddenWindow)
{
    openRunning();
    graph.onKindChosen(3, 8);
    ticks(graph, 2); // stopped, start pending
    transcript.clear();
    graph.onClose();
    ticks(graph, 6);
    // The restart's own stop was cleared from the transcript, so this one comes from onClose,
    // which sends it even though sampling is already off. The pending start must not follow it.
    EXPECT_EQ(transcript.writes(), Events{kStopAndSave});
    EXPECT_FALSE(sampling.on());
}

// ---------------------------------------------------------------------------
// The Plot switch and STOP

TEST_F(Graph, PlotSwitchStopsAndStartsWithTheFastestSamplingAtLeastFive)
{
    openRunning();
    EXPECT_EQ(eventsOf([&] { graph.onPlotSwitch(); }), Events{kStopAndSave});
    EXPECT_FALSE(c().plotOn);

    // Below the lowest value allowed: 3 is raised to 5, both in the K89 that is sent and in the
    // settings. The 40 further down passes unchanged.
    settings.graphSamplingSetting = 3;
    EXPECT_EQ(eventsOf([&] { graph.onPlotSwitch(); }), startWithFlush(2, 4, 6, 8, 5));
    EXPECT_EQ(settings.graphSamplingSetting, 5);
    EXPECT_TRUE(c().plotOn);
    EXPECT_TRUE(sampling.on());

    graph.onPlotSwitch();
    settings.graphSamplingSetting = 40;
    EXPECT_EQ(eventsOf([&] { graph.onPlotSwitch(); }), startWithFlush(2, 4, 6, 8, 40));
}

// The stop command is sent with either page active, and the hook set in SetUp runs just for the
// Motion page. The sample stream goes on, as no K90.1=0 is sent.
TEST_F(Graph, StopAlsoStopsTheMotionPageOnlyWhenItIsActive)
{
    openRunning();
    coordination.activePage = Tab::Command;
    EXPECT_EQ(eventsOf([&] { graph.onStop(); }), Events{"].1\r\n"});
    EXPECT_EQ(motionStops, 0);
    coordination.activePage = Tab::Motion;
    EXPECT_EQ(eventsOf([&] { graph.onStop(); }), Events{"].1\r\n"});
    EXPECT_EQ(motionStops, 1);
}

// ---------------------------------------------------------------------------
// Scale fields

struct FieldCase {
    std::string name;
    int channel; // -1 the time scale field
    std::string typed;
    std::int32_t value; // afterwards
    std::string shown;  // what the logic writes into the field; empty: leaves it as typed
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class GraphFields : public Graph, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(GraphFields, TypedValueIsHeldInRange)
{
    const auto& p = GetParam();
    openRunning();
    // Start values that differ from the limits 1 and 200, so a value that was kept can be told
    // from one that was held in range.
    settings.graphTimeScale = 50;
    settings.graphSpeedScale = 20;
    auto& field = p.channel < 0 ? c().timeScale : c().channels[static_cast<std::size_t>(p.channel)].scale;
    // The revision moves when the logic itself writes the field. If it stays the same, the user's
    // text is left alone while he is typing.
    const auto revision = field.revision;
    if (p.channel < 0) {
        graph.onTimeScaleEdited(p.typed);
    } else {
        graph.onScaleEdited(p.channel, p.typed);
    }
    EXPECT_EQ(p.channel < 0 ? settings.graphTimeScale : settings.graphSpeedScale, p.value);
    if (p.shown.empty()) {
        EXPECT_EQ(field.revision, revision);
    } else {
        EXPECT_NE(field.revision, revision);
        EXPECT_EQ(field.text, p.shown);
    }
    // Scales affect just the drawing, so an edit sends nothing and restarts nothing.
    EXPECT_TRUE(transcript.events().empty());
}

// The time scale is held from 1 to 200, a channel scale has only the lower limit 1. A number
// beyond 32 bits counts as too large and becomes 200, while text that is no number, such as 1x or
// a lone sign, leaves both the setting and the field as they are.
INSTANTIATE_TEST_SUITE_P(Table, GraphFields,
                         ::testing::Values(FieldCase{"Time250Becomes200", -1, "250", 200, "200"},
                                           FieldCase{"Time0Becomes1", -1, "0", 1, "1"},
                                           FieldCase{"Time150Taken", -1, "150", 150, ""},
                                           FieldCase{"TimeBeyond32BitsBecomes200", -1, "99999999999", 200, "200"},
                                           FieldCase{"TimeEmptyChangesNothing", -1, "", 50, ""},
                                           FieldCase{"TimeNotANumberKeepsTheValue", -1, "1x", 50, ""},
                                           FieldCase{"TimeSignAloneKeepsTheValue", -1, "-", 50, ""},
                                           FieldCase{"Scale0Becomes1", 1, "0", 1, "1"},
                                           FieldCase{"ScaleMinus5Becomes1", 1, "-5", 1, "1"},
                                           FieldCase{"ScaleHasNoUpperLimit", 1, "5000000", 5000000, ""},
                                           FieldCase{"ScaleWithBlanksTaken", 1, " 35 ", 35, ""},
                                           FieldCase{"ScaleEmptyChangesNothing", 1, "", 20, ""},
                                           FieldCase{"ScaleNotANumberKeepsTheValue", 1, "abc", 20, ""}),
                         rowName);

TEST_F(Graph, ScaleChangeRenewsTheValueLabelsAtTheNextTick)
{
    openRunning();
    const auto revision = c().valueLabelsRevision;
    graph.onScaleEdited(0, "100");
    EXPECT_EQ(settings.graphPositionScale, 100);
    // The setting changes at once, but the labels wait for the tick, and a tick with no new change
    // does not renew them again.
    EXPECT_EQ(c().valueLabelsRevision, revision);
    graph.tick();
    EXPECT_EQ(c().valueLabelsRevision, revision + 1);
    EXPECT_EQ(c().valueLabels[5], "  0");
    graph.tick();
    EXPECT_EQ(c().valueLabelsRevision, revision + 1);

    // The time labels have a revision of their own, which is checked in the same way.
    const auto timeRevision = c().timeLabelsRevision;
    graph.onTimeScaleEdited("20");
    graph.tick();
    EXPECT_EQ(c().timeLabelsRevision, timeRevision + 1);
}

// ---------------------------------------------------------------------------
// Status display

struct StatusCase {
    std::string name;
    std::int32_t status;
    std::string shown;
    std::string error;
    Rgb colour;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class GraphStatus : public Graph, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(GraphStatus, ShowsTheWordAndItsFirstMatchingState)
{
    const auto& p = GetParam();
    // Set directly in the connection state; the display picks it up on the next tick.
    connection.motorStatusWord = p.status;
    graph.tick();
    EXPECT_EQ(c().statusText, p.shown);
    EXPECT_EQ(c().errorText, p.error);
    EXPECT_EQ(c().errorColour, p.colour);
}

// Differs slightly from the 255, 0, 0 of the channel 0 button, so the two are not interchangeable
// in the comparisons.
constexpr Rgb kRed2{255, 2, 2};
constexpr Rgb kCyan{0, 200, 200};

// Rows with several bits set fix the order of the checks. 0x00A0 holds 0x0080 and 0x0020, and the
// temperature error wins over pressing; 0x0018 shows Motor Free although 0x0008 alone is
// standstill. The word has at least four hex digits and is not cut when longer: 0x12345 has bit
// 0x0001 set and so shows the overflow error.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphStatus,
    ::testing::Values(StatusCase{"OverflowWinsOverOvercurrent", 0x0041, "0x0041", "overflow error", kRed2},
                      StatusCase{"Overvoltage", 0x0002, "0x0002", "Overvoltage error", kRed2},
                      StatusCase{"LowVoltageBeforeSafeTorque", 0x0600, "0x0600", "Low voltage error", kRed2},
                      StatusCase{"SafeTorqueOff", 0x0400, "0x0400", "Safty Torque off", kRed2},
                      StatusCase{"ErrorBeforePressing", 0x00A0, "0x00A0", "Temperature error", kRed2},
                      StatusCase{"PressingBeforeFree", 0x0030, "0x0030", "Pressing operation", kCyan},
                      StatusCase{"Free", 0x0018, "0x0018", "Motor Free", kCyan},
                      StatusCase{"StandstillBlack", 0x0008, "0x0008", "   ", Rgb{0, 0, 0}},
                      StatusCase{"NothingBlue", 0x0100, "0x0100", "   ", Rgb{0, 0, 255}},
                      StatusCase{"WideWord", 0x12345, "0x12345", "overflow error", kRed2}),
    rowName);

TEST_F(Graph, StatusIsShownOnTheFirstTickAndThenOnlyWhenItChanges)
{
    connection.motorStatusWord = -1; // whatever it holds, the first tick shows it
    graph.tick();
    // The signed word is shown by its 32 bits, so -1 reads as eight F digits.
    EXPECT_EQ(c().statusText, "0xFFFFFFFF");
    connection.motorStatusWord = 0x8;
    graph.tick();
    EXPECT_EQ(c().statusText, "0x0008");
}

// ---------------------------------------------------------------------------
// Pause, CSV and PNG

TEST_F(Graph, PauseFreezesThePlotUntilPressedAgainOrClosed)
{
    openRunning();
    ASSERT_TRUE(parseSampleLine(samples, "01,1,2,3,4\r"));
    graph.onPause();
    EXPECT_TRUE(c().paused);
    EXPECT_TRUE(tool.paused());
    ASSERT_TRUE(parseSampleLine(samples, "01,5,6,7,8\r"));
    // The newer sample has arrived, but the paused plot still gives the 1 of the older one. Once
    // the pause is lifted, the same call gives 5.
    EXPECT_EQ(tool.heldAt(0, 0), 1);
    EXPECT_TRUE(transcript.events().empty()); // the stream goes on
    graph.onPause();
    EXPECT_FALSE(tool.paused());
    EXPECT_EQ(tool.heldAt(0, 0), 5);

    graph.onPause();
    // Closing has to lift the pause as well, or the next opening would show a frozen plot.
    graph.onClose();
    EXPECT_FALSE(c().paused);
    EXPECT_FALSE(tool.paused());
}

// With the stream off the panel's rhythm sleeps: each change of what the
// picture shows asks for a repaint itself, paused or not.
struct PictureChange {
    std::string name;
    bool paused;
    std::function<void(GraphWindowLogic&)> change;
};

void PrintTo(const PictureChange& c, std::ostream* os) { *os << c.name; }

class PlotOffRepaint : public Graph, public ::testing::WithParamInterface<PictureChange> {};

TEST_P(PlotOffRepaint, EveryChangeOfThePictureAsksForARepaint)
{
    openRunning();
    ASSERT_TRUE(parseSampleLine(samples, "01,1000,2,3,4\r"));
    if (GetParam().paused)
        graph.onPause();
    graph.onPlotSwitch(); // off
    // Lets the panel come to rest. Only when it no longer wants ticks does a higher repaint
    // revision have to come from the change itself.
    ticks(graph, 5);
    ASSERT_FALSE(sampling.on());
    ASSERT_FALSE(tool.wantsTicks());
    const auto before = tool.repaintRevision();
    GetParam().change(graph);
    // Only a rise is asked for, since one change may raise the revision more than once.
    EXPECT_GT(tool.repaintRevision(), before);
}

// The changes to visibility and scales are tried both running and paused. Unpause needs the paused
// start, because onPause toggles and would otherwise set the pause.
INSTANTIATE_TEST_SUITE_P(
    Changes, PlotOffRepaint,
    ::testing::Values(PictureChange{"HideChannel", false, [](GraphWindowLogic& g) { g.onChannelButton(1); }},
                      PictureChange{"HideChannelPaused", true, [](GraphWindowLogic& g) { g.onChannelButton(1); }},
                      PictureChange{"ScalePaused", true, [](GraphWindowLogic& g) { g.onScaleEdited(0, "50"); }},
                      PictureChange{"Scale", false, [](GraphWindowLogic& g) { g.onScaleEdited(0, "50"); }},
                      PictureChange{"TimeScale", false, [](GraphWindowLogic& g) { g.onTimeScaleEdited("20"); }},
                      PictureChange{"TimeScalePaused", true, [](GraphWindowLogic& g) { g.onTimeScaleEdited("20"); }},
                      PictureChange{"Unpause", true, [](GraphWindowLogic& g) { g.onPause(); }}),
    rowName);

TEST_F(Graph, SaveCsvWritesTheHeldSamplesNewestLastHeadedByKind)
{
    openRunning();
    graph.onKindChosen(3, 11); // the blank kind: the channel names its column
    // The leading 01 is not a value; the four numbers after it go to channels 0 to 3.
    ASSERT_TRUE(parseSampleLine(samples, "01,1,2,3,4\r"));
    ASSERT_TRUE(parseSampleLine(samples, "01,-5,6,7,8\r"));
    const auto path = dir.path() / "plot.csv";
    // The path the file question will be answered with. With none queued the question counts as
    // cancelled, which the later tests use.
    ui.saveAnswers.push_back(path.string());
    graph.onSaveCsv();
    ui.answerAll();
    // Rows go from oldest to newest and end in CR LF. Channel 3 has no kind name to offer, so its
    // heading is CH3.
    EXPECT_EQ(readFile(path), "Current position,Current speed,Current current,CH3\r\n"
                              "1,2,3,4\r\n"
                              "-5,6,7,8\r\n");
    EXPECT_EQ(ui.fileFilters, std::vector<std::string>{"CSV File (*.csv)"});
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Graph, SaveCsvWhilePausedWritesWhatThePlotShows)
{
    openRunning();
    ASSERT_TRUE(parseSampleLine(samples, "01,1,2,3,4\r"));
    graph.onPause();
    // Arrives during the pause, so it must be missing from the file although it has been received.
    ASSERT_TRUE(parseSampleLine(samples, "01,5,6,7,8\r"));
    const auto path = dir.path() / "plot.csv";
    ui.saveAnswers.push_back(path.string());
    graph.onSaveCsv();
    ui.answerAll();
    EXPECT_EQ(readFile(path), "Current position,Current speed,Current current,Voltage\r\n1,2,3,4\r\n");
}

TEST_F(Graph, SaveCsvWithoutSamplesOrWithoutAFileWritesNothing)
{
    openRunning();
    graph.onSaveCsv();
    ui.answerAll();
    // The check for samples comes before the file question, so the user is not asked for a name in
    // vain.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"No samples to save."});
    EXPECT_TRUE(ui.fileFilters.empty()); // no file asked for

    ASSERT_TRUE(parseSampleLine(samples, "01,1,2,3,4\r"));
    graph.onSaveCsv(); // cancelled
    ui.answerAll();
    // Still only the message from the empty plot: cancelling is no failure and reports nothing.
    EXPECT_EQ(ui.messages.size(), 1u);

    ui.saveAnswers.push_back(dir.path().string()); // a folder cannot be replaced
    graph.onSaveCsv();
    ui.answerAll();
    EXPECT_EQ(ui.messages.back(), "The CSV file could not be written.");
}

TEST_F(Graph, SavePngHandsTheWriterThePictureAndReportsItsFailure)
{
    openRunning();
    ASSERT_TRUE(parseSampleLine(samples, "01,1,2,3,4\r"));
    std::vector<std::string> paths;
    std::size_t curves = 0;
    // Stands in for the real writer: it notes the path and the number of curves, and for bad.png
    // it fails with an error text, which the logic appends to its own message.
    graph.setPictureWriter([&](const std::string& path, const PlotPanelLogic::Picture& picture, std::string& error) {
        paths.push_back(path);
        curves = picture.curves.size();
        if (path == "bad.png") {
            error = "Disk full.";
            return false;
        }
        return true;
    });
    graph.onSavePng(); // cancelled
    ui.answerAll();
    // A cancelled question must not reach the writer at all.
    EXPECT_TRUE(paths.empty());
    ui.saveAnswers.push_back("plot.png");
    graph.onSavePng();
    ui.answerAll();
    EXPECT_EQ(paths, std::vector<std::string>{"plot.png"});
    // One curve for each channel, as none is hidden.
    EXPECT_EQ(curves, 4u);
    EXPECT_TRUE(ui.messages.empty());
    ui.saveAnswers.push_back("bad.png");
    graph.onSavePng();
    ui.answerAll();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"The picture could not be saved. Disk full."});
    EXPECT_EQ(ui.fileFilters.front(), "PNG Image (*.png)");
}

} // namespace
} // namespace servotrim::testing
