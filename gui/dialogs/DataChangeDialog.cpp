// SPDX-License-Identifier: Apache-2.0
#include "gui/dialogs/DataChangeDialog.h"

#include "gui/QtUi.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace servotrim {

// The message passes through the question's logic first: onOpened() has to run before message() is
// read for the label.
DataChangeDialog::DataChangeDialog(std::string_view message, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dataChangeDialog"));
    logic_.onOpened(message);
    setWindowTitle(toQt(DataChangeQuestion::kTitle));
    // The constant counts in steps of 255 and Qt wants 0.0 to 1.0; dividing by 255.0 avoids an
    // integer division.
    setWindowOpacity(DataChangeQuestion::kOpacity / 255.0);

    // The callers' messages break their lines with CR LF.
    QString text = toQt(logic_.message());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* shown = new QLabel(text, this);
    shown->setObjectName(QStringLiteral("dataChangeMessage"));
    // Shown as it stands, so a "<" in a message is not taken for markup.
    shown->setTextFormat(Qt::PlainText);
    shown->setStyleSheet(colourStyle(DataChangeQuestion::kMessageColour));
    QFont heavy = font();
    heavy.setPixelSize(DataChangeQuestion::kButtonFontPixels);
    heavy.setWeight(QFont::Black);
    auto makeButton = [&](std::string_view caption, const char* name) {
        auto* b = new QPushButton(toQt(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(heavy);
        b->setAutoDefault(false);
        return b;
    };
    auto* back = makeButton(DataChangeQuestion::kReturnCaption, "returnButton");
    auto* save = makeButton(DataChangeQuestion::kDataSaveCaption, "dataSaveButton");
    auto* discard = makeButton(DataChangeQuestion::kCancelCaption, "cancelButton");
    connect(back, &QPushButton::clicked, this, [this] { finish(logic_.onReturn()); });
    connect(save, &QPushButton::clicked, this, [this] { finish(logic_.onDataSave()); });
    connect(discard, &QPushButton::clicked, this, [this] { finish(logic_.onCancel()); });

    auto* row = new QHBoxLayout;
    row->addWidget(back);
    row->addWidget(save);
    row->addWidget(discard);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shown);
    layout->addLayout(row);
}

// Ends the dialog only when the logic answers Close; other actions leave it open. chosen_ is set
// first, so a close event that follows does not ask the logic again.
void DataChangeDialog::finish(DataChangeQuestion::Action action)
{
    if (action != DataChangeQuestion::Action::Close)
        return;
    chosen_ = true;
    accept();
}

void DataChangeDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog itself would reject on Escape and press a default button on Enter; here the logic
    // decides both.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finish(event->key() == Qt::Key_Escape ? logic_.onEscape() : logic_.onEnter());
        return;
    }
    QDialog::keyPressEvent(event);
}

void DataChangeDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window by its frame counts as an answer too, unless one was already given.
    if (!chosen_)
        finish(logic_.onCloseBox());
    // If finish() left the dialog visible, the base class calls the empty reject() and then
    // ignores the event, so the window stays.
    QDialog::closeEvent(event);
}

} // namespace servotrim
