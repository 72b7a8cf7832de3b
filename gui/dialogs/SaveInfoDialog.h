#pragma once

#include "app/AppState.h"

#include <QDialog>

namespace servotrim {

// "Data Change ": three ways out when unsaved point edits would be replaced.
class SaveInfoDialog : public QDialog {
    Q_OBJECT
public:
    SaveInfoDialog(AppState& state, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool chosen_ = false;
};

} // namespace servotrim
