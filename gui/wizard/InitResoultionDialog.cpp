/*
 * Shows a rotation picture, an equals sign and a list to pick a resolution from, and leaves the
 * decisions to the page logic. Operator input goes one way: a list choice or a button click
 * reaches a handler of the logic through act(). State comes back through refresh(), which reads
 * controls() and updates the widgets when its revision differs from the one last shown. The list
 * rows are copied once, in the constructor, so the logic must have its items ready before the
 * dialog is built.
 */
#include "gui/wizard/InitResoultionDialog.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace servotrim {

namespace {

constexpr int kTickMs = 25;

} // namespace

InitResoultionDialog::InitResoultionDialog(InitResoultion& logic, QWidget* parent)
    : WizardDialog(kTickMs, parent), logic_(logic)
{
    setObjectName(QStringLiteral("initResoultionDialog"));
    setWindowTitle(toQt(InitResoultion::kTitle));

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
    // Row numbers in the list equal indexes into the logic's items; onSelected() and the selected
    // index both rely on that order.
    for (const auto& item : logic_.controls().items)
        list_->addItem(toQt(item));
    auto* groupRow = new QHBoxLayout(group_);
    groupRow->addWidget(picture);
    groupRow->addWidget(equals);
    groupRow->addWidget(list_, 1);

    auto* next = new QPushButton(toQt(InitResoultion::kNextCaption), this);
    next->setObjectName(QStringLiteral("nextButton"));
    auto* cancel = new QPushButton(toQt(InitResoultion::kCancelCaption), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them.
    for (QPushButton* b : {next, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addLayout(buttons);

    // The activated signal is sent for operator choices only, also when the same row is picked
    // again.
    connect(list_, &QComboBox::activated, this,
            [page = this](int row) { page->act([page, row] { page->logic_.onSelected(row); }); });
    connect(next, &QPushButton::clicked, this, [page = this] { page->act([page] { page->logic_.onNext(); }); });
    connect(cancel, &QPushButton::clicked, this, [page = this] { page->act([page] { page->logic_.onCancel(); }); });
}

void InitResoultionDialog::refresh(bool all)
{
    const auto& c = logic_.controls();
    if (!all && shown_ == c.revision)
        return;
    shown_ = c.revision;
    group_->setTitle(toQt(c.groupTitle));
    // Keeps the list from signalling a change that came from the logic. The block ends when the
    // function returns.
    const QSignalBlocker block(list_);
    list_->setCurrentIndex(c.selected);
}

} // namespace servotrim
