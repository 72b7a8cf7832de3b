// SPDX-License-Identifier: Apache-2.0
// Cost of one repaint of the plot panel with four full channels (1100
// samples each): the picture computed from the history, stroked into a QImage
// the size of the panel, and both together as a repaint does them.

#include "app/AppState.h"
#include "gui/graph/PlotPaint.h"
#include "link/SampleHistory.h"
#include "pages/graph/PlotPanelLogic.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

using servotrim::AppState;

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using servotrim::PlotPanelLogic;
using servotrim::SampleHistory;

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

void BM_PlotComputePicture(benchmark::State& state)
{
    FullPlot plot;
    PlotPanelLogic::Picture picture;
    for (auto _ : state) {
        plot.tool.computePicture(picture);
        benchmark::DoNotOptimize(picture.curves.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlotComputePicture)->Unit(benchmark::kMicrosecond);

void BM_PlotStrokeIntoImage(benchmark::State& state)
{
    FullPlot plot;
    const PlotPanelLogic::Picture picture = plot.tool.picture();
    QImage image(servotrim::kPlotClientWidth, servotrim::kPlotClientHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        servotrim::paintPlot(painter, picture);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlotStrokeIntoImage)->Unit(benchmark::kMicrosecond);

// What the panel's paint does each 300 ms while sampling.
void BM_PlotRepaint(benchmark::State& state)
{
    FullPlot plot;
    PlotPanelLogic::Picture picture;
    QImage image(servotrim::kPlotClientWidth, servotrim::kPlotClientHeight, QImage::Format_RGB32);
    const double cpu0 = threadCpuSeconds();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        plot.tool.computePicture(picture);
        servotrim::paintPlot(painter, picture);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double perRepaint = (threadCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    // One repaint every 300 ms while sampling: the share of a core it takes.
    state.counters["core_%_at_one_per_300ms"] = 100.0 * perRepaint / 0.3;
}
BENCHMARK(BM_PlotRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
