// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/base/Ui.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace servotrim {

class QtUi;

// The Compare window: what differs between the motor and a file or the
// defaults, sortable and filtered, with its session's buttons. It shows each
// new revision of the session (a restore's progress and result).
class CompareDialog : public QDialog {
    Q_OBJECT
public:
    CompareDialog(std::shared_ptr<ComparisonSession> session, QtUi& ui, QWidget* parent = nullptr);

private:
    void refresh();
    void applyFilter();

    std::shared_ptr<ComparisonSession> session_;
    QtUi& ui_;
    std::uint32_t shownRevision_ = 0;
    QTimer watch_;
    QLabel* count_;
    QLineEdit* filter_;
    QTableWidget* table_;
    QLabel* status_;
    QPushButton* save_;
    QPushButton* restore_;
    QPushButton* close_;
};

} // namespace servotrim
