#pragma once

#include <QDialog>

namespace servotrim {

// "Soft Version": the program's version and an OK button.
class SoftVersionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SoftVersionDialog(QWidget* parent = nullptr);
};

} // namespace servotrim
