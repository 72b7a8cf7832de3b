#include "gui/QtUi.h"

#include <QFileDialog>
#include <QMessageBox>

namespace servotrim {

QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void QtUi::showMessage(std::string_view text)
{
    QString message = toQt(text);
    message.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ServotrimV1"), message, QMessageBox::Ok, parent_);
    box.exec();
}

bool QtUi::askYesNo(std::string_view question)
{
    QString text = toQt(question);
    text.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Question, QStringLiteral("ServotrimV1"), text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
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

std::optional<std::string> QtUi::askSaveFile(std::string_view filter, std::string_view defaultExt)
{
    return askFile(parent_, filter, defaultExt, true);
}

std::optional<std::string> QtUi::askOpenFile(std::string_view filter, std::string_view defaultExt)
{
    return askFile(parent_, filter, defaultExt, false);
}

void QtUi::runModal(std::string_view window)
{
    const auto it = modals_.find(std::string(window));
    if (it != modals_.end() && it->second)
        it->second();
}

QString colourStyle(Rgb colour)
{
    return QStringLiteral("color: rgb(%1, %2, %3);").arg(colour.red).arg(colour.green).arg(colour.blue);
}

} // namespace servotrim
