// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/InputPulseTypeDialog.h"

#include "gui/QtUi.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace servotrim {

namespace {

constexpr int kTickMs = 25;

} // namespace

// The radios get their captions here, once, while the group title and the checked radio come from
// refresh(). The Next and Cancel style buttons are supplied by stepButtons().
InputPulseTypeDialog::InputPulseTypeDialog(InputPulseTypePage& logic, QWidget* parent)
    : WizardPage(logic, kTickMs, parent)
{
    setObjectName(QStringLiteral("configPulseDialog"));
    setWindowTitle(toQt(InputPulseTypePage::kTitle));

    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("pulseTypeGroup"));
    auto* column = new QVBoxLayout(group_);
    // In the order of kTypes: the same index picks the caption, the object name and the number
    // sent to onTypeClicked().
    const std::array<const char*, 3> names{"cwCcwRadio", "pulseDirRadio", "abPhaseRadio"};
    for (std::size_t i = 0; i < radios_.size(); ++i) {
        radios_[i] = new QRadioButton(toQt(InputPulseTypePage::kTypes[i]), group_);
        radios_[i]->setObjectName(QString::fromLatin1(names[i]));
        // The logic decides which one is on.
        radios_[i]->setAutoExclusive(false);
        column->addWidget(radios_[i]);
        connect(radios_[i], &QRadioButton::clicked, this, [page = this, index = static_cast<int>(i)] {
            page->act([page, index] { page->logic_.onTypeClicked(index); });
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addLayout(stepButtons());
    setMinimumWidth(360);
}

// One revision covers the title and the radios, so either change rewrites both.
void InputPulseTypeDialog::refresh(bool all)
{
    const auto& c = logic_.controls();
    if (!all && shown_ == c.revision)
        return;
    shown_ = c.revision;
    group_->setTitle(toQt(c.groupTitle));
    // With c.checked at 1 only the second radio is on. A value outside 0 to 2 matches no index and
    // leaves all three off.
    for (std::size_t i = 0; i < radios_.size(); ++i)
        radios_[i]->setChecked(c.checked == static_cast<int>(i));
}

} // namespace servotrim
