// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

namespace servotrim {

// "Soft Version": the program's version and an OK button.
class VersionDialog : public QDialog {
    Q_OBJECT
public:
    // The version the dialog shows, which the motor's makers know it by.
    static constexpr const char* kSoftVersion = "SoftVersion :  Ver1.00";

    explicit VersionDialog(QWidget* parent = nullptr);
};

} // namespace servotrim
