// SPDX-License-Identifier: Apache-2.0
#include "pages/graph/PlotPanelLogic.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace servotrim::testing {
namespace {

using Point = PlotPanelLogic::Point;

// The panel on its own state and history.
class Panel : public ::testing::Test {
protected:
    // Pushes values so that values[0] ends at index 0 (the newest).
    void hold(const std::vector<std::int32_t>& values, int channel = 0)
    {
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            std::array<std::int32_t, 4> sample{};
            sample[static_cast<std::size_t>(channel)] = *it;
            samples.push(sample);
        }
    }

    const PlotPanelLogic::Curve* curve(const PlotPanelLogic::Picture& picture, int channel)
    {
        for (const auto& c : picture.curves) {
            if (c.channel == channel)
                return &c;
        }
        return nullptr;
    }

    std::vector<int> channelsDrawn()
    {
        std::vector<int> drawn;
        for (const auto& c : tool.picture().curves)
            drawn.push_back(c.channel);
        return drawn;
    }

    SettingsValues settings;
    SamplingStream sampling;
    SampleHistory samples;
    PlotPanelLogic tool{settings, sampling, samples};
};

// ---------------------------------------------------------------------------
// Geometry, checked on the computed points

struct PointCase {
    std::string name;
    int channel;
    int timeScale;
    int scale;
    int index;
    std::int32_t value;
    Point expected;
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class PanelPoints : public Panel, public ::testing::WithParamInterface<PointCase> {};

TEST_P(PanelPoints, SampleLandsAt)
{
    const auto& p = GetParam();
    settings.graphTimeScale = p.timeScale;
    settings.graphPositionScale = p.scale;
    settings.graphSpeedScale = p.scale;
    // Every place up to the sample's index is held, so point k is index k.
    std::vector<std::int32_t> values(static_cast<std::size_t>(p.index) + 1, 0);
    values.back() = p.value;
    hold(values, p.channel);
    const auto picture = tool.picture();
    const auto* c = curve(picture, p.channel);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->points.size(), values.size());
    EXPECT_EQ(c->points.back(), p.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelPoints,
    ::testing::Values(
        // Time scale 10: n = 50 samples over the width.
        PointCase{"NewestAtTheRight", 0, 10, 20, 0, 0, {590, 300}},
        PointCase{"SecondSampleTwelveToTheLeft", 0, 10, 20, 1, 0, {578, 300}},
        PointCase{"LastSampleJustOutsideTheLeftEdge", 0, 10, 20, 49, 0, {-10, 300}},
        PointCase{"Ch1LastSampleToo", 1, 10, 20, 49, 0, {-10, 300}},
        // The two floating-point forms of x part by a pixel here.
        PointCase{"Ch0FormAtIndex145OfN175", 0, 35, 20, 145, 0, {90, 300}},
        PointCase{"Ch1FormAtIndex145OfN175", 1, 35, 20, 145, 0, {91, 300}},
        // Scale 20: 10 pixels per 20 units, truncated towards zero.
        PointCase{"ValueAboveTheTopEdge", 0, 10, 20, 0, 1000, {590, -200}},
        PointCase{"NegativeValueBelowTheAxis", 0, 10, 20, 0, -40, {590, 320}},
        PointCase{"NegativeQuotientTruncatedTowardsZero", 0, 10, 20, 0, -15, {590, 307}},
        // Beyond 32 bits once multiplied by ten: held far outside, not wrapped.
        PointCase{"LargestValueHeldFarAbove", 0, 10, 1, 0, std::numeric_limits<std::int32_t>::max(), {590, -1000000}},
        PointCase{"SmallestValueHeldFarBelow", 0, 10, 1, 0, std::numeric_limits<std::int32_t>::min(), {590, 1000000}},
        // A scale below 1 never divides: it draws as 1.
        PointCase{"ScaleZeroDrawsAsOne", 0, 10, 0, 0, 3, {590, 270}},
        // Above time scale 220 the 1100 held samples spread over the width.
        PointCase{"TimeScale400OldestHeldSampleAtTheLeft", 0, 400, 20, 1099, 0, {-10, 300}},
        PointCase{"TimeScale220SameSpread", 0, 220, 20, 1099, 0, {-10, 300}},
        PointCase{"TimeScale400SecondSample", 0, 400, 20, 1, 0, {590, 300}}),
    rowName);

TEST_F(Panel, EmptyHistoryDrawsNoCurve)
{
    EXPECT_TRUE(tool.picture().curves.empty());
    // A time scale of 0 from outside does not break the spacing either.
    settings.graphTimeScale = 0;
    settings.graphPositionScale = 1;
    hold({1, 2});
    const auto picture = tool.picture();
    ASSERT_NE(curve(picture, 0), nullptr);
    EXPECT_EQ(curve(picture, 0)->points[1], (Point{440, 280}));
}

TEST_F(Panel, OnlyTheSamplesOfTheTimeScaleAreDrawn)
{
    settings.graphTimeScale = 1; // n = 5
    hold(std::vector<std::int32_t>(8, 20));
    const auto picture = tool.picture();
    ASSERT_NE(curve(picture, 0), nullptr);
    EXPECT_EQ(curve(picture, 0)->points.size(), 5u);
}

TEST_F(Panel, EmptyPlacesAreSkippedSoTheCurveRunsStraightAcross)
{
    settings.graphTimeScale = 10;
    settings.graphPositionScale = 1;
    hold({5, SampleHistory::kEmpty, 7});
    const auto picture = tool.picture();
    ASSERT_NE(curve(picture, 0), nullptr);
    EXPECT_EQ(curve(picture, 0)->points, (std::vector<Point>{{590, 250}, {590 - 24, 230}}));
}

TEST_F(Panel, HiddenChannelLosesItsCurveOthersStayInOrder)
{
    samples.push({1, 2, 3, 4});
    EXPECT_EQ(channelsDrawn(), (std::vector<int>{0, 1, 2, 3}));
    tool.setChannelHidden(1, true);
    EXPECT_EQ(channelsDrawn(), (std::vector<int>{0, 2, 3}));
    tool.setChannelHidden(1, false);
    tool.setChannelHidden(3, true);
    EXPECT_EQ(channelsDrawn(), (std::vector<int>{0, 1, 2}));
}

// ---------------------------------------------------------------------------
// Repaint rhythm and clearing

TEST_F(Panel, RepaintsEveryTenTicksWhileSampling)
{
    // A sample comes in on every tick, as the stream brings them.
    std::int32_t value = 0;
    auto requestsOver = [&](int ticks) {
        const auto before = tool.repaintRevision();
        for (int i = 0; i < ticks; ++i) {
            samples.push({++value, 0, 0, 0});
            tool.tick();
        }
        return tool.repaintRevision() - before;
    };
    EXPECT_EQ(requestsOver(30), 0u); // stopped: no new picture
    sampling.setOn(true);
    EXPECT_EQ(requestsOver(9), 0u);
    EXPECT_EQ(requestsOver(1), 1u);
    EXPECT_EQ(requestsOver(20), 2u);
    // An opening starts the rhythm over.
    tool.tick();
    tool.tick();
    tool.resetRepaintTicks();
    EXPECT_EQ(requestsOver(9), 0u);
    EXPECT_EQ(requestsOver(1), 1u);
}

// The rhythm asks for a picture only when it would differ from the last one.
TEST_F(Panel, AStalledStreamDrawsNothingNewUntilThePictureChanges)
{
    auto requestsOver = [&](int ticks) {
        const auto before = tool.repaintRevision();
        for (int i = 0; i < ticks; ++i)
            tool.tick();
        return tool.repaintRevision() - before;
    };
    sampling.setOn(true);
    tool.tick(); // the start empties the history
    samples.push({10, 0, 0, 0});
    EXPECT_EQ(requestsOver(10), 1u);
    EXPECT_EQ(requestsOver(50), 0u) << "no sample came in";

    settings.graphPositionScale = 1; // the same samples drawn anew
    EXPECT_EQ(requestsOver(10), 1u);
    EXPECT_EQ(requestsOver(10), 0u);

    samples.push({10, 0, 0, 0}); // the same value, one place further along
    EXPECT_EQ(requestsOver(10), 1u);

    // A repaint asked for from outside leaves the rhythm unsure of what is
    // shown: its next turn draws again.
    tool.requestRepaint();
    EXPECT_EQ(requestsOver(10), 1u);
    EXPECT_EQ(requestsOver(10), 0u);
}

// The panel paints the rhythm's last picture instead of computing it again
// only while nothing it was drawn from has changed: after any change, what
// is painted is the present picture.
struct PictureChange {
    std::string name;
    std::function<void(SettingsValues&, SampleHistory&, PlotPanelLogic&)> change;
    friend void PrintTo(const PictureChange& c, std::ostream* os) { *os << c.name; }
};

class PanelPainted : public Panel, public ::testing::WithParamInterface<PictureChange> {
protected:
    PlotPanelLogic::Picture painted()
    {
        const auto* current = tool.currentPicture();
        return current != nullptr ? *current : tool.picture();
    }
};

TEST_P(PanelPainted, IsThePresentPictureAfterAChange)
{
    sampling.setOn(true);
    tool.tick(); // the start empties the history
    for (std::int32_t v = 1; v <= 40; ++v)
        samples.push({v * 100, -v * 50, v * 30, 7 - v});
    for (int i = 0; i < PlotPanelLogic::kRepaintTicks; ++i)
        tool.tick();
    ASSERT_NE(tool.currentPicture(), nullptr) << "the rhythm computed one";
    ASSERT_EQ(*tool.currentPicture(), tool.picture());
    const auto before = tool.picture();

    GetParam().change(settings, samples, tool);
    EXPECT_NE(tool.picture(), before) << "the case must change the picture";
    EXPECT_EQ(painted(), tool.picture());
}

const PictureChange kPictureChanges[] = {
    {"ASampleComesIn",
     [](SettingsValues&, SampleHistory& s, PlotPanelLogic&) {
         s.push({5, 5, 5, 5});
     }},
    {"TheHistoryIsCleared", [](SettingsValues&, SampleHistory& s, PlotPanelLogic&) { s.clear(); }},
    {"PositionScale", [](SettingsValues& v, SampleHistory&, PlotPanelLogic&) { v.graphPositionScale += 3; }},
    {"SpeedScale", [](SettingsValues& v, SampleHistory&, PlotPanelLogic&) { v.graphSpeedScale += 3; }},
    {"TorqueScale", [](SettingsValues& v, SampleHistory&, PlotPanelLogic&) { v.graphTorqueScale += 3; }},
    {"VoltageScale", [](SettingsValues& v, SampleHistory&, PlotPanelLogic&) { v.graphVoltageScale += 3; }},
    {"TimeScale", [](SettingsValues& v, SampleHistory&, PlotPanelLogic&) { v.graphTimeScale = 10; }},
    {"AChannelIsHidden", [](SettingsValues&, SampleHistory&, PlotPanelLogic& t) { t.setChannelHidden(1, true); }},
    {"PausedThenASampleAndResumed",
     [](SettingsValues&, SampleHistory& s, PlotPanelLogic& t) {
         t.setPaused(true);
         s.push({9, 9, 9, 9});
         t.setPaused(false);
     }},
    {"PausedAgainOnNewerSamples",
     [](SettingsValues&, SampleHistory& s, PlotPanelLogic& t) {
         t.setPaused(true);
         t.setPaused(false);
         s.push({9, 9, 9, 9});
         t.setPaused(true);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, PanelPainted, ::testing::ValuesIn(kPictureChanges),
                         [](const ::testing::TestParamInfo<PictureChange>& row) { return row.param.name; });

TEST_F(Panel, HistoryEmptiesWheneverSamplingStartsOrStops)
{
    samples.push({1, 2, 3, 4});
    tool.tick();
    EXPECT_EQ(samples.at(0, 0), 1); // no change, nothing cleared
    sampling.setOn(true);
    tool.tick();
    EXPECT_EQ(samples.at(0, 0), SampleHistory::kEmpty);
    samples.push({1, 2, 3, 4});
    tool.tick();
    EXPECT_EQ(samples.at(0, 0), 1);
    sampling.setOn(false);
    tool.tick();
    EXPECT_EQ(samples.at(0, 0), SampleHistory::kEmpty);
}

TEST_F(Panel, PauseFreezesThePictureWhileTheHistoryGoesOn)
{
    sampling.setOn(true);
    tool.tick();
    samples.push({10, 0, 0, 0});
    tool.setPaused(true);
    const auto frozen = tool.picture().curves[0].points;

    samples.push({20, 0, 0, 0});
    const auto revision = tool.repaintRevision();
    for (int i = 0; i < 30; ++i)
        tool.tick();
    EXPECT_EQ(tool.repaintRevision(), revision); // no new picture while paused
    EXPECT_EQ(tool.picture().curves[0].points, frozen);
    EXPECT_EQ(samples.at(0, 0), 20);
    EXPECT_EQ(tool.heldAt(0, 0), 10);

    // Sampling stops: the history empties, the frozen picture stays.
    sampling.setOn(false);
    tool.tick();
    EXPECT_EQ(tool.picture().curves[0].points, frozen);

    // Scales still apply to the frozen samples, and a repaint shows it.
    settings.graphPositionScale = 1;
    tool.setChannelHidden(2, true);
    EXPECT_GT(tool.repaintRevision(), revision);
    EXPECT_EQ(tool.picture().curves[0].points[0], (Point{590, 200}));

    const auto beforeResume = tool.repaintRevision();
    tool.setPaused(false);
    EXPECT_GT(tool.repaintRevision(), beforeResume);
    EXPECT_TRUE(tool.picture().curves.empty());
}

// ---------------------------------------------------------------------------
// Axis labels

TEST(PanelLabels, ValueLabelsReadTheTableTopDown)
{
    const auto labels = PlotPanelLogic::valueLabels(PlotPanelLogic::kDefaultLabelTable);
    EXPECT_EQ(labels[0], (PlotPanelLogic::Label{" 25", 30, 50, 32, 16}));
    EXPECT_EQ(labels[5], (PlotPanelLogic::Label{"  0", 30, 300, 32, 16}));
    EXPECT_EQ(labels[10], (PlotPanelLogic::Label{"-25", 30, 550, 32, 16}));
    PlotPanelLogic::LabelTable wide{};
    wide[10] = 12345;
    EXPECT_EQ(PlotPanelLogic::valueLabels(wide)[0].text, "12345");
}

TEST(PanelLabels, TimeLabelsShiftLeftThreePixelsPerCharacter)
{
    const auto labels = PlotPanelLogic::timeLabels();
    EXPECT_EQ(labels[0], (PlotPanelLogic::Label{"0", 59, 615, 48, 14}));
    EXPECT_EQ(labels[1], (PlotPanelLogic::Label{"5", 109, 615, 48, 14}));
    EXPECT_EQ(labels[2], (PlotPanelLogic::Label{"10", 156, 615, 48, 14}));
    EXPECT_EQ(labels[12], (PlotPanelLogic::Label{"60", 656, 615, 48, 14}));
}

} // namespace
} // namespace servotrim::testing
