// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

namespace servotrim {

// "Soft Version": the program's version and an OK button.
class VersionDialog : public QDialog {
    Q_OBJECT
public:
    explicit VersionDialog(QWidget* parent = nullptr);
};

} // namespace servotrim
