// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/wizard/WizardDialog.h"
#include "pages/wizard/ResolutionPage.h"

#include <cstdint>

class QComboBox;
class QGroupBox;

namespace servotrim {

// The resolution page of the wizard, bound to ResolutionPage; ticks every
// 25 ms while open.
class ResolutionDialog : public WizardPage<ResolutionPage> {
    Q_OBJECT
public:
    explicit ResolutionDialog(ResolutionPage& logic, QWidget* parent = nullptr);

protected:
    void refresh(bool all) override;

private:
    std::uint32_t shown_ = ~std::uint32_t{0};

    QGroupBox* group_;
    QComboBox* list_;
};

} // namespace servotrim
