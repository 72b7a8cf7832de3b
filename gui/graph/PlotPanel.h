// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/graph/PlotPaint.h"
#include "pages/graph/PlotPanelLogic.h"

#include <QFrame>
#include <QTimer>

#include <cstdint>

namespace servotrim {

// The plot panel: a thin border, a white client area, the picture PlotPanelLogic
// computes. Its 30 ms timer ticks the PlotPanelLogic while sampling and repaints
// whenever the PlotPanelLogic asks for it.
class PlotPanel : public QFrame {
    Q_OBJECT
public:
    explicit PlotPanel(PlotPanelLogic& tool, QWidget* parent = nullptr);

    // Starts the 30 ms timer when a tick has work; it stops itself once a
    // tick has none (not sampling).
    void wake();
    // Repaints when the picture changed, whether the timer runs or not.
    void showChanges();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTick();

    PlotPanelLogic& tool_;
    QTimer timer_;
    bool inTick_ = false;
    std::uint64_t repaintShown_ = 0;
    PlotPanelLogic::Picture picture_; // storage kept from paint to paint
};

} // namespace servotrim
