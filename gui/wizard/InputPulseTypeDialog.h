// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/wizard/WizardDialog.h"
#include "pages/wizard/InputPulseTypePage.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QRadioButton;

namespace servotrim {

// The input pulse type page of the wizard, bound to InputPulseTypePage; ticks every
// 25 ms while open.
class InputPulseTypeDialog : public WizardPage<InputPulseTypePage> {
    Q_OBJECT
public:
    explicit InputPulseTypeDialog(InputPulseTypePage& logic, QWidget* parent = nullptr);

protected:
    void refresh(bool all) override;

private:
    std::uint32_t shown_ = ~std::uint32_t{0};

    QGroupBox* group_;
    std::array<QRadioButton*, 3> radios_{};
};

} // namespace servotrim
