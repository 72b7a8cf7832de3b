// SPDX-License-Identifier: Apache-2.0
#include "gui/graph/PlotPaint.h"

#include <QPainter>
#include <QPoint>

#include <vector>

namespace servotrim {

namespace {

// Draws a computed plot picture with whole-pixel lines, the axes first and the curves last.
// paintPlot() draws from the painter's present origin, so its caller sets translation and
// clipping; renderPlot() calls it on a white image and needs no widget.
QColor toQColor(Rgb c) { return QColor(c.red, c.green, c.blue); }

QLine toQLine(const PlotPanelLogic::Segment& s) { return QLine(s.from.x, s.from.y, s.to.x, s.to.y); }

} // namespace

void paintPlot(QPainter& painter, const PlotPanelLogic::Picture& picture)
{
    // Pixel lines as the panel always drew them: no smoothing.
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setPen(QPen(toQColor(PlotPanelLogic::kAxisColour), PlotPanelLogic::kAxisWidth, Qt::SolidLine, Qt::FlatCap));
    for (const auto& segment : PlotPanelLogic::kAxes)
        painter.drawLine(toQLine(segment));

    // Computed on the first call and kept, as the grid does not depend on the picture.
    static const std::vector<PlotPanelLogic::Segment> grid = PlotPanelLogic::gridLines();
    // Width 0 is Qt's cosmetic pen: one pixel wide under any scaling.
    painter.setPen(QPen(toQColor(PlotPanelLogic::kGridColour), 0, Qt::DotLine));
    for (const auto& segment : grid)
        painter.drawLine(toQLine(segment));

    std::vector<QPoint> points;
    for (const auto& curve : picture.curves) {
        // The channel is an unchecked index and must have an entry in the colour table.
        painter.setPen(QPen(toQColor(PlotPanelLogic::kCurveColours[static_cast<std::size_t>(curve.channel)]), 0));
        points.clear();
        points.reserve(curve.points.size());
        for (const auto& p : curve.points)
            points.emplace_back(p.x, p.y);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
}

QImage renderPlot(const PlotPanelLogic::Picture& picture)
{
    QImage image(kPlotClientWidth, kPlotClientHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPlot(painter, picture);
    return image;
}

} // namespace servotrim
