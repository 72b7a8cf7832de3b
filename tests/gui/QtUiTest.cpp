// SPDX-License-Identifier: Apache-2.0
#include "gui/QtUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace servotrim::testing {
namespace {

// The open modal box or chooser of the application, if any.
template <typename T>
T* openModal()
{
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// A tick asks and returns at once; the box shows afterwards, one at a time,
// and a timer beside it keeps firing while it is up.
TEST(QtUiQueue, ShowsBoxesAfterTheCallerReturnedWhileTimersKeepFiring)
{
    QtUi ui;
    int before = 0;
    ui.setBeforeDialog([&] { ++before; });
    // Ticks counted while a box is up: the operator closes a box only after
    // the timer has fired under it, so a box that stopped the timers never closes.
    int ticksUnderBox = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (openModal<QMessageBox>() != nullptr)
            ++ticksUnderBox;
    });
    timer.start();

    std::vector<std::string> seen;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = openModal<QMessageBox>();
        if (box == nullptr || ticksUnderBox < 3)
            return;
        seen.push_back(box->text().toStdString());
        ticksUnderBox = 0;
        box->accept();
    });
    closer.start();

    ui.showMessage("first");
    ui.showMessage("second");
    EXPECT_EQ(openModal<QMessageBox>(), nullptr); // nothing shown inside the call
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2 && openModal<QMessageBox>() == nullptr; }, 10000));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(before, 2);
}

TEST(QtUiQueue, FileAnswerComesAfterTheChooserClosed)
{
    QtUi ui;
    std::vector<std::string> answers;
    bool answered = false;
    ui.askSaveFile("Text File (*.txt)", ".txt", [&](std::optional<std::string> path) {
        answered = true;
        answers.push_back(path.value_or("cancelled"));
    });
    EXPECT_FALSE(answered);
    QTimer::singleShot(200, [] {
        if (auto* chooser = openModal<QFileDialog>())
            chooser->reject();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_EQ(answers, std::vector<std::string>{"cancelled"});
}

} // namespace
} // namespace servotrim::testing
