// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/OriginSearchDialog.h"

#include "gui/QtUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidget>

namespace servotrim {

namespace {

constexpr int kTickMs = 25;

} // namespace

// Builds four rows: source, automatic, direction and torque. Radio captions and direction items
// are copied once, here; the row labels, the checked radios, the selected direction and the torque
// text come from refresh().
OriginSearchDialog::OriginSearchDialog(OriginSearchPage& logic, QWidget* parent) : WizardPage(logic, kTickMs, parent)
{
    setObjectName(QStringLiteral("originSetDialog"));
    setWindowTitle(toQt(OriginSearchPage::kTitle));

    // The order has to follow the label indexes of OriginSearchPage, which the grid below uses to
    // place each label. More names than kCaptionCount would not compile, but fewer would leave
    // null names at the end.
    const std::array<const char*, OriginSearchPage::kCaptionCount> labelNames{"sourceLabel", "automaticLabel",
                                                                              "directionLabel", "torqueLabel"};
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QString::fromLatin1(labelNames[i]));
    }

    // Each radio group in a widget of its own; the logic decides which radio is on.
    auto* sourceBox = new QWidget(this);
    auto* sourceColumn = new QVBoxLayout(sourceBox);
    // Without margins of its own, the box lines up with the plain fields in the same grid column.
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    const std::array<const char*, 5> sourceNames{"stopperRadio", "sensorRadio", "zPhaseRadio", "stopperZPhaseRadio",
                                                 "sensorZPhaseRadio"};
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        sources_[i] = new QRadioButton(toQt(OriginSearchPage::kSources[i]), sourceBox);
        sources_[i]->setObjectName(QString::fromLatin1(sourceNames[i]));
        sources_[i]->setAutoExclusive(false);
        sourceColumn->addWidget(sources_[i]);
        // Sends the position of the radio, 0 to 4 from the top, which is the same number refresh()
        // compares with c.source.
        connect(sources_[i], &QRadioButton::clicked, this, [page = this, index = static_cast<int>(i)] {
            page->act([page, index] { page->logic_.onSourceClicked(index); });
        });
    }

    auto* automaticBox = new QWidget(this);
    auto* automaticRow = new QHBoxLayout(automaticBox);
    automaticRow->setContentsMargins(0, 0, 0, 0);
    // The numbers sent are positions and not truth values: the "on" radio is 0 and the "off" radio
    // is 1.
    const std::array<const char*, 2> automaticNames{"automaticOnRadio", "automaticOffRadio"};
    for (std::size_t i = 0; i < automatic_.size(); ++i) {
        automatic_[i] = new QRadioButton(toQt(OriginSearchPage::kAutomatic[i]), automaticBox);
        automatic_[i]->setObjectName(QString::fromLatin1(automaticNames[i]));
        automatic_[i]->setAutoExclusive(false);
        automaticRow->addWidget(automatic_[i]);
        connect(automatic_[i], &QRadioButton::clicked, this, [page = this, index = static_cast<int>(i)] {
            page->act([page, index] { page->logic_.onAutomaticClicked(index); });
        });
    }
    automaticRow->addStretch(1);

    direction_ = new QComboBox(this);
    direction_->setObjectName(QStringLiteral("directionList"));
    // Filled once and not rebuilt by refresh(), so the logic's item order must stay as it is while
    // the dialog exists.
    for (const auto& item : logic_.controls().directionItems)
        direction_->addItem(toQt(item));
    torque_ = new QLineEdit(this);
    torque_->setObjectName(QStringLiteral("torqueEdit"));

    auto* grid = new QGridLayout;
    // Aligned to the top because the source radios beside it are five rows high; centred, the
    // label would stand next to the middle one.
    grid->addWidget(labels_[OriginSearchPage::SourceLabel], 0, 0, Qt::AlignTop);
    grid->addWidget(sourceBox, 0, 1);
    grid->addWidget(labels_[OriginSearchPage::AutomaticLabel], 1, 0);
    grid->addWidget(automaticBox, 1, 1);
    grid->addWidget(labels_[OriginSearchPage::DirectionLabel], 2, 0);
    grid->addWidget(direction_, 2, 1);
    grid->addWidget(labels_[OriginSearchPage::TorqueLabel], 3, 0);
    grid->addWidget(torque_, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(stepButtons());
    setMinimumWidth(380);

    // The activated signal reports only operator choices, so the selection that refresh() makes
    // does not come back as one.
    connect(direction_, &QComboBox::activated, this,
            [page = this](int row) { page->act([page, row] { page->logic_.onDirectionSelected(row); }); });
    // textEdited only: the torque the logic shows is no operator edit. Taken at
    // once, even mid-tick, so the page value always matches the field.
    connect(torque_, &QLineEdit::textEdited, this,
            [page = this](const QString& text) { page->logic_.onTorqueEdited(text.toStdString()); });
}

// Four separate revisions keep the parts independent: new labels do not touch the torque field
// while the operator types in it. Each revision is remembered before its widgets are written.
void OriginSearchDialog::refresh(bool all)
{
    const auto& c = logic_.controls();

    if (all || labelsShown_ != c.labelsRevision) {
        labelsShown_ = c.labelsRevision;
        for (std::size_t i = 0; i < labels_.size(); ++i)
            labels_[i]->setText(toQt(c.labels[i]));
    }
    if (all || radiosShown_ != c.radiosRevision) {
        radiosShown_ = c.radiosRevision;
        // A source or automatic value that matches no position leaves that whole group unchecked.
        for (std::size_t i = 0; i < sources_.size(); ++i)
            sources_[i]->setChecked(c.source == static_cast<int>(i));
        for (std::size_t i = 0; i < automatic_.size(); ++i)
            automatic_[i]->setChecked(c.automatic == static_cast<int>(i));
    }
    if (all || directionShown_ != c.directionRevision) {
        directionShown_ = c.directionRevision;
        const QSignalBlocker block(direction_);
        direction_->setCurrentIndex(c.direction);
    }
    if (all || torqueShown_ != c.torqueRevision) {
        torqueShown_ = c.torqueRevision;
        const QString text = toQt(c.torqueText);
        // Writing the text moves the cursor to the end and drops the selection and undo history.
        // After an operator edit the page may hold the very text already in the field, for example
        // "30" in both, and then the field is left alone.
        if (torque_->text() != text)
            torque_->setText(text);
    }
}

} // namespace servotrim
