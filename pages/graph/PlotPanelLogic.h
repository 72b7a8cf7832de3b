// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Rgb.h"
#include "app/SamplingStream.h"
#include "app/SettingsValues.h"
#include "link/SampleHistory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace servotrim {

// The graph window's plot panel: a fixed grid, two axes and the four
// channels' curves from the SampleHistory, newest sample at the right. The
// picture is computed here as points in the panel's own client pixels (origin
// top left, y down); the view only strokes them. tick() runs every 30 ms.
class PlotPanelLogic {
public:
    static constexpr int kTickMs = 30;
    static constexpr int kRepaintTicks = 10; // a new picture every 300 ms while sampling
    static constexpr int kChannels = SampleHistory::kChannels;

    // The area the panel repaints; the grid's vertical lines run to y = 620.
    static constexpr int kRepaintWidth = 650;
    static constexpr int kRepaintHeight = 650;

    // Where the newest sample is drawn, and the width the samples spread over.
    static constexpr int kNewestX = 590;
    static constexpr int kSpread = 600;
    static constexpr int kZeroY = 300;
    static constexpr int kPixelsPerScale = 10;

    // Curve points beyond this distance from the panel are held there: far
    // outside either way, so the visible part of a line keeps its slope.
    static constexpr int kFarOutside = 1000000;

    static constexpr std::array<Rgb, kChannels> kCurveColours{{{255, 0, 0}, {0, 0, 255}, {255, 128, 0}, {0, 255, 0}}};
    static constexpr Rgb kAxisColour{100, 0, 0};
    static constexpr int kAxisWidth = 2;
    static constexpr Rgb kGridColour{255, 220, 220};

    struct Point {
        int x = 0;
        int y = 0;
        friend constexpr bool operator==(const Point&, const Point&) = default;
    };
    struct Segment {
        Point from;
        Point to;
        friend constexpr bool operator==(const Segment&, const Segment&) = default;
    };
    // A channel's curve: the pen starts at points[0] and a line runs to each
    // following point in turn.
    struct Curve {
        int channel = 0;
        std::vector<Point> points;
        friend bool operator==(const Curve&, const Curve&) = default;
    };
    // Curves in drawing order (CH0 first, later ones over earlier ones);
    // hidden channels and channels without samples have none.
    struct Picture {
        std::vector<Curve> curves;
        friend bool operator==(const Picture&, const Picture&) = default;
    };

    // The two axes (2-pixel pen) and the dotted grid, drawn in that order
    // before any curve.
    static constexpr std::array<Segment, 2> kAxes{{{{600, 300}, {0, 300}}, {{600, 0}, {600, 600}}}};
    static std::vector<Segment> gridLines();

    // A label of the graph window that belongs to the panel, in window pixels.
    struct Label {
        std::string text;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Label&, const Label&) = default;
    };
    static constexpr int kValueLabels = 11;
    static constexpr int kTimeLabels = 13;
    // What the value labels read, entry 0 at the bottom; the graph window sets it.
    using LabelTable = std::array<int, kValueLabels>;
    static constexpr LabelTable kDefaultLabelTable{-25, -20, -15, -10, -5, 0, 5, 10, 15, 20, 25};
    static constexpr std::string_view kTimeCaption = "( * Scale  msec)";

    // Label g (0 top .. 10 bottom) shows entry 10 - g as "%3d".
    static std::array<Label, kValueLabels> valueLabels(const LabelTable& table);
    // "0", "5" .. "60" under the panel; the texts do not depend on the time scale.
    static std::array<Label, kTimeLabels> timeLabels();

    // Samples spread over the width for a time scale: 5 per unit, at most
    // the history's depth (a larger scale draws all held samples across the
    // full width), at least 2 so the spacing is defined.
    static int sampleCount(int timeScale);
    // Where sample index i of channel is drawn with n samples over the width.
    // CH0 and the other channels compute x in two floating-point forms that
    // may differ by a pixel.
    static int sampleX(int channel, int index, int n);
    static int sampleY(std::int32_t value, int scale);

    PlotPanelLogic(const SettingsValues& settings, const SamplingStream& sampling, SampleHistory& samples);

    void tick();
    // False while a tick would change nothing: not sampling, and the start
    // or stop already seen. The panel's timer sleeps meanwhile.
    bool wantsTicks() const { return sampling_.on() || sampling_.on() != lastSampling_; }
    // The graph window's opening: the repaint rhythm starts over.
    void resetRepaintTicks() { repaintTicks_ = 0; }
    // Grows with each repaint the panel asks for; the view repaints when it
    // changed. While sampling, a new picture every kRepaintTicks ticks, but
    // only when it differs from the last one asked for (a stalled stream
    // draws nothing new).
    std::uint64_t repaintRevision() const { return repaintRevision_; }
    void requestRepaint()
    {
        ++repaintRevision_;
        lastPictureInputs_.reset();
    }

    void setChannelHidden(int channel, bool hidden);
    bool channelHidden(int channel) const;

    // Pause freezes the picture on the samples held now; the history goes on
    // filling underneath. Scales, hidden channels and the time scale still
    // apply to the frozen samples.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // The samples the picture is drawn from (the frozen ones while paused).
    std::int32_t heldAt(int channel, int index) const;

    void setLabelTable(const LabelTable& table) { labelTable_ = table; }
    const LabelTable& labelTable() const { return labelTable_; }

    // The curves for the present samples and settings; out's storage is reused.
    void computePicture(Picture& out) const;
    Picture picture() const;
    // The picture the sampling rhythm last computed, while nothing it was
    // drawn from has changed since; null otherwise (compute it then).
    const Picture* currentPicture() const;

    int repaintTicks() const { return repaintTicks_; }

private:
    // Everything a picture is computed from. The frozen copy keeps the
    // revision it was taken at, so the revision of the samples drawn tells
    // live and frozen contents apart as well.
    struct PictureInputs {
        std::uint64_t samplesRevision = 0;
        int timeScale = 0;
        std::array<int, kChannels> scales{};
        std::array<bool, kChannels> hidden{};
        friend bool operator==(const PictureInputs&, const PictureInputs&) = default;
    };

    int scaleOf(int channel) const;
    PictureInputs pictureInputs() const;

    const SettingsValues& settings_;
    const SamplingStream& sampling_;
    SampleHistory& samples_;
    bool lastSampling_ = false;
    int repaintTicks_ = 0;
    std::uint64_t repaintRevision_ = 0;
    // The picture the sampling rhythm last asked for, and a scratch one.
    Picture lastPicture_;
    Picture nextPicture_;
    // What lastPicture_ was computed from; none while what is shown is unsure.
    std::optional<PictureInputs> lastPictureInputs_;
    std::array<bool, kChannels> hidden_{};
    bool paused_ = false;
    SampleHistory frozen_;
    LabelTable labelTable_ = kDefaultLabelTable;
};

} // namespace servotrim
