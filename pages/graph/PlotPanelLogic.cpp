// SPDX-License-Identifier: Apache-2.0
#include "pages/graph/PlotPanelLogic.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace servotrim {

namespace {

// Turns the held samples into curves in panel pixels and decides when the view has to repaint.
// tick() compares what the last picture was computed from with the present inputs, computes again
// only when they differ, and raises the repaint revision when the points differ too or a repaint
// was requested meanwhile. While paused, drawing reads a frozen copy of the history. A requested
// repaint also forgets the last inputs, so currentPicture() gives null until the sampling rhythm
// has computed again.
constexpr int kSamplesPerTimeUnit = 5;
constexpr int kGridStep = 50;
constexpr int kGridRight = 600;
constexpr int kGridBottom = 600;
constexpr int kGridLinesBottom = 620; // the vertical lines run below the last horizontal one

constexpr int kValueLabelX = 30;
constexpr int kValueLabelTop = 50;
constexpr int kValueLabelWidth = 32;
constexpr int kValueLabelHeight = 16;

constexpr int kTimeLabelY = 615;
constexpr int kTimeLabelWidth = 48;
constexpr int kTimeLabelHeight = 14;
constexpr int kTimeLabelStep = 5;

} // namespace

std::vector<PlotPanelLogic::Segment> PlotPanelLogic::gridLines()
{
    std::vector<Segment> lines;
    // Starts one step down, so no line runs along the top edge: twelve horizontal lines against
    // thirteen vertical ones.
    for (int y = kGridStep; y <= kGridBottom; y += kGridStep)
        lines.push_back({{0, y}, {kGridRight, y}});
    for (int x = 0; x <= kGridRight; x += kGridStep)
        lines.push_back({{x, 0}, {x, kGridLinesBottom}});
    return lines;
}

std::array<PlotPanelLogic::Label, PlotPanelLogic::kValueLabels> PlotPanelLogic::valueLabels(const LabelTable& table)
{
    std::array<Label, kValueLabels> labels;
    for (int g = 0; g < kValueLabels; ++g) {
        char text[16];
        // The table counts from the bottom, the labels from the top: with the default table label
        // 0 reads entry 10, " 25", at y = 50, and label 10 reads entry 0, "-25", at y = 550.
        std::snprintf(text, sizeof text, "%3d", table[static_cast<std::size_t>(kValueLabels - 1 - g)]);
        labels[static_cast<std::size_t>(g)] = {text, kValueLabelX, kValueLabelTop + kGridStep * g, kValueLabelWidth,
                                               kValueLabelHeight};
    }
    return labels;
}

std::array<PlotPanelLogic::Label, PlotPanelLogic::kTimeLabels> PlotPanelLogic::timeLabels()
{
    std::array<Label, kTimeLabels> labels;
    for (int k = 0; k < kTimeLabels; ++k) {
        std::string text = std::to_string(kTimeLabelStep * k);
        // Centred by hand: three pixels left per character.
        const int x = kGridStep * (k + 1) + 12 - 3 * static_cast<int>(text.size());
        // x was worked out before the text is moved away: "0" sits at 50 + 12 - 3 = 59 and "60" at
        // 650 + 12 - 6 = 656.
        labels[static_cast<std::size_t>(k)] = {std::move(text), x, kTimeLabelY, kTimeLabelWidth, kTimeLabelHeight};
    }
    return labels;
}

int PlotPanelLogic::sampleCount(int timeScale)
{
    // Clamping before the multiplication keeps the result within the history's depth and free of
    // overflow. Zero or a negative time scale counts as 1 and gives 5 samples.
    constexpr int kMostTimeScale = SampleHistory::kDepth / kSamplesPerTimeUnit;
    return kSamplesPerTimeUnit * std::clamp(timeScale, 1, kMostTimeScale);
}

int PlotPanelLogic::sampleX(int channel, int index, int n)
{
    // n must be at least 2, or the spacing divides by zero. With n = 5 the samples lie 150 pixels
    // apart, at x = 590, 440, 290, 140 and -10.
    const double last = n - 1;
    const double offset = channel == 0 ? (kSpread * static_cast<double>(index)) / last : (kSpread / last) * index;
    return kNewestX - static_cast<int>(offset);
}

int PlotPanelLogic::sampleY(std::int32_t value, int scale)
{
    // 64 bits: a raw value times ten does not fit 32.
    const std::int64_t rise = std::int64_t{value} * kPixelsPerScale / std::max(scale, 1);
    // y grows downwards, so the rise is subtracted: value 50 at scale 2 rises 250 pixels to y =
    // 50, and -50 falls to y = 550.
    return static_cast<int>(std::clamp<std::int64_t>(kZeroY - rise, -kFarOutside, kFarOutside));
}

PlotPanelLogic::PlotPanelLogic(const SettingsValues& settings, const SamplingStream& sampling, SampleHistory& samples)
    : settings_(settings), sampling_(sampling), samples_(samples)
{
    // The history belongs to the caller, and creating a panel empties it. Taking over the present
    // stream state keeps the first tick from seeing a change.
    samples_.clear();
    lastSampling_ = sampling_.on();
}

void PlotPanelLogic::tick()
{
    if (sampling_.on() != lastSampling_) {
        // The plot starts empty whenever sampling starts or stops.
        lastSampling_ = sampling_.on();
        samples_.clear();
        repaintTicks_ = 0;
    }
    if (sampling_.on() && ++repaintTicks_ >= kRepaintTicks) {
        repaintTicks_ = 0;
        // Unchanged inputs give the same picture: no need to compute it.
        const PictureInputs inputs = pictureInputs();
        // After requestRepaint() there are no last inputs, which counts as different, so the next
        // due tick computes.
        if (!paused_ && lastPictureInputs_ != inputs) {
            computePicture(nextPicture_);
            if (!lastPictureInputs_ || !(nextPicture_ == lastPicture_)) {
                // Swapping instead of copying keeps the point storage of both pictures for reuse.
                std::swap(nextPicture_, lastPicture_);
                ++repaintRevision_;
            }
            // Noted even when the points came out the same, so the same inputs are not computed
            // again.
            lastPictureInputs_ = inputs;
        }
    }
}

void PlotPanelLogic::setChannelHidden(int channel, bool hidden)
{
    if (channel < 0 || channel >= kChannels)
        return;
    hidden_[static_cast<std::size_t>(channel)] = hidden;
    // Without a stream (or paused) nothing else would redraw the picture.
    requestRepaint();
}

bool PlotPanelLogic::channelHidden(int channel) const
{
    return channel >= 0 && channel < kChannels && hidden_[static_cast<std::size_t>(channel)];
}

void PlotPanelLogic::setPaused(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    if (paused) {
        // Pausing copies the whole history, its revision included.
        frozen_ = samples_;
    } else {
        requestRepaint(); // back to the live samples at once, stream or not
    }
}

std::int32_t PlotPanelLogic::heldAt(int channel, int index) const
{
    return paused_ ? frozen_.at(channel, index) : samples_.at(channel, index);
}

int PlotPanelLogic::scaleOf(int channel) const
{
    switch (channel) {
    case 0: return settings_.graphPositionScale;
    case 1: return settings_.graphSpeedScale;
    case 2: return settings_.graphTorqueScale;
    default: return settings_.graphVoltageScale;
    }
}

void PlotPanelLogic::computePicture(Picture& out) const
{
    const int n = sampleCount(settings_.graphTimeScale);
    std::size_t used = 0;
    for (int channel = 0; channel < kChannels; ++channel) {
        if (channelHidden(channel))
            continue;
        if (out.curves.size() <= used)
            out.curves.emplace_back();
        // Slots are filled without gaps: with CH0 hidden, CH1 takes slot 0, so the curve carries
        // its channel number.
        Curve& curve = out.curves[used];
        curve.channel = channel;
        curve.points.clear();
        const int scale = scaleOf(channel);
        // The pen starts at the newest sample; empty places are skipped, so
        // the curve runs straight across a gap.
        for (int i = 0; i < n; ++i) {
            const std::int32_t value = heldAt(channel, i);
            if (value != SampleHistory::kEmpty)
                curve.points.push_back({sampleX(channel, i, n), sampleY(value, scale)});
        }
        // A curve without points does not count, and the next channel reuses its slot.
        if (!curve.points.empty())
            ++used;
    }
    out.curves.resize(used);
}

PlotPanelLogic::PictureInputs PlotPanelLogic::pictureInputs() const
{
    PictureInputs inputs;
    inputs.samplesRevision = (paused_ ? frozen_ : samples_).revision();
    inputs.timeScale = settings_.graphTimeScale;
    for (int channel = 0; channel < kChannels; ++channel)
        inputs.scales[static_cast<std::size_t>(channel)] = scaleOf(channel);
    inputs.hidden = hidden_;
    return inputs;
}

const PlotPanelLogic::Picture* PlotPanelLogic::currentPicture() const
{
    // The pointer leads to the panel's own picture, whose contents a later tick() may replace.
    return lastPictureInputs_ == pictureInputs() ? &lastPicture_ : nullptr;
}

PlotPanelLogic::Picture PlotPanelLogic::picture() const
{
    Picture out;
    computePicture(out);
    return out;
}

} // namespace servotrim
