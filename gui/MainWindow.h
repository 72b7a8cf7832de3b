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
    // Puts the page built later into the tab that had none.
    void setPage(int index, QWidget* page);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Starts the 10 ms timer when a tick has work; it stops itself once a
    // tick has none (nothing to drain, no exit under way).
    void wake();
    // The same after a page beat; pagesGoOn: the beats go on.
    void wakeAfterBeat(bool pagesGoOn);

signals:
    void languageMenuChosen();
    void versionMenuChosen();
    // A tab change: the pages have work again.
    void tabChanged();
    // The window is on the screen for the first time (its first paint done).
    void firstExposed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTabChanged(int index);
    void onFocusChanged(QWidget* now);
    void onTick();
    void startTimerIf(bool wanted);

    MainWindowLogic& logic_;
    QTabWidget* tabs_;
    QPushButton* exit_;
    QMenuBar* menu_;
    QTimer timer_;
    std::array<QWidget*, kTabCount> holders_{}; // a tab's stand-in until its page is built
    bool exposeWatched_ = false;
    bool mayClose_ = false;
    TickGuard tickGuard_;
    QMetaObject::Connection focusWatch_;
};

} // namespace servotrim
