/*
 * Builds three small dialogs in code: a fixed version text, a choice between English and Japanese,
 * and a question with three buttons. The last two share a pattern: the constructor makes a logic
 * object over AppState, calls onOpened() on it, fills the widgets from it and hands it to the
 * button lambdas. Those lambdas hold it by shared_ptr, so it outlives the constructor and goes
 * with the connections. In SaveInfoDialog the buttons and closeEvent() meet in chosen_, which is
 * set before accept() and tested when a close is asked for.
 */
#include "gui/Dialogs.h"

#include "app/LanguageSelect.h"
#include "gui/QtUi.h"
#include "pages/dialogs/SaveInfo.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace servotrim {

namespace {
QString colourStyle(Rgb c) { return QStringLiteral("color: rgb(%1, %2, %3);").arg(c.red).arg(c.green).arg(c.blue); }
} // namespace

SoftVersionDialog::SoftVersionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Soft Version"));
    auto* text = new QLabel(QStringLiteral("SoftVersion :  Ver1.00"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // The default button is the one Enter clicks, so Enter closes this dialog as OK does.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

LanguageSelectDialog::LanguageSelectDialog(AppState& state, QWidget* parent) : QDialog(parent)
{
    auto logic = std::make_shared<LanguageSelect>(state);
    logic->onOpened();
    setWindowTitle(toQt(LanguageSelect::kTitle));

    auto* group = new QGroupBox(toQt(logic->groupTitle()), this);
    auto* english = new QRadioButton(toQt(LanguageSelect::kEnglishCaption), group);
    auto* japanese = new QRadioButton(toQt(LanguageSelect::kJapaneseCaption), group);
    auto* buttons = new QButtonGroup(this);
    buttons->addButton(english);
    buttons->addButton(japanese);
    // The connections below use clicked, which setChecked() does not emit, so filling in the
    // stored choice never counts as a new one.
    english->setChecked(logic->englishOn());
    japanese->setChecked(logic->japaneseOn());
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(english);
    groupLayout->addWidget(japanese);

    auto* hint = new QLabel(toQt(logic->hintText()), this);
    hint->setStyleSheet(colourStyle(LanguageSelect::kHintColour));
    auto* ok = new QPushButton(toQt(LanguageSelect::kOkCaption), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The choice applies at once, so Escape keeps it too.
    connect(english, &QRadioButton::clicked, this, [logic] { logic->onEnglishChosen(); });
    connect(japanese, &QRadioButton::clicked, this, [logic] { logic->onJapaneseChosen(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(hint);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

SaveInfoDialog::SaveInfoDialog(AppState& state, QWidget* parent) : QDialog(parent)
{
    auto logic = std::make_shared<SaveInfo>(state);
    logic->onOpened();
    setWindowTitle(toQt(SaveInfo::kTitle));
    // Qt wants 0.0 to 1.0, so a 0 to 255 value is scaled: 204 gives 0.8. The divisor must stay
    // 255.0, as a whole-number division would give 0 for 204.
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
        // A focused auto-default button clicks itself on Enter before the dialog's keyPressEvent()
        // could swallow the key.
        b->setAutoDefault(false);
        return b;
    };
    auto* back = makeButton(SaveInfo::kReturnCaption);
    auto* save = makeButton(SaveInfo::kDataSaveCaption);
    auto* discard = makeButton(SaveInfo::kCancelCaption);
    // Any action other than Close leaves the dialog up. The lambda is copied into each connection,
    // so it may capture nothing local by reference.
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

// Turns away a close that comes before a button was chosen, such as one from the window system;
// hiding the close box alone would not stop that.
void SaveInfoDialog::closeEvent(QCloseEvent* event)
{
    if (!chosen_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace servotrim
