// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/wizard/WizardDialog.h"
#include "pages/wizard/ControlTypePage.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace servotrim {

// The control type page of the wizard ("Initial Setting Wizard"), bound to
// ControlTypePage; ticks every 50 ms while open.
class ControlTypeDialog : public WizardPage<ControlTypePage> {
    Q_OBJECT
public:
    explicit ControlTypeDialog(ControlTypePage& logic, QWidget* parent = nullptr);

protected:
    void refresh(bool all) override;

private:
    static constexpr std::uint32_t kNever = ~std::uint32_t{0};
    std::uint32_t captionsShown_ = kNever;
    std::uint32_t typeShown_ = kNever;
    std::uint32_t statusShown_ = kNever;
    int warningShown_ = -1; // visible, enabled and red packed in bits

    QGroupBox* typeGroup_;
    std::array<QRadioButton*, 3> radios_{}; // from the top: Direct, I/O, Pulse
    std::array<QLabel*, 3> descriptions_{};
    QLabel* firstNote_;
    QLabel* secondNote_;
    QGroupBox* statusGroup_;
    QLabel* status_;
    QLabel* statusWarning_;
    QPushButton* next_;
};

} // namespace servotrim
