// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/TickGuard.h"
#include "pages/parameters/GainTuning.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace servotrim {

// The modeless "GAIN Tuning Window", bound to GainTuning. Create it on the
// first opening (from GainTuning's open hook) with the Command page as
// parent; it follows the logic's shown state from then on and is never
// destroyed before the application ends.
class GainTuningWindow : public QDialog {
    Q_OBJECT
public:
    GainTuningWindow(GainTuning& logic, QWidget* parent = nullptr);

    // Copies the controls that changed into the widgets; shows, raises or
    // hides the window as the logic asks.
    void refresh();

    GainTuning& logic() { return logic_; }

    // One tick of the window: the page heartbeat calls it every 25 ms from
    // the window's creation on.
    void tick();

public slots:
    // Escape and the like never hide the window behind the logic's back.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename Action>
    void act(Action action);

    GainTuning& logic_;
    TickGuard guard_;

    static constexpr std::uint32_t kNever = ~std::uint32_t{0};
    std::array<std::uint32_t, GainTuning::kFieldCount> editShown_;
    std::uint32_t methodShown_ = kNever;
    std::uint32_t statusShown_ = kNever;
    std::uint32_t windowShown_ = kNever;

    QRadioButton* ppi_;
    QRadioButton* tuningless_;
    std::array<QLabel*, GainTuning::kFieldCount> labels_{};
    std::array<QLineEdit*, GainTuning::kFieldCount> edits_{};
    QLabel* status_;
    QPushButton* apply_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace servotrim
