// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/dialogs/DataChangeQuestion.h"

#include <QDialog>

namespace servotrim {

// "Data Change ": three ways out when unsaved point edits would be replaced.
// Enter and Escape do nothing; the close box answers "Return ".
class DataChangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DataChangeDialog(std::string_view message, QWidget* parent = nullptr);

    // The operator's answer once the dialog has closed.
    DataChangeChoice choice() const { return logic_.choice(); }

public slots:
    // Only the buttons and the close box end the question.
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(DataChangeQuestion::Action action);

    DataChangeQuestion logic_;
    bool chosen_ = false;
};

} // namespace servotrim
