// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/ControlTypeDialog.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace servotrim {

namespace {

constexpr int kTickMs = 50;
// Used both for the pixmap request and for the fixed label size, so the two stay equal and a
// picture is neither clipped nor padded by a label of another size.
constexpr int kPictureSize = 32;

// The radios from the top with the K91 value each stands for.
constexpr std::array<int, 3> kRadioTypes{ControlTypePage::kDirect, ControlTypePage::kIo, ControlTypePage::kPulse};

// Turns each CR LF pair into a single LF so that a line break in the page text gives one plain
// newline in a label: "a\r\nb" becomes "a\nb". A lone CR or LF passes through unchanged.
QString labelText(std::string_view text) { return toQt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// The label belongs to the parent, which deletes it. Its size is fixed, so a long wrapped note
// beside it cannot stretch or squeeze the picture column.
QLabel* pictureLabel(bool red, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(warningPicture(red).pixmap(kPictureSize, kPictureSize));
    label->setFixedSize(kPictureSize, kPictureSize);
    return label;
}

} // namespace

// Builds the widgets and wires clicks to the logic. Group titles, descriptions, notes and the
// status stay empty here, because refresh() fills them from the logic's controls(). Only widgets
// that refresh() touches are kept as members; the others live on through their Qt parent.
ControlTypeDialog::ControlTypeDialog(ControlTypePage& logic, QWidget* parent) : WizardPage(logic, kTickMs, parent)
{
    setObjectName(QStringLiteral("tool1Dialog"));
    setWindowTitle(toQt(ControlTypePage::kTitle));

    auto* exit = eventButton<&ControlTypePage::onExit>(ControlTypePage::kExitCaption, "exitButton");
    auto* cancel = eventButton<&ControlTypePage::onCancel>(ControlTypePage::kCancelCaption, "cancelButton");
    // Kept as a member, unlike Exit and Cancel, because refresh() switches it on and off.
    next_ = eventButton<&ControlTypePage::onNext>(ControlTypePage::kNextCaption, "nextButton");

    typeGroup_ = new QGroupBox(this);
    typeGroup_->setObjectName(QStringLiteral("typeGroup"));
    const Rgb blue = ControlTypePage::kTypeGroupColour;
    // The selector names the object, so only this group box gets the coloured title and the two
    // others keep theirs. The object name set above must match the one in the selector, or the
    // colour is silently lost.
    typeGroup_->setStyleSheet(QStringLiteral("QGroupBox#typeGroup::title { color: rgb(%1, %2, %3); }")
                                  .arg(blue.red)
                                  .arg(blue.green)
                                  .arg(blue.blue));
    auto* typeGrid = new QGridLayout(typeGroup_);
    const std::array<std::string_view, 3> captions{ControlTypePage::kDirectCaption, ControlTypePage::kIoCaption,
                                                   ControlTypePage::kPulseCaption};
    const std::array<const char*, 3> radioNames{"directRadio", "ioRadio", "pulseRadio"};
    const std::array<const char*, 3> descriptionNames{"directDescription", "ioDescription", "pulseDescription"};
    // Captions, object names, descriptions and kRadioTypes are all read with the same index. A new
    // or moved radio has to change in each of these arrays, or a click would report the type of
    // another row.
    for (std::size_t i = 0; i < radios_.size(); ++i) {
        radios_[i] = new QRadioButton(toQt(captions[i]), typeGroup_);
        radios_[i]->setObjectName(QString::fromLatin1(radioNames[i]));
        // The logic decides which one is on; a type of 3 or 4 checks none.
        radios_[i]->setAutoExclusive(false);
        descriptions_[i] = new QLabel(typeGroup_);
        descriptions_[i]->setObjectName(QString::fromLatin1(descriptionNames[i]));
        typeGrid->addWidget(radios_[i], static_cast<int>(i), 0);
        typeGrid->addWidget(descriptions_[i], static_cast<int>(i), 1);
        // The clicked signal comes from operator clicks and not from setChecked(), so the radios
        // that refresh() sets do not call back into the logic. The type is captured by value
        // because the lambda outlives the loop.
        connect(radios_[i], &QRadioButton::clicked, this, [page = this, type = kRadioTypes[i]] {
            page->act([page, type] { page->logic_.onTypeClicked(type); });
        });
    }
    typeGrid->setColumnStretch(1, 1);

    auto* notes = new QGroupBox(this);
    auto* notesGrid = new QGridLayout(notes);
    firstNote_ = new QLabel(notes);
    firstNote_->setObjectName(QStringLiteral("firstNote"));
    firstNote_->setWordWrap(true);
    secondNote_ = new QLabel(notes);
    secondNote_->setObjectName(QStringLiteral("secondNote"));
    secondNote_->setWordWrap(true);
    notesGrid->addWidget(pictureLabel(false, notes), 0, 0, Qt::AlignTop);
    notesGrid->addWidget(firstNote_, 0, 1);
    notesGrid->addWidget(pictureLabel(false, notes), 1, 0, Qt::AlignTop);
    notesGrid->addWidget(secondNote_, 1, 1);
    notesGrid->setColumnStretch(1, 1);

    statusGroup_ = new QGroupBox(this);
    statusGroup_->setObjectName(QStringLiteral("statusGroup"));
    status_ = new QLabel(statusGroup_);
    status_->setObjectName(QStringLiteral("statusText"));
    // Reserves three lines of text, so a status of one to three lines does not change the height
    // of the group.
    status_->setMinimumHeight(3 * status_->fontMetrics().height());
    statusWarning_ = new QLabel(statusGroup_);
    statusWarning_->setObjectName(QStringLiteral("statusWarning"));
    statusWarning_->setFixedSize(kPictureSize, kPictureSize);
    // Hidden, it keeps its place: the status text does not jump.
    QSizePolicy keepPlace = statusWarning_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    statusWarning_->setSizePolicy(keepPlace);
    auto* statusRow = new QHBoxLayout(statusGroup_);
    statusRow->addWidget(statusWarning_, 0, Qt::AlignTop);
    statusRow->addWidget(status_, 1);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(exit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(next_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(typeGroup_);
    layout->addWidget(notes);
    layout->addWidget(statusGroup_);
    layout->addLayout(buttons);
    setMinimumWidth(560);
}

// Each part has its own revision, so a tick rewrites only what the logic changed since the last
// call. With all set, every remembered revision is ignored, which the base class uses when the
// page is shown.
void ControlTypeDialog::refresh(bool all)
{
    const auto& c = logic_.controls();

    if (all || captionsShown_ != c.captionsRevision) {
        captionsShown_ = c.captionsRevision;
        typeGroup_->setTitle(toQt(c.typeGroupTitle));
        for (std::size_t i = 0; i < descriptions_.size(); ++i)
            descriptions_[i]->setText(labelText(c.descriptions[i]));
        statusGroup_->setTitle(toQt(c.statusGroupTitle));
        firstNote_->setText(labelText(c.firstNote));
        secondNote_->setText(labelText(c.secondNote));
    }

    if (all || typeShown_ != c.typeRevision) {
        typeShown_ = c.typeRevision;
        // Compares K91 values and not row numbers, so the order of the radios is free as long as
        // kRadioTypes follows it.
        for (std::size_t i = 0; i < radios_.size(); ++i)
            radios_[i]->setChecked(c.checkedType == kRadioTypes[i]);
    }

    if (all || statusShown_ != c.statusRevision) {
        statusShown_ = c.statusRevision;
        status_->setText(labelText(c.status));
        status_->setStyleSheet(colourStyle(c.statusColour));
    }

    // The warning is compared by its three flags, packed into one number from 0 to 7. Visible and
    // red but not enabled gives 1 + 0 + 4 = 5. The starting value -1 lies outside that range, so
    // the first call always sets the picture.
    const int warning = (c.warningVisible ? 1 : 0) | (c.warningEnabled ? 2 : 0) | (c.warningRed ? 4 : 0);
    if (all || warningShown_ != warning) {
        warningShown_ = warning;
        statusWarning_->setPixmap(warningPicture(c.warningRed).pixmap(kPictureSize, kPictureSize));
        statusWarning_->setEnabled(c.warningEnabled);
        statusWarning_->setVisible(c.warningVisible);
    }

    // Compared with the button itself and not with a remembered copy, so this needs no revision
    // and no check of all.
    if (next_->isEnabled() != c.nextEnabled)
        next_->setEnabled(c.nextEnabled);
}

} // namespace servotrim
