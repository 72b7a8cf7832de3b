// SPDX-License-Identifier: Apache-2.0
#include "tests/gui/DialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace servotrim::testing {

// Answers modal dialogs from a script while a test runs. The then functions queue answers by
// dialog name, and a timer calls look, which records the active dialog and runs the front answer
// once the dialog has been up for holdMs. Answers are used strictly in order, so one further back
// does not match. Dialogs that are not next in the script or stay up after their answer are noted
// in unexpected and closed. The timer needs a running event loop, which waitFor supplies while it
// polls its condition.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Tested after the condition, so done is tried at least once even with a limit of 0.
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

DialogDriver::DialogDriver()
{
    // A dialog's own event loop also runs this timer, so look still gets its turn while the code
    // that opened the dialog is blocked.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start();
}

void DialogDriver::then(std::string name, Act act) { answers_.push_back({std::move(name), std::move(act)}); }

void DialogDriver::thenOk()
{
    then("messageBox", [](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

void DialogDriver::thenYes(bool yes)
{
    then("questionBox", [yes](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    });
}

void DialogDriver::thenClick(std::string dialog, std::string button)
{
    then(std::move(dialog), [button = QString::fromStdString(button)](QWidget* shown) {
        auto* b = shown->findChild<QAbstractButton*>(button);
        // The answer is already used up by now, so the dialog stays open until look finds it stuck
        // and closes it.
        if (b == nullptr) {
            ADD_FAILURE() << "no button " << button.toStdString() << " on " << shown->objectName().toStdString();
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

void DialogDriver::thenChoose(std::string chooser, std::string path)
{
    then(std::move(chooser), [path = QString::fromStdString(path)](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        // As an operator does: go to the folder, type the name, press Save or Open.
        const QFileInfo file(path);
        files->setDirectory(file.absolutePath());
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            ADD_FAILURE() << "the file chooser has no name field";
            files->reject();
            return;
        }
        name->setText(file.fileName());
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
}

void DialogDriver::thenCancel(std::string chooser)
{
    then(std::move(chooser), [](QWidget* dialog) { qobject_cast<QFileDialog*>(dialog)->reject(); });
}

void DialogDriver::look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    // A different dialog on top starts afresh: its time counts from now and it is recorded once,
    // not at every tick.
    if (modal != current_) {
        current_ = modal;
        answered_ = false;
        seenAt_ = QDateTime::currentMSecsSinceEpoch();
        std::string entry = modal->objectName().toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            entry += ": " + box->text().toStdString();
        seen.push_back(entry);
        if (answers_.empty() || answers_.front().name != modal->objectName().toStdString())
            unexpected.push_back(entry);
    }
    const qint64 up = QDateTime::currentMSecsSinceEpoch() - seenAt_;
    if (answered_) {
        // Answered and still up, with nothing over it: stuck. Closed, so the
        // test fails on it instead of hanging.
        if (up >= stuckMs) {
            unexpected.push_back("stuck: " + modal->objectName().toStdString());
            // Restarts the wait, so a dialog that refuses to close is noted again only after
            // another stuckMs.
            seenAt_ = QDateTime::currentMSecsSinceEpoch();
            modal->close();
        }
        return;
    }
    if (up < holdMs)
        return;
    if (answers_.empty() || answers_.front().name != modal->objectName().toStdString()) {
        // Not in the script: closed unanswered after a while, so the test
        // goes on to fail on it instead of hanging under it.
        if (up >= closeUnexpectedMs) {
            answered_ = true;
            modal->close();
        }
        return;
    }
    // Everything is settled before the answer runs. Its click may open another dialog whose event
    // loop calls look again before act returns, and that call must find this answer gone from the
    // queue. The local copy keeps the running function alive meanwhile.
    answered_ = true;
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer.act(modal);
}

} // namespace servotrim::testing
