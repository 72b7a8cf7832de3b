// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/graph/PlotPanelLogic.h"

#include <QImage>

class QPainter;

namespace servotrim {

// The plot panel's client area: the 600-pixel grid with room for the 2-pixel axis.
inline constexpr int kPlotClientWidth = 602;
inline constexpr int kPlotClientHeight = 608;

// Strokes the panel's picture in its client pixels: the axes, the dotted
// grid, then the curves CH0 to CH3 (later ones over earlier ones).
void paintPlot(QPainter& painter, const PlotPanelLogic::Picture& picture);
// The client area on white with the picture on it, as the panel shows it.
QImage renderPlot(const PlotPanelLogic::Picture& picture);

} // namespace servotrim
