// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/graph/GraphWindowLogic.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace servotrim {

class PlotPanel;

// The modeless graph window, bound to GraphWindowLogic, with the plot panel inside
// at (64, 5). Create it on the first opening (from GraphWindowLogic's open hook)
// with the main window as parent; it follows the logic's shown state from
// then on and is never destroyed before the application ends. Closing only
// hides it.
class GraphWindow : public QDialog {
    Q_OBJECT
public:
    GraphWindow(GraphWindowLogic& logic, PlotPanelLogic& panel, QWidget* parent = nullptr);

    // Copies the controls that changed into the widgets; shows, places or
    // hides the window as the logic asks.
    void refresh();

    PlotPanel* plotPanel() const { return plot_; }

    // One tick of the window: the page heartbeat calls it every 25 ms from
    // the window's creation on.
    void tick();

public slots:
    // Escape: the logic's Close.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename Action>
    void act(Action action);

    GraphWindowLogic& logic_;
    bool busy_ = false;

    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    std::uint64_t windowShown_ = kNever;
    std::uint64_t captionsShown_ = kNever;
    std::uint64_t valueLabelsShown_ = kNever;
    std::uint64_t timeLabelsShown_ = kNever;
    std::uint64_t timeScaleShown_ = kNever;
    std::array<std::uint64_t, GraphWindowLogic::kChannels> scaleShown_{};
    std::array<int, GraphWindowLogic::kChannels> kindShown_{};
    std::array<Rgb, GraphWindowLogic::kChannels> colourShown_{};
    int plotOnShown_ = -1;
    std::string statusShown_;
    std::string errorShown_;
    Rgb errorColourShown_{-1, -1, -1};

    PlotPanel* plot_;
    std::array<QLabel*, PlotPanelLogic::kValueLabels> valueLabels_{};
    std::array<QLabel*, PlotPanelLogic::kTimeLabels> timeLabels_{};
    QLabel* plotSwitchLabel_;
    QPushButton* plotSwitch_;
    QGroupBox* plotDataGroup_;
    QLabel* scaleHeading_;
    std::array<QPushButton*, GraphWindowLogic::kChannels> channelButtons_{};
    std::array<QComboBox*, GraphWindowLogic::kChannels> kindLists_{};
    std::array<QLineEdit*, GraphWindowLogic::kChannels> scaleFields_{};
    QGroupBox* timeGroup_;
    QLabel* timeScaleLabel_;
    QLineEdit* timeScaleField_;
    QGroupBox* statusGroup_;
    QLabel* statusLabel_;
    QLineEdit* statusBox_;
    QLabel* errorLabel_;
    QLineEdit* errorBox_;
    QPushButton* stop_;
    QPushButton* pause_;
    QPushButton* saveCsv_;
    QPushButton* savePng_;
    QPushButton* close_;
};

} // namespace servotrim
