// SPDX-License-Identifier: Apache-2.0
// Cost of one repaint of the plot panel with four full channels (1100
// samples each): the picture computed from the history, stroked into a QImage
// the size of the panel, and both together as a repaint does them.

#include "bench/PlotRepaint.h"

#include <benchmark/benchmark.h>

namespace {

using servotrim::PlotPanelLogic;
using servotrim::bench::FullPlot;
using servotrim::bench::PlotRepaint;
using servotrim::bench::threadCpuSeconds;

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
    PlotRepaint repaint;
    const double cpu0 = threadCpuSeconds();
    for (auto _ : state) {
        repaint();
        benchmark::DoNotOptimize(repaint.image().constBits());
    }
    const double perRepaint = (threadCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    // One repaint every 300 ms while sampling: the share of a core it takes.
    state.counters["core_%_at_one_per_300ms"] = 100.0 * perRepaint / servotrim::bench::kRepaintPeriodSeconds;
}
BENCHMARK(BM_PlotRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
