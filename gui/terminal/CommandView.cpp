// SPDX-License-Identifier: Apache-2.0
#include "gui/terminal/CommandView.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>

namespace servotrim {

namespace {

// The line's bytes as the boxes show them: CR LF and lone CRs end a line.
QString displayText(std::string_view bytes)
{
    // Latin-1 turns each byte into one character, so no byte value can fail to decode. The
    // explicit size carries zero bytes along instead of ending the text at them.
    QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Pairs must go first: "A\r\nB" becomes "A\nB". Replacing lone CRs first would give "A\n\nB",
    // with an empty line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Red tool tips that wrap at 200 pixels.
QString tipText(std::string_view text)
{
    // Escaped before the line breaks are put in; the other way round, the <br> tags would show as
    // plain text.
    QString html = toQt(text).toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    const Rgb c = CommandPage::kTipColor;
    // The text is filled in last because arg() replaces the lowest-numbered marker it finds. A tip
    // that contained "%2" would otherwise be changed by a later arg().
    return QStringLiteral("<table width=\"%1\"><tr><td style=\"color: rgb(%2, %3, %4);\">%5</td></tr></table>")
        .arg(CommandPage::kTipWidth)
        .arg(c.red)
        .arg(c.green)
        .arg(c.blue)
        .arg(html);
}

// The fixed size leaves 6 pixels around the icon on each side: (76 - 64) / 2. The parent owns the
// button.
QPushButton* quickButton(QuickPicture picture, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(quickPicture(picture));
    b->setIconSize(QSize(64, 64));
    b->setFixedSize(76, 76);
    b->setAutoDefault(false);
    return b;
}

QPlainTextEdit* logBox(const char* name, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, one logged line stays one row; long ones are reached by scrolling
    // sideways.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    // The hint lets Qt choose another typewriter font where no family called "Monospace" exists.
    mono.setStyleHint(QFont::TypeWriter);
    box->setFont(mono);
    return box;
}

} // namespace

CommandView::CommandView(CommandPage& logic, QWidget* parent) : QWidget(parent), logic_(logic)
{
    // Sets the captions straight from the logic. The constructor does not call refresh(), so the
    // logs, the marker text and the edit contents appear with the first refresh() from outside.
    const auto& captions = logic_.controls().captions;
    auto caption = [&](int i) { return toQt(captions[static_cast<std::size_t>(i)]); };

    commandLabel_ = new QLabel(caption(CommandPage::CommandLineLabel), this);
    commandLine_ = new QLineEdit(this);
    commandLine_->setObjectName(QStringLiteral("commandLine"));
    commandLine_->setToolTip(tipText(CommandPage::kCommandLineTip));
    // A QLineEdit has no signal for the Up and Down keys, so eventFilter() picks them out for the
    // history.
    commandLine_->installEventFilter(this);

    editorLabel_ = new QLabel(caption(CommandPage::EditorLabel), this);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("tqlEditor"));
    editor_->setToolTip(tipText(CommandPage::kEditorTip));
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QFont heavy = font();
    heavy.setPixelSize(16);
    heavy.setWeight(QFont::Black);
    send_ = new QPushButton(toQt(CommandPage::kSendCaption), this);
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setFont(heavy);
    send_->setAutoDefault(false);
    clear_ = new QPushButton(caption(CommandPage::ClearButton), this);
    clear_->setObjectName(QStringLiteral("clearButton"));
    clear_->setFont(heavy);
    clear_->setAutoDefault(false);

    sentLabel_ = new QLabel(caption(CommandPage::SentLabel), this);
    sent_ = logBox("sentBox", this);
    receivedLabel_ = new QLabel(caption(CommandPage::ReceivedLabel), this);
    received_ = logBox("receivedBox", this);

    marker_ = new QLabel(this);
    marker_->setObjectName(QStringLiteral("homeMarker"));
    marker_->setStyleSheet(colourStyle(CommandPage::kMarkerColor));
    marker_->setMinimumWidth(40);
    QFont markerFont = font();
    markerFont.setPixelSize(20);
    markerFont.setBold(true);
    marker_->setFont(markerFont);
    graph_ = quickButton(QuickPicture::Graph, "graphButton", this);
    gain_ = quickButton(QuickPicture::Gain, "gainButton", this);
    home_ = quickButton(QuickPicture::Home, "homeButton", this);
    zero_ = quickButton(QuickPicture::Zero, "zeroButton", this);
    save_ = quickButton(QuickPicture::SaveToMotor, "saveButton", this);
    stop_ = quickButton(QuickPicture::Stop, "stopButton", this);

    auto* input = new QVBoxLayout;
    input->addWidget(commandLabel_);
    input->addWidget(commandLine_);
    input->addWidget(editorLabel_);
    input->addWidget(editor_, 1);
    auto* editorButtons = new QHBoxLayout;
    editorButtons->addWidget(send_);
    editorButtons->addWidget(clear_);
    input->addLayout(editorButtons);

    auto* logs = new QVBoxLayout;
    logs->addWidget(sentLabel_);
    logs->addWidget(sent_, 1);
    logs->addWidget(receivedLabel_);
    logs->addWidget(received_, 2);

    auto* columns = new QHBoxLayout;
    columns->addLayout(input, 2);
    columns->addLayout(logs, 3);

    auto* quick = new QHBoxLayout;
    quick->addStretch(1);
    quick->addWidget(marker_);
    for (QPushButton* b : {graph_, gain_, home_, zero_, save_, stop_})
        quick->addWidget(b);

    auto* page = new QVBoxLayout(this);
    page->addLayout(columns, 1);
    page->addLayout(quick);

    // textEdited is not emitted by setText(), so a line written by refresh() is not reported as
    // typed.
    connect(commandLine_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_.onCommandLineEdited(text.toStdString()); });
    connect(commandLine_, &QLineEdit::returnPressed, this, [this] {
        logic_.onCommandLineEnter();
        refresh();
    });
    // QPlainTextEdit has no textEdited signal, and textChanged fires for program writes too.
    // settingEditor_ marks those, so that refresh() does not report the logic's own text back to
    // it.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingEditor_)
            logic_.onEditorEdited(editor_->toPlainText().toStdString());
    });
    // One table joins the buttons to their handlers, so they all share the same connect: run the
    // handler, then refresh. A new quick button needs an entry here and one in the row layout
    // above.
    const std::pair<QPushButton*, void (CommandPage::*)()> buttons[] = {
        {send_, &CommandPage::onSend}, {clear_, &CommandPage::onClear}, {graph_, &CommandPage::onGraph},
        {gain_, &CommandPage::onGain}, {home_, &CommandPage::onHome},   {zero_, &CommandPage::onZero},
        {save_, &CommandPage::onSave}, {stop_, &CommandPage::onStop}};
    for (const auto& [button, handler] : buttons) {
        // The handler is captured by value because the table is local to the constructor; a
        // reference would dangle by the time of the first click.
        connect(button, &QPushButton::clicked, this, [page = this, logic = &logic_, h = handler] {
            (logic->*h)();
            page->refresh();
        });
    }
}

bool CommandView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == commandLine_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // refresh() brings the recalled line into the field at once. Returning true then keeps
            // the key from the line edit and from its parents.
            key == Qt::Key_Up ? logic_.onHistoryUp() : logic_.onHistoryDown();
            refresh();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandView::tick()
{
    // The widgets are refreshed only when run() reports true; a refused tick leaves them as they
    // are.
    if (tickGuard_.run([this] { logic_.tick(); }))
        refresh();
}

// Appends when the log merely grew, and otherwise replaces the whole text, as after a clear or
// when earlier bytes changed. With "OK\r\n" shown and "OK\r\nRS" in the log, just "RS" is added.
// The caller passes a separate shown string for each box.
void CommandView::showLog(QPlainTextEdit* box, const std::string& log, std::string& shown)
{
    if (!shown.empty() && log.size() > shown.size() && log.compare(0, shown.size(), shown) == 0) {
        // Only the new tail: the box keeps its earlier text.
        QTextCursor end(box->document());
        // A cursor of its own inserts the tail, so the box's visible cursor and the operator's
        // selection are not used for it.
        end.movePosition(QTextCursor::End);
        end.insertText(displayText(std::string_view(log).substr(shown.size())));
    } else {
        box->setPlainText(displayText(log));
    }
    // Keeps the raw bytes, not the displayed text, because the conversion changes lengths: "A\r\n"
    // is three bytes but two characters on screen. Comparing the log with the box's contents would
    // therefore fail.
    shown = log;
    // Scrolls to the newest line after each update, even if the operator had scrolled up.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void CommandView::refresh()
{
    const auto& c = logic_.controls();
    if (commandLineShown_ != c.commandLineRevision) {
        commandLineShown_ = c.commandLineRevision;
        commandLine_->setText(QString::fromStdString(c.commandLineText));
        // The false means no selection: the cursor goes behind the text, so a recalled line can be
        // extended straight away.
        commandLine_->end(false);
    }
    if (editorShown_ != c.editorRevision) {
        editorShown_ = c.editorRevision;
        // textChanged is emitted inside setPlainText(), so the flag needs to cover no more than
        // that call.
        settingEditor_ = true;
        editor_->setPlainText(QString::fromStdString(c.editorText));
        settingEditor_ = false;
    }
    if (sentShown_ != c.sentRevision) {
        sentShown_ = c.sentRevision;
        showLog(sent_, c.sentLog, sentShownText_);
    }
    if (receivedShown_ != c.receivedRevision) {
        receivedShown_ = c.receivedRevision;
        showLog(received_, c.receivedLog, receivedShownText_);
    }
    // The marker and the home picture have no revision and are compared by value.
    if (markerShown_ != c.marker) {
        markerShown_ = c.marker;
        marker_->setText(toQt(c.marker));
    }
    if (homeShown_ != static_cast<int>(c.homePicture)) {
        homeShown_ = static_cast<int>(c.homePicture);
        // Orange alone selects the running picture; any other value shows the plain home icon.
        home_->setIcon(quickPicture(c.homePicture == CommandPage::HomePicture::Orange ? QuickPicture::HomeRunning
                                                                                      : QuickPicture::Home));
    }
    // Rewrites the five captions that the constructor took from the logic. The Send button is left
    // out because its caption is a constant.
    if (captionsShown_ != c.captionsRevision) {
        captionsShown_ = c.captionsRevision;
        auto caption = [&](int i) { return toQt(c.captions[static_cast<std::size_t>(i)]); };
        commandLabel_->setText(caption(CommandPage::CommandLineLabel));
        editorLabel_->setText(caption(CommandPage::EditorLabel));
        sentLabel_->setText(caption(CommandPage::SentLabel));
        receivedLabel_->setText(caption(CommandPage::ReceivedLabel));
        clear_->setText(caption(CommandPage::ClearButton));
    }
}

} // namespace servotrim
