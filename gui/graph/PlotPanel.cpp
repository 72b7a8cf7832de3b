// SPDX-License-Identifier: Apache-2.0
#include "gui/graph/PlotPanel.h"

#include <QPainter>

namespace servotrim {

// Shows the plot picture and gives its logic a regular tick. wake() starts the timer if ticks are
// wanted, and onTick() stops it once they are not, so wake() must be called when sampling begins
// again. showChanges() requests a paint when the repaint revision has moved, and paintEvent() then
// takes the logic's current picture or computes one into picture_.
PlotPanel::PlotPanel(PlotPanelLogic& tool, QWidget* parent) : QFrame(parent), tool_(tool)
{
    setObjectName(QStringLiteral("plotPanel"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFixedSize(kPlotClientWidth + 2, kPlotClientHeight + 2);
    repaintShown_ = tool_.repaintRevision();

    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(PlotPanelLogic::kTickMs);
    connect(&timer_, &QTimer::timeout, this, &PlotPanel::onTick);
    wake();
}

void PlotPanel::wake()
{
    if (!timer_.isActive() && tool_.wantsTicks())
        timer_.start();
}

void PlotPanel::onTick()
{
    // Drops a timeout that arrives while tool_.tick() is still running.
    if (inTick_)
        return;
    inTick_ = true;
    tool_.tick();
    inTick_ = false;
    if (!tool_.wantsTicks())
        timer_.stop();
    showChanges();
}

void PlotPanel::showChanges()
{
    if (repaintShown_ != tool_.repaintRevision()) {
        repaintShown_ = tool_.repaintRevision();
        update();
    }
}

void PlotPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = contentsRect();
    painter.fillRect(client, Qt::white);
    painter.save();
    painter.setClipRect(client);
    painter.translate(client.topLeft());
    // Mostly the picture the rhythm has just computed; an exposure after
    // anything changed computes its own.
    const PlotPanelLogic::Picture* picture = tool_.currentPicture();
    if (picture == nullptr) {
        tool_.computePicture(picture_);
        picture = &picture_;
    }
    paintPlot(painter, *picture);
    // Removes the clipping and the shift, which would otherwise cut off the frame drawn next.
    painter.restore();
    drawFrame(&painter);
}

} // namespace servotrim
