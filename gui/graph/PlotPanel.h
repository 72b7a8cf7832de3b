#pragma once

#include "gui/graph/PlotPaint.h"
#include "pages/graph/Tool.h"

#include <QFrame>
#include <QTimer>

#include <cstdint>

namespace servotrim {

// The plot panel: a thin border, a white client area, the picture Tool
// computes. Its 30 ms timer ticks the Tool from creation on and repaints
// whenever the Tool asks for it.
class PlotPanel : public QFrame {
    Q_OBJECT
public:
    explicit PlotPanel(Tool& tool, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTick();

    Tool& tool_;
    QTimer timer_;
    bool inTick_ = false;
    std::uint64_t repaintShown_ = 0;
    Tool::Picture picture_; // storage kept from paint to paint
};

} // namespace servotrim
