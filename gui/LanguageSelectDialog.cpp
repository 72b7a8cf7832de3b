// SPDX-License-Identifier: Apache-2.0
#include "gui/LanguageSelectDialog.h"

#include "app/LanguageSelect.h"
#include "gui/QtUi.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace servotrim {

LanguageSelectDialog::LanguageSelectDialog(AppState& state, QWidget* parent) : QDialog(parent)
{
    // Held by shared_ptr because the two radio lambdas still need it after the constructor has
    // returned; the last copy goes with the connections.
    auto logic = std::make_shared<LanguageSelect>(state.settings, state.coordination);
    // Comes before the title, radio states and hint are read from the logic below; keep that
    // order.
    logic->onOpened();
    setWindowTitle(toQt(LanguageSelect::kTitle));
    setObjectName(QStringLiteral("languageDialog"));

    auto* group = new QGroupBox(toQt(logic->groupTitle()), this);
    auto* english = new QRadioButton(toQt(LanguageSelect::kEnglishCaption), group);
    auto* japanese = new QRadioButton(toQt(LanguageSelect::kJapaneseCaption), group);
    english->setObjectName(QStringLiteral("englishRadio"));
    japanese->setObjectName(QStringLiteral("japaneseRadio"));
    // Makes the pair exclusive; the group only links the buttons, while the group box stays their
    // parent.
    auto* buttons = new QButtonGroup(this);
    buttons->addButton(english);
    buttons->addButton(japanese);
    // Set from the logic, not by a click: setChecked() emits toggled but not clicked, so opening
    // the dialog never calls onEnglishChosen() or onJapaneseChosen().
    english->setChecked(logic->englishOn());
    japanese->setChecked(logic->japaneseOn());
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(english);
    groupLayout->addWidget(japanese);

    auto* hint = new QLabel(toQt(logic->hintText()), this);
    hint->setStyleSheet(colourStyle(LanguageSelect::kHintColour));
    auto* ok = new QPushButton(toQt(LanguageSelect::kOkCaption), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // OK only closes the dialog; it has nothing left to store.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The choice applies at once, so Escape keeps it too.
    connect(english, &QRadioButton::clicked, this, [logic] { logic->onEnglishChosen(); });
    connect(japanese, &QRadioButton::clicked, this, [logic] { logic->onJapaneseChosen(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(hint);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace servotrim
