#pragma once

#include "app/AppState.h"

#include <QDialog>

namespace servotrim {

// "Soft Version": the program's version and an OK button.
class SoftVersionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SoftVersionDialog(QWidget* parent = nullptr);
};

// "LanguageSelect": English or Japanese, applied at the next start.
class LanguageSelectDialog : public QDialog {
    Q_OBJECT
public:
    LanguageSelectDialog(AppState& state, QWidget* parent = nullptr);
};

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
