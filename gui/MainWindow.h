// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/MainWindowLogic.h"
#include "gui/TickGuard.h"

#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <array>

namespace servotrim {

class ConnectionView;

// The main window: menu, EXIT, the four tabs and the 10 ms timer.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 4;

    // One widget per tab; a null one stands for a page not built yet.
    MainWindow(MainWindowLogic& logic, std::array<QWidget*, kTabCount> pages);

    void startTimer() { timer_.start(); }

signals:
    void languageMenuChosen();
    void versionMenuChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onTabChanged(int index);
    void onTick();

    MainWindowLogic& logic_;
    QTabWidget* tabs_;
    QPushButton* exit_;
    QMenuBar* menu_;
    QTimer timer_;
    bool mayClose_ = false;
    TickGuard tickGuard_;
};

} // namespace servotrim
