// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/TickGuard.h"
#include "pages/connection/ConnectionPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

namespace servotrim {

// The view of the " Informatiom " page: widgets bound to ConnectionPage.
class ConnectionView : public QWidget {
    Q_OBJECT
public:
    ConnectionView(ConnectionPage& logic, QWidget* parent = nullptr);

    // One tick of the page: its logic, then what changed into the widgets.
    // The page heartbeat calls it every 25 ms.
    void tick();
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ConnectionPage& logic_;
    TickGuard tickGuard_;
    int logoShown_ = -1;
    int backupShown_ = -1;
    int restoreShown_ = -1;
    std::vector<std::string> baudShown_;
    std::vector<std::string> portsShown_;
    std::vector<std::string> captionsShown_;
    std::string statusShown_;
    Rgb colourShown_{-1, -1, -1};
    std::array<std::string, 4> fieldsShown_; // id, serial, type, firmware

    QGroupBox* portGroup_;
    QLabel* baudLabel_;
    QLabel* portLabel_;
    QComboBox* baudList_;
    QComboBox* portList_;
    QPushButton* openCom_;
    QLabel* status_;
    QProgressBar* progress_;
    QGroupBox* infoGroup_;
    QLabel* idLabel_;
    QLabel* serialLabel_;
    QLabel* typeLabel_;
    QLabel* firmwareLabel_;
    QLineEdit* id_;
    QLineEdit* serial_;
    QLineEdit* type_;
    QLineEdit* firmware_;
    QGroupBox* wizardGroup_;
    QPushButton* startWizard_;
    QGroupBox* saveGroup_;
    QGroupBox* openGroup_;
    QPushButton* backup_;
    QPushButton* restore_;
    QGroupBox* compareGroup_;
    QPushButton* compareFile_;
    QPushButton* compareDefaults_;
    QPushButton* compareCancel_;
    std::string compareCaptionShown_;
    QPushButton* logo_;
};

} // namespace servotrim
