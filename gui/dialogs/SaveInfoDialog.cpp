/*
 * Asks the operator to choose between three buttons and closes only when one of them is accepted.
 * The constructor opens the SaveInfo logic on the application state, shows its message and
 * connects the buttons to it. Each click asks the logic for an action, and Close sets chosen_
 * before accepting the dialog. The key and close handlers block the other ways out until then.
 */
#include "gui/dialogs/SaveInfoDialog.h"

#include "gui/QtUi.h"
#include "pages/dialogs/SaveInfo.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace servotrim {

SaveInfoDialog::SaveInfoDialog(AppState& state, QWidget* parent) : QDialog(parent)
{
    // The button handlers hold copies of this pointer, so the logic lives as long as their
    // connections.
    auto logic = std::make_shared<SaveInfo>(state);
    logic->onOpened();
    setWindowTitle(toQt(SaveInfo::kTitle));
    setWindowOpacity(SaveInfo::kOpacity / 255.0);
    setWindowFlag(Qt::WindowCloseButtonHint, false);

    auto* message = new QLabel(toQt(logic->message()), this);
    message->setStyleSheet(colourStyle(SaveInfo::kMessageColour));
    QFont heavy = font();
    heavy.setPixelSize(SaveInfo::kButtonFontPixels);
    heavy.setWeight(QFont::Black);
    auto makeButton = [&](std::string_view caption) {
        auto* b = new QPushButton(toQt(caption), this);
        b->setFont(heavy);
        b->setAutoDefault(false);
        return b;
    };
    auto* back = makeButton(SaveInfo::kReturnCaption);
    auto* save = makeButton(SaveInfo::kDataSaveCaption);
    auto* discard = makeButton(SaveInfo::kCancelCaption);
    // Captured by value in each handler, because this local is gone when a click arrives.
    auto close = [this](SaveInfo::Action action) {
        if (action == SaveInfo::Action::Close) {
            chosen_ = true;
            accept();
        }
    };
    connect(back, &QPushButton::clicked, this, [logic, close] { close(logic->onReturn()); });
    connect(save, &QPushButton::clicked, this, [logic, close] { close(logic->onDataSave()); });
    connect(discard, &QPushButton::clicked, this, [logic, close] { close(logic->onCancel()); });

    auto* row = new QHBoxLayout;
    row->addWidget(back);
    row->addWidget(save);
    row->addWidget(discard);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(row);
}

void SaveInfoDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do nothing: only the three buttons close it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void SaveInfoDialog::closeEvent(QCloseEvent* event)
{
    // A close can still be requested without the title bar button, so it is refused until a choice
    // was made.
    if (!chosen_) {
        event->ignore();
    } else {
        QDialog::closeEvent(event);
    }
}

} // namespace servotrim
