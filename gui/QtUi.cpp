// SPDX-License-Identifier: Apache-2.0
#include "gui/QtUi.h"

#include "gui/connection/CompareDialog.h"
#include "gui/dialogs/DataChangeDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace servotrim {

// The length is passed along because a string_view need not end in a null character.
QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QtUi::QtUi() { main_.over = nullptr; }

QtUi::~QtUi() = default;

// Finds or makes the queue of one dialog. Null is tested first, as a queue whose over has turned
// null would otherwise match it. Timers keep pointers to queues, so the container must not move
// its entries when others come or go.
QtUi::Queue& QtUi::queueFor(QWidget* dialog)
{
    if (dialog == nullptr)
        return main_;
    for (Queue& q : onTop_) {
        if (q.over == dialog)
            return q;
    }
    Queue& q = onTop_.emplace_back();
    q.over = dialog;
    return q;
}

// The main queue is told apart by its address, not by its over. An on-top queue whose over is null
// falls back to parent_.
QWidget* QtUi::ownerOf(const Queue& queue) const
{
    if (&queue != &main_)
        return queue.over != nullptr ? queue.over.data() : parent_.data();
    // A window the operator works in (the graph window's choosers) keeps its
    // boxes in front of it.
    QWidget* active = QApplication::activeWindow();
    return active != nullptr && active->isVisible() ? active : parent_.data();
}

// Every box goes through here and shows from the event loop, after the asking call has returned.
// Callers therefore pass lambdas that own their text, not views of it.
void QtUi::showLater(std::function<void(QWidget*)> show)
{
    Queue& queue = queueFor(askingDialog_);
    queue.pending.push_back(std::move(show));
    schedule(queue);
}

// Lets at most one timer wait for a queue that has not begun showing.
void QtUi::schedule(Queue& queue)
{
    if (queue.scheduled || queue.showing)
        return; // the running queue shows it after the one that is up
    queue.scheduled = true;
    // Tied to this object: a queue that is gone shows nothing.
    QTimer::singleShot(0, &lifetime_, [this, q = &queue] { showQueued(*q); });
}

// Shows what waits in the main queue at once. A timer already set for it then finds the queue
// empty and does nothing.
void QtUi::showPending() { showQueued(main_); }

// Shows one box after another until the queue is empty. Each box runs its own event loop, in which
// more requests may arrive: with A up and B waiting, a new C is appended and the order stays A, B,
// C. The showing flag stops a nested call from opening B over A.
void QtUi::showQueued(Queue& queue)
{
    queue.scheduled = false;
    if (queue.showing)
        return;
    queue.showing = true;
    while (!queue.pending.empty()) {
        // Taken out before it runs, so a request added meanwhile cannot disturb it.
        auto show = std::move(queue.pending.front());
        queue.pending.pop_front();
        beforeDialog();
        show(ownerOf(queue));
        afterDialog();
    }
    queue.showing = false;
    // The queue is destroyed here, so nothing may touch it afterwards. One with a timer still set
    // is kept, since that timer points to it.
    if (&queue != &main_ && !queue.scheduled)
        onTop_.remove_if([&queue](const Queue& q) { return &q == &queue; });
}

// Counts waiting boxes too, not just visible ones. The box on screen has left pending and is
// counted through showing: one up and two waiting give 3.
std::size_t QtUi::dialogsUp() const
{
    std::size_t up = main_.pending.size() + (main_.showing ? 1 : 0);
    for (const Queue& q : onTop_)
        up += q.pending.size() + (q.showing ? 1 : 0);
    return up;
}

namespace {

QString lines(std::string_view text)
{
    QString message = toQt(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return message;
}

} // namespace

void QtUi::showMessage(std::string_view text, std::function<void()> closed)
{
    showLater([message = lines(text), closed = std::move(closed)](QWidget* over) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ServotrimV1"), message, QMessageBox::Ok, over);
        box.setObjectName(QStringLiteral("messageBox"));
        box.exec();
        // Runs while the queue still counts as showing, so a box asked for on the same queue from
        // here comes after this one.
        if (closed)
            closed();
    });
}

// The answer is true only for Yes; No is the default button, so a stray Enter declines. Unlike
// closed in showMessage(), answer is called untested and must hold a function.
void QtUi::askYesNo(std::string_view question, std::function<void(bool)> answer)
{
    showLater([text = lines(question), answer = std::move(answer)](QWidget* over) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("ServotrimV1"), text, QMessageBox::Yes | QMessageBox::No,
                        over);
        box.setObjectName(QStringLiteral("questionBox"));
        box.setDefaultButton(QMessageBox::No);
        answer(box.exec() == QMessageBox::Yes);
    });
}

namespace {

// "Text File (*.txt)" and "(*.txt)" are the program's filters; Qt wants a name
// before the parentheses, so a bare pattern gets one.
QString qtFilter(std::string_view filter)
{
    QString f = toQt(filter);
    if (f.startsWith('('))
        f.prepend(QStringLiteral("Text File "));
    return f;
}

// Returns the chosen path as UTF-8, or nullopt when the chooser is cancelled or yields no path.
std::optional<std::string> askFile(QWidget* over, std::string_view filter, std::string_view defaultExt, bool save)
{
    QFileDialog dialog(over, QString(), QString(), qtFilter(filter));
    dialog.setObjectName(save ? QStringLiteral("saveFileChooser") : QStringLiteral("openFileChooser"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save)
        dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's suffix goes without the dot, so ".txt" becomes "txt"; the chooser adds it to a name
    // typed without one.
    QString ext = toQt(defaultExt);
    if (ext.startsWith('.'))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

} // namespace

void QtUi::askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer)
{
    showLater([f = std::string(filter), ext = std::string(defaultExt), answer = std::move(answer)](QWidget* over) {
        answer(askFile(over, f, ext, true));
    });
}

void QtUi::askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer)
{
    showLater([f = std::string(filter), ext = std::string(defaultExt), answer = std::move(answer)](QWidget* over) {
        answer(askFile(over, f, ext, false));
    });
}

void QtUi::askDataChange(std::string_view message, std::function<void(DataChangeChoice)> answer)
{
    showLater([text = std::string(message), answer = std::move(answer)](QWidget* over) {
        DataChangeDialog dialog(text, over);
        dialog.exec();
        // The choice is read from the dialog itself, so it must be read before the dialog goes out
        // of scope.
        answer(dialog.choice());
    });
}

void QtUi::showComparison(std::shared_ptr<ComparisonSession> session)
{
    showLater([this, session = std::move(session)](QWidget* over) {
        CompareDialog dialog(session, *this, over);
        // The window stays up a while: what is asked meanwhile (a restore's
        // question, a lost port) shows over it instead of waiting behind it.
        const OnTopOf scope(*this, &dialog);
        dialog.exec();
        session->onClosed();
    });
}

QString colourStyle(Rgb colour)
{
    return QStringLiteral("color: rgb(%1, %2, %3);").arg(colour.red).arg(colour.green).arg(colour.blue);
}

} // namespace servotrim
