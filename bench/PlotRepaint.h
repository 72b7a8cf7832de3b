// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppState.h"
#include "gui/graph/PlotPaint.h"
#include "link/SampleHistory.h"
#include "pages/graph/PlotPanelLogic.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <ctime>

namespace servotrim::bench {

inline double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Four busy curves across the whole panel, so every line is drawn at full length.
struct FullPlot {
    FullPlot()
    {
        state.settings.graphTimeScale = 220; // n = 1100: every held sample is drawn
        state.settings.graphPositionScale = 100;
        state.settings.graphSpeedScale = 20;
        state.settings.graphTorqueScale = 1;
        state.settings.graphVoltageScale = 1;
        for (int i = 0; i < SampleHistory::kDepth; ++i) {
            const double t = i * 0.05;
            samples.push({static_cast<std::int32_t>(2500 * std::sin(t)), static_cast<std::int32_t>(500 * std::cos(t)),
                          static_cast<std::int32_t>(25 * std::sin(3 * t)), 240 + i % 3});
        }
    }

    AppState state;
    SampleHistory samples;
    PlotPanelLogic tool{state.settings, state.sampling, samples};
};

// One repaint of the panel while sampling: the picture computed from the
// history and stroked into an image of the panel's size.
class PlotRepaint {
public:
    void operator()()
    {
        image_.fill(Qt::white);
        QPainter painter(&image_);
        plot_.tool.computePicture(picture_);
        paintPlot(painter, picture_);
    }
    const QImage& image() const { return image_; }

private:
    FullPlot plot_;
    PlotPanelLogic::Picture picture_;
    QImage image_{kPlotClientWidth, kPlotClientHeight, QImage::Format_RGB32};
};

// The panel repaints once every 300 ms while sampling.
inline constexpr double kRepaintPeriodSeconds = 0.3;

} // namespace servotrim::bench
