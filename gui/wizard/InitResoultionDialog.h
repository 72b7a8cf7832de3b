#pragma once

#include "gui/wizard/WizardDialog.h"
#include "pages/wizard/InitResoultion.h"

#include <cstdint>

class QComboBox;
class QGroupBox;

namespace servotrim {

// The resolution page of the wizard, bound to InitResoultion; ticks every
// 25 ms while open.
class InitResoultionDialog : public WizardPage<InitResoultion> {
    Q_OBJECT
public:
    explicit InitResoultionDialog(InitResoultion& logic, QWidget* parent = nullptr);

protected:
    void refresh(bool all) override;

private:
    std::uint32_t shown_ = ~std::uint32_t{0};

    QGroupBox* group_;
    QComboBox* list_;
};

} // namespace servotrim
