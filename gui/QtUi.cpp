// SPDX-License-Identifier: Apache-2.0
#include "gui/QtUi.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace servotrim {

QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void QtUi::showLater(std::function<void()> show)
{
    pending_.push_back(std::move(show));
    if (scheduled_ || showing_)
        return; // the running queue shows it after the one that is up
    scheduled_ = true;
    // Tied to this object: a queue that is gone shows nothing.
    QTimer::singleShot(0, &lifetime_, [this] { showPending(); });
}

void QtUi::showPending()
{
    scheduled_ = false;
    if (showing_)
        return;
    showing_ = true;
    while (!pending_.empty()) {
        auto show = std::move(pending_.front());
        pending_.pop_front();
        beforeDialog();
        show();
        afterDialog();
    }
    showing_ = false;
}

void QtUi::showMessage(std::string_view text)
{
    QString message = toQt(text);
    message.replace("\r\n", "\n");
    showLater([this, message] {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ServotrimV1"), message, QMessageBox::Ok, parent_);
        box.exec();
    });
}

void QtUi::askYesNo(std::string_view question, std::function<void(bool)> answer)
{
    QString text = toQt(question);
    text.replace("\r\n", "\n");
    showLater([this, text, answer = std::move(answer)] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("ServotrimV1"), text, QMessageBox::Yes | QMessageBox::No,
                        parent_);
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

std::optional<std::string> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

} // namespace

namespace {

std::optional<std::string> askFile(QWidget* parent, std::string_view filter, std::string_view defaultExt, bool save)
{
    QFileDialog dialog(parent, QString(), QString(), qtFilter(filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save)
        dialog.setFileMode(QFileDialog::ExistingFile);
    QString ext = toQt(defaultExt);
    if (ext.startsWith('.'))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

} // namespace

void QtUi::askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer)
{
    showLater([this, f = std::string(filter), ext = std::string(defaultExt), answer = std::move(answer)] {
        answer(askFile(parent_, f, ext, true));
    });
}

void QtUi::askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer)
{
    showLater([this, f = std::string(filter), ext = std::string(defaultExt), answer = std::move(answer)] {
        answer(askFile(parent_, f, ext, false));
    });
}

void QtUi::runModal(std::string_view window, std::function<void()> closed)
{
    showLater([this, name = std::string(window), closed = std::move(closed)] {
        const auto it = modals_.find(name);
        if (it != modals_.end() && it->second)
            it->second();
        if (closed)
            closed();
    });
}

QString colourStyle(Rgb colour)
{
    return QStringLiteral("color: rgb(%1, %2, %3);").arg(colour.red).arg(colour.green).arg(colour.blue);
}

} // namespace servotrim
