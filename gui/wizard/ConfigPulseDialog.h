#pragma once

#include "gui/wizard/WizardDialog.h"
#include "pages/wizard/ConfigPulse.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QRadioButton;

namespace servotrim {

// The input pulse type page of the wizard, bound to ConfigPulse; ticks every
// 25 ms while open.
class ConfigPulseDialog : public WizardDialog {
    Q_OBJECT
public:
    explicit ConfigPulseDialog(ConfigPulse& logic, QWidget* parent = nullptr);

protected:
    void openLogic() override { logic_.onOpened(); }
    void tickLogic() override { logic_.tick(); }
    void escapeLogic() override { logic_.onEscape(); }
    bool logicOpen() const override { return logic_.isOpen(); }
    void refresh(bool all) override;

private:
    ConfigPulse& logic_;
    std::uint32_t shown_ = ~std::uint32_t{0};

    QGroupBox* group_;
    std::array<QRadioButton*, 3> radios_{};
};

} // namespace servotrim
