// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/ResolutionDialog.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace servotrim {

namespace {

constexpr int kTickMs = 25;

} // namespace

// Only the group box and the list are kept as members, since refresh() changes nothing else. The
// captions of the step buttons and the wiring behind them come from stepButtons().
ResolutionDialog::ResolutionDialog(ResolutionPage& logic, QWidget* parent) : WizardPage(logic, kTickMs, parent)
{
    setObjectName(QStringLiteral("initResoultionDialog"));
    setWindowTitle(toQt(ResolutionPage::kTitle));

    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("resolutionGroup"));
    auto* picture = new QLabel(group_);
    picture->setObjectName(QStringLiteral("rotationPicture"));
    picture->setPixmap(rotationPicture());
    auto* equals = new QLabel(QStringLiteral("="), group_);
    QFont big = equals->font();
    big.setPixelSize(28);
    big.setBold(true);
    equals->setFont(big);
    list_ = new QComboBox(group_);
    list_->setObjectName(QStringLiteral("resolutionList"));
    // The rows are read once, so the logic needs its items before this dialog is built. A row
    // number is then the index that onSelected() receives and c.selected returns.
    for (const auto& item : logic_.controls().items)
        list_->addItem(toQt(item));
    auto* groupRow = new QHBoxLayout(group_);
    groupRow->addWidget(picture);
    groupRow->addWidget(equals);
    groupRow->addWidget(list_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addLayout(stepButtons());

    connect(list_, &QComboBox::activated, this,
            [page = this](int row) { page->act([page, row] { page->logic_.onSelected(row); }); });
}

// Does nothing while the revision is the one last shown, so idle ticks do not touch the list.
void ResolutionDialog::refresh(bool all)
{
    const auto& c = logic_.controls();
    if (!all && shown_ == c.revision)
        return;
    shown_ = c.revision;
    group_->setTitle(toQt(c.groupTitle));
    // Holds back the list's change signals while the logic's own choice is shown. An index of -1
    // would leave no row selected.
    const QSignalBlocker block(list_);
    list_->setCurrentIndex(c.selected);
}

} // namespace servotrim
