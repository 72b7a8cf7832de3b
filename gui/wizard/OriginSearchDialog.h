// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/wizard/WizardDialog.h"
#include "pages/wizard/OriginSearchPage.h"

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace servotrim {

// The origin search page of the wizard, bound to OriginSearchPage; ticks every
// 25 ms while open.
class OriginSearchDialog : public WizardPage<OriginSearchPage> {
    Q_OBJECT
public:
    explicit OriginSearchDialog(OriginSearchPage& logic, QWidget* parent = nullptr);

protected:
    void refresh(bool all) override;

private:
    static constexpr std::uint32_t kNever = ~std::uint32_t{0};
    std::uint32_t labelsShown_ = kNever;
    std::uint32_t radiosShown_ = kNever;
    std::uint32_t directionShown_ = kNever;
    std::uint32_t torqueShown_ = kNever;

    std::array<QLabel*, OriginSearchPage::kCaptionCount> labels_{};
    std::array<QRadioButton*, 5> sources_{};
    std::array<QRadioButton*, 2> automatic_{};
    QComboBox* direction_;
    QLineEdit* torque_;
};

} // namespace servotrim
