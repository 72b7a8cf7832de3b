#pragma once

#include "app/AppState.h"
#include "pages/dialogs/SaveInfo.h"

#include <QDialog>

namespace servotrim {

// "Data Change ": three ways out when unsaved point edits would be replaced.
// Enter and Escape do nothing; the close box answers "Return ".
class SaveInfoDialog : public QDialog {
    Q_OBJECT
public:
    SaveInfoDialog(AppState& state, QWidget* parent = nullptr);

public slots:
    // Only the buttons and the close box end the question.
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(SaveInfo::Action action);

    SaveInfo logic_;
    bool chosen_ = false;
};

} // namespace servotrim
