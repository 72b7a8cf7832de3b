#pragma once

#include "app/CTQ8SerialV1Dlg.h"

#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace servotrim {

class ComConfigPage;

// The main window: menu, EXIT, the four tabs and the 10 ms timer.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 4;

    MainWindow(CTQ8SerialV1Dlg& logic, AppState& state, QWidget* connectionPage);

    void startTimer() { timer_.start(); }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* exitButton() const { return exit_; }
    QMenuBar* menu() const { return menu_; }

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

    CTQ8SerialV1Dlg& logic_;
    AppState& state_;
    QTabWidget* tabs_;
    QPushButton* exit_;
    QMenuBar* menu_;
    QTimer timer_;
    bool mayClose_ = false;
};

} // namespace servotrim
